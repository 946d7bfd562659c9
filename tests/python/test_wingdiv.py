"""The Python module against the C++ results: the command line's JSON and cautions, the solver's
doubles through the twist CSV, numpy's broadcasting rules, the wing files, every refusal, and
reference counts over many calls."""

import gc
import json
import os
import pathlib
import subprocess
import sys
import warnings

import numpy as np
import pytest

import wingdiv

WINGDIV = os.environ["WINGDIV"]


def cli(*args):
    return subprocess.run([WINGDIV, *args], check=True, capture_output=True, text=True).stdout


def cli_cautions(*args):
    """The lines `wingdiv` writes to standard error, without its "wingdiv: " prefix."""
    err = subprocess.run([WINGDIV, *args], capture_output=True, text=True).stderr
    return [line.removeprefix("wingdiv: ") for line in err.splitlines()]


def cautions(call):
    """What call() returns and the texts of the WingWarnings it issued, in order."""
    with warnings.catch_warnings(record=True) as caught:
        warnings.simplefilter("always")
        result = call()
    assert all(issubclass(w.category, wingdiv.WingWarning) for w in caught), [w.category for w in caught]
    return result, [str(w.message) for w in caught]


@pytest.mark.parametrize("options,terms", [
    ({}, 16),
    ({"l1": 0}, 16),           # uniform: a closed form
    ({"e": -0.1}, 4),          # no divergence: a reason
    ({"G": "60", "rho": 0.9}, 7),
    ({"V": 250, "graphs": 3}, 16),   # the design speed of the margin, the speeds of the lift effectiveness
    ({"V": 400, "e": 0.3}, 16),      # a design speed past divergence: a negative margin
    ({"graphs": 17}, 16),            # a refused graph count leaves the lift effectiveness without speeds
])
def test_divergence_is_the_json_of_the_command_line(options, terms):
    args = ["divergence", "--json", "--terms", str(terms)]
    for key, value in options.items():
        args += [f"--{key}", str(value)]
    expected = json.loads(cli(*args))
    got = wingdiv.divergence(terms=terms, **options)
    assert got == expected
    assert list(got) == list(expected)  # the key order too


def test_twist_is_the_solver_bit_for_bit():
    # The command line's twist CSV carries six decimals only; the JSON's shortest digits are exact,
    # so the bit-for-bit check goes through the two-term root, and the twist is checked against the
    # CSV to its printed precision and against the series() rows exactly.
    x, theta = wingdiv.twist(200.0, G=25)
    assert x.shape == theta.shape == (11,)
    assert x[0] == 0.0 and x[-1] == 5.0
    rows = [line.split(",") for line in cli("twist", "--V", "200", "--G", "25").splitlines()[2:]]
    assert [float(r[1]) for r in rows] == pytest.approx(theta, abs=5e-7)
    speeds, table = wingdiv.series(V=200, graphs=4, G=25)
    assert speeds.tolist() == [50.0, 100.0, 150.0, 200.0]
    assert table.shape == (4, 11)
    assert np.array_equal(table[-1], theta)
    assert np.array_equal(table[0], wingdiv.twist(50.0, G=25)[1])


def test_sweep_matches_the_command_line():
    speeds, tips, reported = wingdiv.sweep()
    assert reported == 324.0 == speeds[-1]
    assert speeds.tolist() == list(range(1, 325))
    # The wing's comment lines first, then the header and the steps.
    csv = [line for line in cli("sweep", "--csv").splitlines() if not line.startswith("#")][1:]
    assert [float(line.split(",")[1]) for line in csv] == pytest.approx(tips, abs=5e-7)


def test_sweep_without_load_reports_none():
    with pytest.warns(wingdiv.WingWarning, match="no load twists the wing"):
        speeds, tips, reported = wingdiv.sweep(Cmac=0, alpha_deg=0)
    assert reported is None
    assert len(speeds) == 1_000_000 and not tips.any()


def test_divergence_speed_equals_the_analysis():
    d = wingdiv.divergence(terms=5, e=0.3)
    assert wingdiv.divergence_speed(terms=2, e=0.3) == d["two_term"]["V_D"]
    assert wingdiv.divergence_speed(terms=5, e=0.3) == d["series"][4]["V_D"]


@pytest.mark.parametrize("wing", [{}, {"e": 0.3}, {"l1": 0}, {"G": "60", "rho": 0.9}, {"l1": 0.08, "b2": 4}])
def test_divergence_speed_defaults_to_the_converged_series(wing):
    # The two-term model's root lies above the converged one: a default that errs on the safe side.
    d = wingdiv.divergence(**wing)
    converged = wingdiv.divergence_speed(**wing)
    # The batch solves the series once per taper and scales it to the wing: the same value to a few
    # units in the last place, far inside the series' own tolerance (1e-10).
    assert converged == pytest.approx(d["converged"]["V_D"], rel=1e-13, abs=0)
    assert wingdiv.divergence_speed(terms=None, **wing) == converged
    assert wingdiv.divergence_speed(terms=2, **wing) == d["two_term"]["V_D"] > converged
    # The same value in an array, on every thread, as alone.
    rest = {k: v for k, v in wing.items() if k != "e"}
    assert np.array_equal(wingdiv.divergence_speed(e=np.full(300, wing.get("e", 0.25)), **rest),
                          np.full(300, converged))


def test_divergence_speed_with_the_lifting_line_is_the_reports_value():
    # One planform, the stiffness varied: the batch solves the planform once and scales it by G·k·t,
    # the very arithmetic of the report, so each value is the report's to the last bit.
    Gs = [20, 30.5, 45, 30.5]
    speeds = wingdiv.divergence_speed(aero="lifting_line", G=Gs)
    for G, V in zip(Gs, speeds):
        assert V == wingdiv.divergence(aero="lifting_line", G=G)["converged"]["V_D"]
    assert speeds[0] < speeds[1] < speeds[2] and speeds[1] == speeds[3]
    # The lifting line relieves the tip: its divergence speed lies above strip theory's.
    assert (speeds > wingdiv.divergence_speed(G=Gs)).all()
    with pytest.raises(wingdiv.SolverError, match="converged value only"):
        wingdiv.divergence_speed(aero="lifting_line", terms=2)


def test_divergence_speed_says_where_the_series_has_not_settled():
    # l1 = 0.15 leaves a tip section of 5 cm: the series is still falling at 16 terms.
    assert wingdiv.divergence(l1=0.15)["converged"] is None
    v, status = wingdiv.divergence_speed(l1=[0.06, 0.15, 0.15], e=[0.25, 0.25, -0.1], explain=True)
    assert [wingdiv.SPEED_STATUS[s] for s in status] == ["diverges", "not_settled", "restoring_moment"]
    assert v[0] > 0 and np.isnan(v[1:]).all()
    assert np.isnan(wingdiv.divergence_speed(l1=0.15))  # no error: NaN, as for any wing without a speed
    assert wingdiv.divergence_speed(l1=0.15, terms=16) == wingdiv.divergence(l1=0.15)["series"][15]["V_D"]


@pytest.mark.parametrize("kwargs,shape", [
    ({}, ()),
    ({"e": np.linspace(0.1, 0.4, 5)}, (5,)),
    ({"e": np.linspace(0.1, 0.4, 5)[:, None], "l1": np.linspace(0, 0.06, 3)[None, :]}, (5, 3)),
    ({"e": np.full((2, 1, 4), 0.25), "G": [[20], [30], [40]]}, (2, 3, 4)),
    ({"e": np.zeros((0, 3))}, (0, 3)),                     # zero-size
    ({"G": np.arange(10, 40, dtype=np.int32)}, (30,)),     # integer dtype
    ({"e": np.linspace(0.1, 0.4, 12)[::3]}, (4,)),         # not contiguous
    ({"e": np.asfortranarray(np.full((3, 2), 0.2))}, (3, 2)),
    # Runs of wings that start mid-row and cross rows and planes, on every thread.
    ({"G": np.linspace(20, 40, 3)[:, None, None], "e": np.linspace(0.1, 0.4, 140)[::2][:, None],
      "l1": np.linspace(0, 0.06, 45)[None, :]}, (3, 70, 45)),
])
def test_divergence_speed_broadcasts(kwargs, shape):
    v = wingdiv.divergence_speed(**kwargs)
    assert np.shape(v) == shape
    # Every element equals the scalar call with that element's values.
    arrays = np.broadcast_arrays(*[np.asarray(a, dtype=float) for a in kwargs.values()]) if kwargs else []
    for index in np.ndindex(shape):
        one = {k: float(a[index]) for k, a in zip(kwargs, arrays)}
        assert np.asarray(v)[index] == wingdiv.divergence_speed(**one)


def test_divergence_speed_broadcasts_over_sweep():
    # Forward, unswept, a little back, and past the critical sweep back (5.2 degrees for this wing),
    # where V_D belongs to a higher branch.
    sweeps = np.array([-30.0, -10.0, 0.0, 2.0, 7.0])
    v, status = wingdiv.divergence_speed(sweep_deg=sweeps, explain=True)
    assert v.shape == (5,) and [wingdiv.SPEED_STATUS[s] for s in status] == ["diverges"] * 5
    for sweep, value in zip(sweeps, v):
        d = wingdiv.divergence(sweep_deg=float(sweep))
        assert value == pytest.approx(d["converged"]["V_D"], rel=1e-13, abs=0)
        assert value == wingdiv.divergence_speed(sweep_deg=float(sweep))
        # Past the critical sweep two functions per field may find no root at all (no higher branch).
        two = wingdiv.divergence_speed(sweep_deg=float(sweep), terms=2)
        assert two == d["two_term"]["V_D"] if d["two_term"]["V_D"] is not None else np.isnan(two)
    # Sweeping forward lowers V_D, sweeping back raises it; past the critical sweep it jumps.
    assert np.all(np.diff(v) > 0) and v[4] > 2 * v[3]
    # Against the bending stiffness: stiffer bending washes a forward-swept wing in less (V_D rises)
    # and a swept-back one out less (V_D falls); the unswept wing does not see it.
    w = wingdiv.divergence_speed(sweep_deg=sweeps[:4, None], EI_GJ=[[1.0, 4.0]])
    assert w.shape == (4, 2)
    assert w[0, 1] > w[0, 0] and w[1, 1] > w[1, 0] and w[3, 1] < w[3, 0]
    assert w[2, 0] == w[2, 1] == v[2]


def test_divergence_speed_explains_nan():
    v, status = wingdiv.divergence_speed(e=[-0.1, 0.0, 0.2, 0.2], rho=[1.2, 1.2, 0.0, 1.2], explain=True)
    assert np.isnan(v[:3]).all() and v[3] > 0
    assert [wingdiv.SPEED_STATUS[s] for s in status] == ["restoring_moment", "no_aerodynamic_stiffness", "no_air",
                                                        "diverges"]
    v, status = wingdiv.divergence_speed(l1=[0.06, 0.5], explain=True)  # l1 = 0.5 leaves no section at the tip
    assert wingdiv.SPEED_STATUS[status[1]] == "failed" and np.isnan(v[1])


@pytest.mark.parametrize("call,error,words", [
    (lambda: wingdiv.twist(e="abc"), ValueError, ["e", "abc"]),
    (lambda: wingdiv.twist("fast"), ValueError, ["V", "fast"]),
    (lambda: wingdiv.series(graphs=17), ValueError, ["graphs"]),
    (lambda: wingdiv.series(graphs=float("nan")), ValueError, ["graphs"]),
    (lambda: wingdiv.divergence(terms=17), ValueError, ["terms"]),
    (lambda: wingdiv.divergence_speed(terms=0), ValueError, ["terms"]),
    (lambda: wingdiv.divergence_speed(terms=17), ValueError, ["terms"]),
    (lambda: wingdiv.twist(np.zeros((2, 3))), ValueError, ["V", "(2, 3)"]),
    (lambda: wingdiv.twist(["fast"]), TypeError, ["V"]),
    (lambda: wingdiv.twist([100.0], b2=0), wingdiv.SolverError, ["span"]),
    (lambda: wingdiv.divergence(V="fast"), ValueError, ["V", "fast"]),
    (lambda: wingdiv.divergence_speed(e="x"), ValueError, ["e", "x"]),
    (lambda: wingdiv.divergence_speed(e=np.zeros(3), l1=np.zeros(4)), ValueError, ["e (3,)", "l1 (4,)"]),
    (lambda: wingdiv.divergence_speed(e=np.array(["a"])), TypeError, ["e"]),
    (lambda: wingdiv.divergence_speed(e=np.array([1 + 2j])), TypeError, ["e"]),
    (lambda: wingdiv.divergence_speed(e=np.array([True])), TypeError, ["e"]),
    (lambda: wingdiv.divergence_speed(e=[object()]), TypeError, ["e"]),
    (lambda: wingdiv.twist(e=None), TypeError, ["e"]),
    (lambda: wingdiv.twist(e=np.zeros(2)), TypeError, ["e"]),
    (lambda: wingdiv.twist(span=3), TypeError, []),
    (lambda: wingdiv.twist(b2=0), wingdiv.SolverError, ["span"]),
    (lambda: wingdiv.twist(G=float("inf")), wingdiv.SolverError, []),
    (lambda: wingdiv.divergence(rho=float("nan")), wingdiv.SolverError, ["rho"]),
    (lambda: wingdiv.sweep(b2=0), wingdiv.SolverError, []),
    (lambda: wingdiv.divergence_speed(l1=[0.06, 0.5]), wingdiv.SolverError, ["wing 1 of 2"]),
    (lambda: wingdiv.divergence_speed(G=[np.inf]), wingdiv.SolverError, ["G"]),
    (lambda: wingdiv.divergence(aileron_to=1.5), ValueError, ["aileron_to = 1.5"]),
    (lambda: wingdiv.loads(100.0, aileron_from=0.9, aileron_to=0.8), ValueError, ["reversed"]),
    (lambda: wingdiv.divergence(sweep_deg=90), ValueError, ["sweep_deg"]),
    (lambda: wingdiv.divergence(EI_GJ=-1), ValueError, ["EI_GJ"]),
    (lambda: wingdiv.divergence(root_spring=0), ValueError, ["root_spring"]),
])
def test_refusals(call, error, words):
    with pytest.raises(error) as info:
        call()
    for word in words:
        assert word in str(info.value)


def test_solver_error_is_a_runtime_error():
    assert issubclass(wingdiv.SolverError, RuntimeError)


def test_text_values_follow_the_form_rule():
    assert wingdiv.divergence(e=" 0.2_5 ") == wingdiv.divergence(e=0.25)


def test_no_reference_leaks_over_many_calls():
    e = np.linspace(0.1, 0.4, 50)
    before = sys.getrefcount(e)
    for _ in range(2000):
        wingdiv.divergence_speed(e=e, l1=0.05)
        wingdiv.twist(100.0, e=0.3)
        try:
            wingdiv.divergence_speed(e=e, l1=np.zeros(3))
        except ValueError:
            pass
    assert sys.getrefcount(e) == before
    gc.collect()
    objects = len(gc.get_objects())
    for _ in range(2000):
        wingdiv.divergence(terms=2)
        wingdiv.series()
    gc.collect()
    assert len(gc.get_objects()) - objects < 100


def test_help_reads_like_a_manual():
    for name in ("twist", "series", "divergence", "sweep", "divergence_speed", "loads", "write_wing"):
        doc = getattr(wingdiv, name).__doc__
        assert "[m/s]" in doc and "[GPa]" in doc, name
    assert "G: object = 30.0" in wingdiv.twist.__doc__
    assert "ValueError" in wingdiv.read_wing.__doc__


# ---- Cautions ----------------------------------------------------------------------------------

G_IN_PASCALS = 3e10  # 30 GPa typed as pascals


@pytest.mark.parametrize("call,command", [
    # a speed at or past divergence, one and several
    (lambda: wingdiv.twist(400.0), ["twist", "--V", "400"]),
    (lambda: wingdiv.series(graphs=4, e=0.4), ["twist", "--graphs", "4", "--e", "0.4"]),
    # G written in pascals
    (lambda: wingdiv.twist(200.0, G=G_IN_PASCALS), ["twist", "--V", "200", "--G", "3e10"]),
    (lambda: wingdiv.divergence(G=G_IN_PASCALS), ["divergence", "--json", "--G", "3e10"]),
    (lambda: wingdiv.loads(200.0, terms=16, G=G_IN_PASCALS), ["loads", "--json", "--V", "200", "--terms", "16",
                                                              "--G", "3e10"]),
    (lambda: wingdiv.divergence(V=5000, t=1), ["divergence", "--json", "--V", "5000", "--t", "1"]),
    # a section length that is not positive (the stiffness G·k·t·l³ stays positive: the solver takes it)
    (lambda: wingdiv.twist(200.0, l0=-0.8, l1=0, G=-30), ["twist", "--V", "200", "--l0", "-0.8", "--l1", "0",
                                                          "--G", "-30"]),
    # a sweep report that is no divergence speed
    (lambda: wingdiv.sweep(e=-0.1), ["sweep", "--e", "-0.1"]),
    # loads of a series that has not settled
    (lambda: wingdiv.loads(300.0, terms=5), ["loads", "--json", "--V", "300", "--terms", "5"]),
])
def test_cautions_are_those_of_the_command_line(call, command):
    _, lines = cautions(call)
    assert lines and lines == cli_cautions(*command)


def test_cautions_of_arrays_name_the_first_value_outside_real_wings():
    # Once per key however many values lie outside: the first of them, as a scalar call names it.
    _, lines = cautions(lambda: wingdiv.divergence_speed(G=[30, G_IN_PASCALS, 4e10], t=[[0.001], [0.001]]))
    assert lines == cautions(lambda: wingdiv.divergence(G=G_IN_PASCALS))[1]
    # Every speed past divergence in one line; the first speed far outside real wings in another.
    _, lines = cautions(lambda: wingdiv.twist([100.0, 5000.0, 6000.0]))
    past, far = cautions(lambda: wingdiv.twist(5000.0))[1]
    assert lines == [past.replace("5000.0 m/s is", "5000.0, 6000.0 m/s are"), far]
    assert "V = 5000 m/s is far outside" in far


def test_cautions_and_the_result_when_warnings_are_errors():
    with warnings.catch_warnings():
        warnings.simplefilter("error")
        # The form's own wing gives no caution anywhere.
        wingdiv.twist()
        wingdiv.twist([100.0, 200.0])
        wingdiv.series()
        wingdiv.divergence()
        wingdiv.sweep()
        wingdiv.divergence_speed(e=np.linspace(0.1, 0.4, 7))
        wingdiv.loads(250.0)
        with pytest.raises(wingdiv.WingWarning, match="at or above"):
            wingdiv.twist(400.0)
    assert issubclass(wingdiv.WingWarning, UserWarning)
    # A caution never changes the numbers.
    with pytest.warns(wingdiv.WingWarning):
        x, theta = wingdiv.twist(400.0)
    rows = [line.split(",") for line in cli("twist", "--V", "400").splitlines()[2:]]
    assert [float(r[1]) for r in rows] == pytest.approx(theta, abs=5e-7)


# ---- The twist at many speeds -------------------------------------------------------------------

@pytest.mark.parametrize("speeds", [[50.0, 200.0, 250.0], np.array([300.0]), np.linspace(0, 300, 13)[::2],
                                    np.arange(10, 200, 40, dtype=np.int64), (100, 200.5)])
def test_twist_over_an_array_of_speeds(speeds):
    x, theta = wingdiv.twist(speeds, e=0.2)
    assert theta.shape == (len(speeds), wingdiv.STATIONS)
    assert np.array_equal(x, wingdiv.twist(100.0, e=0.2)[0])
    for v, row in zip(speeds, theta):
        assert np.array_equal(row, wingdiv.twist(float(v), e=0.2)[1])


def test_twist_keeps_a_scalar_speed_scalar():
    for V in (200.0, np.float64(200.0), np.array(200.0), "200", 200):
        x, theta = wingdiv.twist(V)
        assert theta.shape == (wingdiv.STATIONS,)
    x, theta = wingdiv.twist(np.zeros(0))
    assert theta.shape == (0, wingdiv.STATIONS) and x[-1] == 5.0


# ---- Loads --------------------------------------------------------------------------------------

def as_json_values(loads):
    return {**loads, "stations": {k: v.tolist() for k, v in loads["stations"].items()}}


@pytest.mark.parametrize("V,terms,stations,wing", [
    (250.0, 16, 101, {}),
    (250.0, 5, 11, {"e": 0.3}),
    (-120.0, 16, 7, {"l1": 0, "Cmac": 0.02}),
    (322.9, 16, 101, {}),             # just below the converged V_D
    (150.0, 16, 2, {"alpha_deg": 0, "Cmac": 0}),   # no load: no centre of lift
])
def test_loads_are_those_of_the_command_line(V, terms, stations, wing):
    args = ["loads", "--json", f"--V={V}", f"--terms={terms}", f"--stations={stations}"]
    args += [f"--{key}={value}" for key, value in wing.items()]
    expected = json.loads(cli(*args))
    got, _ = cautions(lambda: wingdiv.loads(V, terms=terms, stations=stations, **wing))
    assert all(isinstance(a, np.ndarray) and a.dtype == np.float64 for a in got["stations"].values())
    assert as_json_values(got) == expected
    assert list(got) == list(expected) and list(got["stations"]) == list(expected["stations"])


def test_loads_default_to_the_converged_series():
    converged = wingdiv.loads(250.0)
    assert as_json_values(converged) == as_json_values(wingdiv.loads(250.0, terms=16))
    assert converged["terms"] > 2
    # terms=2 is the two-term model of the plots: its twist is twist()'s.
    two = wingdiv.loads(250.0, terms=2, stations=wingdiv.STATIONS)
    assert two["terms"] == 2
    assert two["stations"]["theta_deg"] == pytest.approx(wingdiv.twist(250.0)[1], rel=1e-12)
    assert len(wingdiv.loads(100.0)["stations"]["y"]) == wingdiv.LOAD_STATIONS


@pytest.mark.parametrize("call,error,words", [
    # between the converged V_D (322.94) and the two-term one (323.19): refused whatever the model
    (lambda: wingdiv.loads(322.95), ValueError, ["V", "322.95", "converged divergence speed 322.936"]),
    (lambda: wingdiv.loads(322.95, terms=2), ValueError, ["V", "converged divergence speed"]),
    (lambda: wingdiv.loads(-400.0, terms=3), ValueError, ["V", "-400"]),
    (lambda: wingdiv.loads(float("nan")), ValueError, ["V", "finite"]),
    (lambda: wingdiv.loads("fast"), ValueError, ["V", "fast"]),
    (lambda: wingdiv.loads(100.0, terms=0), ValueError, ["terms"]),
    (lambda: wingdiv.loads(100.0, terms=17), ValueError, ["terms"]),
    (lambda: wingdiv.loads(100.0, terms=2.0), TypeError, ["terms"]),
    (lambda: wingdiv.loads(100.0, stations=1), ValueError, []),
    (lambda: wingdiv.loads(100.0, b2=0), wingdiv.SolverError, ["span"]),
    (lambda: wingdiv.loads(), TypeError, ["V"]),
])
def test_loads_refusals(call, error, words):
    with pytest.raises(error) as info:
        call()
    for word in words:
        assert word in str(info.value)


def test_loads_without_divergence_take_any_speed():
    got = wingdiv.loads(2000.0, e=-0.1)
    assert got["lift_effectiveness"] < 1


# ---- Wing files ---------------------------------------------------------------------------------

@pytest.mark.parametrize("wing,options", [
    ({}, []),
    ({"e": " 0.2_5 ", "G": "60", "l1": 0.05, "graphs": 4}, ["--e", " 0.2_5 ", "--G", "60", "--l1", "0.05",
                                                             "--graphs", "4"]),
    ({"t": 1e-05, "Cmac": -0.1, "V": 250, "alpha_deg": "2e0"}, ["--t", "1e-05", "--Cmac", "-0.1", "--V", "250",
                                                                 "--alpha_deg", "2e0"]),
    ({"ag": " 4.5", "graphs": 6.0}, ["--ag", " 4.5", "--graphs", "6"]),  # a text the file quotes
])
def test_write_wing_writes_the_file_of_the_command_line(tmp_path, wing, options):
    path = tmp_path / "wing.txt"
    assert wingdiv.write_wing(path, **wing) is None
    assert path.read_text(encoding="utf-8") == cli("params", *options)
    # Read back: numbers in the form's units, or the file's texts.
    numbers = wingdiv.read_wing(str(path))
    assert tuple(numbers) == wingdiv.KEYS
    for key, value in wing.items():
        expected = float(value.replace("_", "")) if isinstance(value, str) else value
        assert numbers[key] == expected
    texts = wingdiv.read_wing(path, texts=True)
    for key, value in wing.items():
        assert texts[key] == value if isinstance(value, str) else float(texts[key]) == value
    # The numbers are the wing: the same analysis as `wingdiv --params`.
    assert wingdiv.divergence(**numbers) == json.loads(cli("divergence", "--json", "--params", str(path)))


def test_write_wing_numbers_read_back_exactly(tmp_path):
    path = tmp_path / "wing.txt"
    values = {"ag": 0.1 + 0.2, "e": 1 / 3, "G": 2.5e-3, "l1": -0.0, "V": float("inf"), "rho": 1e300}
    with pytest.warns(wingdiv.WingWarning, match="rho = 1e[+]300"):
        wingdiv.write_wing(path, **values)
    back = wingdiv.read_wing(path)
    for key, value in values.items():
        assert back[key] == value and np.signbit(back[key]) == np.signbit(value), key


def test_write_wing_leaves_the_old_file_whole(tmp_path):
    path = tmp_path / "wing.txt"
    wingdiv.write_wing(path, e=0.3)
    before = path.read_bytes()
    with pytest.raises(ValueError, match="e"):
        wingdiv.write_wing(path, e="abc")
    with pytest.raises(TypeError, match="G"):
        wingdiv.write_wing(path, G=True)
    with pytest.raises(OSError, match="missing"):
        wingdiv.write_wing(tmp_path / "missing" / "wing.txt")
    assert path.read_bytes() == before
    assert os.listdir(tmp_path) == ["wing.txt"]  # no temporary left behind


@pytest.mark.parametrize("content", [
    "ag = 4\nfoo = 1\n",           # unknown key
    "ag = 4\nag = 5\n",            # given twice
    "ag 4\n",                      # no '='
    "e = fast\n",                  # unreadable value
    "e = 0.25\rG = 30\n",          # a CR that ends no CR LF
])
def test_read_wing_refuses_with_the_programs_line(tmp_path, content):
    path = tmp_path / "bad.wing"
    path.write_bytes(content.encode())
    with pytest.raises(ValueError) as info:
        wingdiv.read_wing(path)
    assert cli_cautions("divergence", "--params", str(path)) == [str(info.value)]


@pytest.mark.parametrize("where", ["missing.wing", "."])
def test_read_wing_refuses_what_is_no_wing_file(tmp_path, where):
    path = tmp_path / where
    with pytest.raises(ValueError) as info:
        wingdiv.read_wing(path)
    line = str(info.value)
    assert str(path) in line
    # The command line writes its lines in lower case; the words are the core's.
    assert cli_cautions("divergence", "--params", str(path)) == [line[0].lower() + line[1:]]


def test_read_wing_keeps_the_initial_values_of_missing_keys(tmp_path):
    path = tmp_path / "wing.txt"
    path.write_text("\ufeff# a comment\r\nG = 45\r\n", encoding="utf-8")
    got = wingdiv.read_wing(pathlib.Path(path))
    assert got["G"] == 45.0 and got["e"] == 0.25 and got["graphs"] == 6
    assert wingdiv.read_wing(path, texts=True)["G"] == "45"


def test_constants_come_from_the_program():
    defaults = {line.split("=")[0].strip(): line.split("=")[1].split("#")[0].strip()
                for line in cli("params").splitlines() if not line.startswith("#")}
    # A wing file names the full model's keys only where they change the model: the form's wing is its thirteen.
    model_keys = ("sweep_deg", "EI_GJ", "aileron_from", "aileron_to", "cl_beta", "cm_beta", "root_spring", "sections",
                  "aero")
    assert wingdiv.KEYS == tuple(defaults) + model_keys
    for key in model_keys:
        assert f"{key:<10}" in wingdiv.divergence.__doc__
    for key, text in defaults.items():
        assert f"{key:<10}" in wingdiv.divergence.__doc__ and f"default {text}" in wingdiv.divergence.__doc__
    assert wingdiv.STATIONS == len(wingdiv.twist()[0]) == len(cli("twist", "--V", "100").splitlines()) - 2


def test_divergence_speed_of_wings_on_an_elastic_root():
    # Broadcast over the spring: each the report's own converged V_D (the sections' solver), the clamped
    # root the form's series; the two-term model the report's two-term value; no divergence its status.
    springs = [1e4, 5e5, float("inf")]
    speeds = wingdiv.divergence_speed(root_spring=springs)
    for k, V in zip(springs, speeds):
        assert V == wingdiv.divergence(root_spring=k)["converged"]["V_D"]
    assert speeds[0] < speeds[1] < speeds[2]
    two, status = wingdiv.divergence_speed(root_spring=[5e5], terms=2, explain=True)
    assert two[0] == wingdiv.divergence(root_spring=5e5)["two_term"]["V_D"] and status[0] == 0
    V, code = wingdiv.divergence_speed(root_spring=1e4, e=-0.1, explain=True)
    assert np.isnan(V) and wingdiv.SPEED_STATUS[code] == "restoring_moment"


def test_divergence_speed_of_a_wing_by_sections_broadcasts_around_its_table():
    # One table for every wing of the call; the numbers it does not give (e, ag, rho, the spring) broadcast.
    table = {"y": [0.0, 2.0, 2.0, 5.0], "l": [0.8, 0.7, 0.6, 0.5], "GJ": [8e5, 6e5, 3e5, 1.5e5]}
    e = [0.15, 0.25, 0.35]
    speeds = wingdiv.divergence_speed(sections=table, e=e)
    for value, V in zip(e, speeds):
        assert V == wingdiv.divergence(sections=table, e=value)["converged"]["V_D"]
    assert speeds[0] > speeds[1] > speeds[2]
    two = wingdiv.divergence_speed(sections=table, root_spring=[4e5], terms=2)
    assert two[0] == wingdiv.divergence(sections=table, root_spring=4e5)["two_term"]["V_D"]
    with pytest.raises(ValueError, match="sections"):
        wingdiv.divergence_speed(sections={"y": [0.0], "l": [1.0], "GJ": [1e5]})
    # The aileron of the same wings, as the report gives it.
    rev = wingdiv.reversal_speed(sections=table, e=[0.05, 0.1], root_spring=4e5)
    for value, V in zip([0.05, 0.1], rev):
        assert V == wingdiv.divergence(sections=table, e=value, root_spring=4e5)["reversal"]["converged"]["V_R"]


def test_reversal_speed_of_a_wing_on_an_elastic_root_is_the_reports():
    springs = [2e5, float("inf")]
    v = wingdiv.reversal_speed(e=0.1, root_spring=springs)
    for k, V in zip(springs, v):
        assert V == wingdiv.divergence(e=0.1, root_spring=k)["reversal"]["converged"]["V_R"]
    assert v[0] < v[1]  # a softer root twists more, and the aileron loses its power sooner

# ---- The aileron ---------------------------------------------------------------------------------

def test_divergence_carries_the_reversal():
    d = wingdiv.divergence(e=0.1, V=300, graphs=4)
    r = d["reversal"]
    assert list(r) == ["two_term", "converged", "reason", "effectiveness"]
    assert r["reason"] is None and r["converged"]["V_R"] < d["converged"]["V_D"]
    assert list(r["converged"]) == ["q_R", "V_R", "terms"]
    assert [row["V"] for row in r["effectiveness"]] == [e["V"] for e in d["lift_effectiveness"]]
    assert list(r["effectiveness"][0]) == ["V", "rolling_moment", "lift", "roll_rate"]
    assert d["margin"]["reversal"]["percent"] > 0
    # The form's wing: e*cl_beta + cm_beta > 0, no reversal, and the reason says when there would be one.
    plain = wingdiv.divergence()["reversal"]
    assert plain["converged"] is None and plain["two_term"] is None
    assert plain["reason"].startswith("e·cl_beta + cm_beta = 0.22") and "e < 0.1853" in plain["reason"]


def test_reversal_speed_is_the_reports_value_and_broadcasts():
    wing = {"e": 0.1}
    d = wingdiv.divergence(**wing)["reversal"]
    assert wingdiv.reversal_speed(**wing) == d["converged"]["V_R"]
    assert wingdiv.reversal_speed(terms=2, **wing) == d["two_term"]["V_R"]
    cm = np.linspace(-0.9, -0.4, 6)
    e = np.array([0.05, 0.1])[:, None]
    v = wingdiv.reversal_speed(e=e, cm_beta=cm)
    assert v.shape == (2, 6)
    for i, j in np.ndindex(v.shape):
        assert v[i, j] == wingdiv.reversal_speed(e=float(e[i, 0]), cm_beta=float(cm[j]))
    # A stronger nose-down flap moment reverses sooner.
    assert (np.diff(v, axis=1) > 0).all()


def test_reversal_speed_with_the_lifting_line_is_the_reports_value():
    wings = {"e": [0.1, 0.12, 0.25]}
    v, status = wingdiv.reversal_speed(aero="lifting_line", explain=True, **wings)
    for i, e in enumerate(wings["e"]):
        d = wingdiv.divergence(aero="lifting_line", e=e)
        r = d["reversal"]
        if r["converged"] is None:
            assert np.isnan(v[i]) and r["reason"] and wingdiv.REVERSAL_STATUS[status[i]] != "reverses"
        else:
            assert v[i] == r["converged"]["V_R"] and wingdiv.REVERSAL_STATUS[status[i]] == "reverses"
            # Strip theory's value beside it, which differs.
            assert d["lifting_line"]["strip"]["V_R"] == wingdiv.reversal_speed(e=e) != v[i]
    assert not np.isnan(v[0])


def test_reversal_speed_explains_nan():
    v, status = wingdiv.reversal_speed(e=[0.1, 0.25, 0.1, 0.1, 0.1], cl_beta=[3.4, 3.4, 0.0, 3.4, 3.4],
                                       rho=[1.2, 1.2, 1.2, 0.0, 1.2], aileron_from=[0.6, 0.6, 0.6, 0.6, 1.0],
                                       explain=True)
    assert [wingdiv.REVERSAL_STATUS[s] for s in status] == ["reverses", "moment_adds", "no_lift", "no_air", "no_span"]
    assert v[0] > 0 and np.isnan(v[1:]).all()
    with pytest.raises(ValueError, match="aileron_to"):
        wingdiv.reversal_speed(aileron_to=1.5)
    with pytest.warns(wingdiv.WingWarning, match="aileron_to = 1.5"):  # far outside real wings, as for any key
        v, status = wingdiv.reversal_speed(e=0.1, aileron_to=[1.0, 1.5], explain=True)
    assert [wingdiv.REVERSAL_STATUS[s] for s in status] == ["reverses", "failed"]
    with pytest.raises(wingdiv.SolverError, match="aileron_to"):
        wingdiv.reversal_speed(e=0.1, aileron_to=[1.0, 1.5])


@pytest.mark.parametrize("key,value", [("aileron_from", -0.2), ("aileron_to", 2.0), ("cl_beta", float("nan")),
                                       ("cm_beta", float("inf"))])
def test_aileron_keys_are_refused_by_name(key, value):
    with pytest.raises(ValueError, match=key):
        wingdiv.divergence(**{key: value})
