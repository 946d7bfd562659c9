"""The Python module against the C++ results: the command line's JSON, the solver's doubles through
the twist CSV, numpy's broadcasting rules, every refusal, and reference counts over many calls."""

import gc
import json
import os
import subprocess
import sys

import numpy as np
import pytest

import wingdiv

WINGDIV = os.environ["WINGDIV"]


def cli(*args):
    return subprocess.run([WINGDIV, *args], check=True, capture_output=True, text=True).stdout


@pytest.mark.parametrize("options,terms", [
    ({}, 16),
    ({"l1": 0}, 16),           # uniform: a closed form
    ({"e": -0.1}, 4),          # no divergence: a reason
    ({"G": "60", "rho": 0.9}, 7),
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
    csv = cli("sweep", "--csv").splitlines()[1:]
    assert [float(line.split(",")[1]) for line in csv] == pytest.approx(tips, abs=5e-7)


def test_sweep_without_load_reports_none():
    speeds, tips, reported = wingdiv.sweep(Cmac=0, alpha_deg=0)
    assert reported is None
    assert len(speeds) == 1_000_000 and not tips.any()


def test_divergence_speed_equals_the_analysis():
    d = wingdiv.divergence(terms=5, e=0.3)
    assert wingdiv.divergence_speed(e=0.3) == d["two_term"]["V_D"]
    assert wingdiv.divergence_speed(terms=5, e=0.3) == d["series"][4]["V_D"]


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
    for name in ("twist", "series", "divergence", "sweep", "divergence_speed"):
        doc = getattr(wingdiv, name).__doc__
        assert "[m/s]" in doc and "[GPa]" in doc, name
    assert "G: object = 30.0" in wingdiv.twist.__doc__
