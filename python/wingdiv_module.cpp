// The Python module `wingdiv`: the wing model from Python, through the same core functions as the
// desktop program and the command line. Keyword arguments are the form's keys, in the form's units
// (G in GPa, alpha_deg in degrees), defaulting to the form's initial values; a text is read by the
// form's own number rule.

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <array>
#include <cmath>
#include <cstring>
#include <fmt/format.h>
#include <string>
#include <utility>
#include <vector>

#include "core/batch.hpp"
#include "core/plot_series.hpp"
#include "core/report_json.hpp"
#include "core/sweep.hpp"
#include "core/wing_params.hpp"
#include "solver/divergence.hpp"
#include "solver/galerkin.hpp"

namespace py = pybind11;
using namespace wing;

namespace {

// ---- Reading the keyword arguments -------------------------------------------------------------

const char* key_of(Param p) { return kWingParams[std::size_t(p)].key.data(); }

// One scalar value of a key: a number as it is, a text by the form's rule.
double scalar_value(Param p, const py::handle& value) {
    const std::string_view key = kWingParams[std::size_t(p)].key;
    if (py::isinstance<py::str>(value)) {
        const std::string text = value.cast<std::string>();
        auto result = read_number(text);
        if (const auto* failure = std::get_if<ReadFailure>(&result))
            throw py::value_error(fmt::format("{}: {}", key, failure->description));
        return std::get<double>(result);
    }
    if (py::isinstance<py::bool_>(value) || !(py::isinstance<py::float_>(value) || py::isinstance<py::int_>(value) ||
                                               py::hasattr(value, "__float__")) ||
        py::isinstance<py::array>(value))
        throw py::type_error(fmt::format("{}: expected a number or a text, got {}", key,
                                         py::str(py::type::of(value).attr("__name__")).cast<std::string>()));
    try {
        return value.cast<double>();
    } catch (const py::cast_error&) {
        throw py::type_error(fmt::format("{}: expected a number or a text", key));
    }
}

// The wing of a call: the form's initial values with the given keys replaced.
template <std::size_t N>
WingParams wing_of(const std::array<Param, N>& keys, const std::array<py::object, N>& values) {
    WingParams params;
    const auto texts = initial_texts();
    for (std::size_t i = 0; i < kParamCount; ++i) params[Param(i)] = std::get<double>(read_number(texts[i]));
    for (std::size_t i = 0; i < N; ++i) params[keys[i]] = scalar_value(keys[i], values[i]);
    return params;
}

// The default of a key as Python shows it in help(): the form's initial value.
py::object default_of(Param p) {
    const double v = std::get<double>(read_number(kWingParams[std::size_t(p)].initial));
    if (p == Param::graphs) return py::int_(long(v));
    return py::float_(v);
}

template <std::size_t>
using Object = py::object;

// A callable for pybind11 that takes the leading arguments, then one object per wing key, and hands
// the wing values to f as one array.
template <class... Lead, class F, std::size_t... I>
auto with_wing(F f, std::index_sequence<I...>) {
    return [f](Lead... lead, Object<I>... values) {
        return f(lead..., std::array<py::object, sizeof...(I)>{std::move(values)...});
    };
}

// The keyword arguments of the keys, each defaulting to the form's initial value.
template <std::size_t N, std::size_t... I>
auto wing_args(const std::array<Param, N>& keys, std::index_sequence<I...>) {
    return std::make_tuple(py::arg_v(key_of(keys[I]), default_of(keys[I]))...);
}

constexpr std::array<Param, 11> kDivergenceKeys{Param::ag,  Param::Cmac,      Param::b2, Param::e,
                                                Param::rho, Param::G,         Param::t,  Param::alpha_deg,
                                                Param::l0,  Param::l1,        Param::k};

// ---- Results as Python objects ---------------------------------------------------------------

py::array_t<double> array_of(const double* data, std::size_t n) {
    py::array_t<double> a{py::ssize_t(n)};
    if (n) std::memcpy(a.mutable_data(), data, n * sizeof(double));
    return a;
}

py::object python_of(const nlohmann::ordered_json& j) {
    switch (j.type()) {
    case nlohmann::ordered_json::value_t::null: return py::none();
    case nlohmann::ordered_json::value_t::boolean: return py::bool_(j.get<bool>());
    case nlohmann::ordered_json::value_t::number_integer: return py::int_(j.get<long long>());
    case nlohmann::ordered_json::value_t::number_unsigned: return py::int_(j.get<unsigned long long>());
    case nlohmann::ordered_json::value_t::number_float: {
        const double v = j.get<double>();
        // The text form writes a value that is not finite as null; so does the dict.
        return std::isfinite(v) ? py::object(py::float_(v)) : py::object(py::none());
    }
    case nlohmann::ordered_json::value_t::string: return py::str(j.get<std::string>());
    case nlohmann::ordered_json::value_t::array: {
        py::list list;
        for (const auto& item : j) list.append(python_of(item));
        return list;
    }
    case nlohmann::ordered_json::value_t::object: {
        py::dict dict;
        for (const auto& [key, member] : j.items()) dict[py::str(key)] = python_of(member);
        return dict;
    }
    default: return py::none();
    }
}



// ---- The vectorised divergence speed ---------------------------------------------------------

// One broadcast argument: its data and byte strides over the broadcast shape (zero along a
// broadcast axis), or a constant.
struct Operand {
    const char* data = nullptr;
    std::vector<py::ssize_t> strides;
    bool constant = true;
    double value = 0.0;
};

py::array numeric_array(Param p, const py::handle& value) {
    py::array a = py::array::ensure(value);
    if (!a) {
        PyErr_Clear();
        throw py::type_error(fmt::format("{}: expected a number or an array of numbers", key_of(p)));
    }
    const char kind = a.dtype().kind();
    if (kind != 'f' && kind != 'i' && kind != 'u')
        throw py::type_error(fmt::format("{}: expected real numbers, got an array of dtype {}", key_of(p),
                                         py::str(a.dtype()).cast<std::string>()));
    return py::array_t<double, py::array::forcecast>::ensure(a);
}

py::object divergence_speed(int terms, bool explain, const std::array<py::object, 11>& values) {
    const auto& keys = kDivergenceKeys;
    if (terms < 1 || terms > kMaxRitzTerms) throw py::value_error("terms must be 1 to 16");
    WingParams base = wing_of(std::array<Param, 0>{}, std::array<py::object, 0>{});
    std::array<py::array, 11> arrays;
    py::list to_broadcast;
    for (std::size_t i = 0; i < keys.size(); ++i) {
        // A text is one value, read by the form's rule.
        arrays[i] = py::isinstance<py::str>(values[i]) ? numeric_array(keys[i], py::float_(scalar_value(keys[i], values[i])))
                                                        : numeric_array(keys[i], values[i]);
        to_broadcast.append(arrays[i]);
    }
    // numpy's own rule decides the shape and refuses a mismatch with its own message.
    py::list views;
    try {
        views = py::module_::import("numpy").attr("broadcast_arrays")(*to_broadcast);
    } catch (py::error_already_set& e) {
        if (!e.matches(PyExc_ValueError)) throw;
        std::string shapes;
        for (std::size_t i = 0; i < keys.size(); ++i)
            if (arrays[i].ndim() > 0)
                shapes += fmt::format("{}{} {}", shapes.empty() ? "" : ", ", key_of(keys[i]),
                                      py::str(py::tuple(arrays[i].attr("shape"))).cast<std::string>());
        throw py::value_error(fmt::format("the arrays cannot be broadcast to one shape: {}", shapes));
    }
    const py::array first = views[0].cast<py::array>();
    const std::vector<py::ssize_t> shape(first.shape(), first.shape() + first.ndim());
    std::size_t count = 1;
    for (const auto extent : shape) count *= std::size_t(extent);

    std::array<Operand, 11> ops;
    for (std::size_t i = 0; i < keys.size(); ++i) {
        const py::array view = views[i].cast<py::array>();
        Operand& op = ops[i];
        op.data = static_cast<const char*>(view.data());
        op.strides.assign(view.strides(), view.strides() + view.ndim());
        for (const auto s : op.strides) op.constant = op.constant && s == 0;
        if (op.constant && count > 0) std::memcpy(&op.value, op.data, sizeof(double));
    }

    py::array_t<double> speeds(shape);
    py::array_t<std::uint8_t> status(shape);
    SpeedBatchReport report;
    {
        double* out = count ? speeds.mutable_data() : nullptr;
        auto* codes = count ? reinterpret_cast<SpeedStatus*>(status.mutable_data()) : nullptr;
        // Raw pointers only from here on: no Python object is touched while other threads run.
        py::gil_scoped_release release;
        // A run of wings: the index of the first worked out once, then counted on like an odometer,
        // each array's byte offset moving with it.
        const WingsAt wings_at = [&](std::size_t first, std::size_t n, SolverInputs* wings) {
            const std::size_t dims = shape.size();
            std::array<std::size_t, 64> index{};
            for (std::size_t d = dims, rest = first; d-- > 0;) {
                index[d] = rest % std::size_t(shape[d]);
                rest /= std::size_t(shape[d]);
            }
            std::array<py::ssize_t, 11> offset{};
            for (std::size_t i = 0; i < keys.size(); ++i)
                if (!ops[i].constant)
                    for (std::size_t d = 0; d < dims; ++d) offset[i] += py::ssize_t(index[d]) * ops[i].strides[d];
            WingParams params = base;
            for (std::size_t i = 0; i < keys.size(); ++i)
                if (ops[i].constant) params[keys[i]] = ops[i].value;
            for (std::size_t j = 0; j < n; ++j) {
                for (std::size_t i = 0; i < keys.size(); ++i) {
                    if (ops[i].constant) continue;
                    double v;
                    std::memcpy(&v, ops[i].data + offset[i], sizeof v);
                    params[keys[i]] = v;
                }
                wings[j] = params.solver_inputs(0.0);
                for (std::size_t d = dims; d-- > 0;) {
                    const bool carry = ++index[d] == std::size_t(shape[d]);
                    for (std::size_t i = 0; i < keys.size(); ++i)
                        if (!ops[i].constant)
                            offset[i] += carry ? -py::ssize_t(index[d] - 1) * ops[i].strides[d] : ops[i].strides[d];
                    if (!carry) break;
                    index[d] = 0;
                }
            }
        };
        report = divergence_speeds(count, wings_at, terms, out, codes);
    }
    if (!explain && !report.failures.empty()) {
        const SpeedFailure& f = report.failures.front();
        throw SolverError(fmt::format("{} (wing {} of {}, {} failed)", f.reason, f.index, count,
                                      report.failures.size()));
    }
    py::object v = shape.empty() ? py::object(py::float_(*speeds.data())) : py::object(speeds);
    if (!explain) return v;
    py::object s = shape.empty() ? py::object(py::int_(*status.data())) : py::object(status);
    return py::make_tuple(v, s);
}

} // namespace

namespace {

constexpr std::array<Param, kParamCount> kAllKeys{Param::ag, Param::Cmac,      Param::b2, Param::e,  Param::V,
                                                  Param::rho, Param::G,        Param::t,  Param::alpha_deg,
                                                  Param::l0, Param::l1,        Param::k,  Param::graphs};

#define WING_KEYWORDS                                                                                            \
    "Wing keywords (the form's keys and units; a text is read by the form's number rule):\n"                    \
    "    ag         lift-curve slope [1/rad], default 4.774\n"                                                 \
    "    Cmac       moment coefficient about the aerodynamic centre [-], default -0.04\n"                       \
    "    b2         semi-span [m], default 5.0\n"                                                               \
    "    e          eccentricity of the aerodynamic centre ahead of the shear centre [-], default 0.25\n"      \
    "    rho        air density [kg/m^3], default 1.225\n"                                                      \
    "    G          shear modulus [GPa], default 30.0\n"                                                        \
    "    t          wall thickness [m], default 0.001\n"                                                        \
    "    alpha_deg  angle of attack [deg], default 4.0\n"                                                       \
    "    l0         section length at the root [m], default 0.8\n"                                              \
    "    l1         decrease of the section length per metre of span [m/m], default 0.06\n"                   \
    "    k          torsion constant factor, J = k*t*l^3 [-], default 0.0257\n"

const char* const kModuleDoc =
    "The static twist and divergence of a straight, tapered, cantilevered wing in torsion.\n\n"
    "The same model and solver as the desktop program and the wingdiv command. Every function takes the\n"
    "wing as keyword arguments named by the form's keys, in the form's units (G in GPa, angles in\n"
    "degrees, lengths in metres, speeds in m/s), each defaulting to the form's initial value.\n\n"
    "Functions: twist, series, divergence, sweep, divergence_speed.\n\n"
    "Errors: an unreadable text raises ValueError naming the key and the text; a wing outside the model\n"
    "(no torsional stiffness somewhere on the span, a value that is not finite, an empty span) raises\n"
    "wingdiv.SolverError with the solver's reason.\n\n"
    "Example:\n"
    "    >>> import wingdiv\n"
    "    >>> wingdiv.divergence()['two_term']['V_D']     # m/s\n"
    "    323.191273985627\n"
    "    >>> x, theta = wingdiv.twist(200.0, G=25)        # metres, degrees\n";

const char* const kTwistDoc =
    "twist(V=300.0, **wing) -> (x, theta)\n\n"
    "The two-term Galerkin twist at the speed V [m/s]: stations x [m] from the root (0) to the tip\n"
    "(exactly b2), eleven of them, and the twist theta [deg] at each, the very doubles the desktop\n"
    "program plots and exports.\n\n" WING_KEYWORDS;

const char* const kSeriesDoc =
    "series(**wing) -> (speeds, theta)\n\n"
    "What Calculate draws: `graphs` speeds evenly spaced up to V (speeds[i] = (i + 1)*V/graphs, the last\n"
    "exactly V) [m/s], and theta, a 2-D array with one row of eleven twists [deg] per speed, at the\n"
    "stations of twist().\n\n"
    "    V          the largest speed [m/s], default 300.0\n"
    "    graphs     the number of speeds, 1 to 16, default 6\n" WING_KEYWORDS;

const char* const kDivergenceDoc =
    "divergence(terms=16, **wing) -> dict\n\n"
    "The divergence analysis, exactly the object `wingdiv divergence --json` writes: 'divergence'\n"
    "(bool), 'reason' (only without divergence), 'two_term' {'q_D' [Pa], 'V_D' [m/s], 'sweep_reports'\n"
    "[m/s, a whole speed, or None]}, 'series' (one {'terms', 'q_D', 'V_D'} per number of Ritz terms\n"
    "up to `terms`, 1 to 16), 'converged' ({'terms', 'q_D', 'V_D'} or None), 'two_term_error_percent'\n"
    "[%] and 'closed_form' ({'V_D'} for a uniform wing, l1 = 0, else None). A missing value is None.\n\n" WING_KEYWORDS;

const char* const kSweepDoc =
    "sweep(**wing) -> (speeds, tips, reported)\n\n"
    "The stepped sweep of the divergence window: the speed goes from 1 m/s up by 1 m/s until the tip\n"
    "twist changes sign, at most to 1 000 000 m/s. speeds [m/s] and tips [deg] hold every step taken;\n"
    "reported is the speed [m/s] at which the sign changed, or None when it never did.\n\n" WING_KEYWORDS;

const char* const kSpeedDoc =
    "divergence_speed(terms=2, explain=False, **wing) -> V_D  or  (V_D, status)\n\n"
    "The divergence speed [m/s] of many wings at once, on every core, with the GIL released. Any wing\n"
    "keyword may be a numpy array (or anything numpy reads as an array of real numbers); the arrays\n"
    "broadcast by numpy's rules and V_D has the broadcast shape (a float when every argument is a\n"
    "scalar), NaN where a wing does not diverge. terms = 2 gives the two-term model's root (the speed\n"
    "of the plots and the sweep); 1 and 3 to 16 the Ritz value of that many terms.\n\n"
    "A wing outside the model raises SolverError naming its flat index, unless explain is true: then\n"
    "the call returns (V_D, status), status a uint8 array of codes indexing wingdiv.SPEED_STATUS\n"
    "(0 'diverges', 1 'restoring_moment' (ag*e < 0), 2 'no_aerodynamic_stiffness' (ag*e = 0),\n"
    "3 'no_air' (rho = 0), 4 'failed').\n\n"
    "    >>> wingdiv.divergence_speed(e=E[:, None], l1=L1[None, :])   # shape (len(E), len(L1))\n\n" WING_KEYWORDS;

} // namespace

PYBIND11_MODULE(wingdiv, m) {
    m.doc() = kModuleDoc;
    py::register_exception<SolverError>(m, "SolverError", PyExc_RuntimeError);
    m.attr("SPEED_STATUS") =
        py::make_tuple("diverges", "restoring_moment", "no_aerodynamic_stiffness", "no_air", "failed");

    constexpr auto n11 = std::make_index_sequence<11>{};
    constexpr auto n13 = std::make_index_sequence<kParamCount>{};

    std::apply(
        [&](auto... args) {
            m.def("twist",
                  with_wing<py::object>(
                      [](py::object V, const std::array<py::object, 11>& values) {
                          WingParams params = wing_of(kDivergenceKeys, values);
                          const double v = scalar_value(Param::V, V);
                          const TwistSeries r = galerkin_solution(params.solver_inputs(v));
                          return py::make_tuple(array_of(r.x.data(), r.x.size()), array_of(r.y.data(), r.y.size()));
                      },
                      n11),
                  kTwistDoc, py::arg_v("V", default_of(Param::V)), py::kw_only(), args...);
        },
        wing_args(kDivergenceKeys, n11));

    std::apply(
        [&](auto... args) {
            m.def("series",
                  with_wing<>(
                      [](const std::array<py::object, kParamCount>& values) {
                          const WingParams params = wing_of(kAllKeys, values);
                          const GraphCount graphs = graph_count(params[Param::graphs]);
                          if (!graphs.refusal.empty()) throw py::value_error(fmt::format("graphs: {}", graphs.refusal));
                          const std::vector<double> speeds = speed_series(params[Param::V], graphs.count);
                          py::array_t<double> theta({py::ssize_t(speeds.size()), py::ssize_t(kStationCount)});
                          double* row = theta.mutable_data();
                          for (const double v : speeds) {
                              const TwistSeries r = galerkin_solution(params.solver_inputs(v));
                              std::memcpy(row, r.y.data(), sizeof(double) * kStationCount);
                              row += kStationCount;
                          }
                          return py::make_tuple(array_of(speeds.data(), speeds.size()), theta);
                      },
                      n13),
                  kSeriesDoc, py::kw_only(), args...);
        },
        wing_args(kAllKeys, n13));

    std::apply(
        [&](auto... args) {
            m.def("divergence",
                  with_wing<int>(
                      [](int terms, const std::array<py::object, 11>& values) {
                          if (terms < 1 || terms > kMaxRitzTerms) throw py::value_error("terms must be 1 to 16");
                          const WingParams params = wing_of(kDivergenceKeys, values);
                          // The same object, from the same function, as `wingdiv divergence --json`.
                          return python_of(divergence_report_json(params, terms));
                      },
                      n11),
                  kDivergenceDoc, py::arg("terms") = kMaxRitzTerms, py::kw_only(), args...);
        },
        wing_args(kDivergenceKeys, n11));

    std::apply(
        [&](auto... args) {
            m.def("sweep",
                  with_wing<>(
                      [](const std::array<py::object, 11>& values) {
                          const WingParams params = wing_of(kDivergenceKeys, values);
                          SweepSeries series;
                          SweepEnd end;
                          {
                              py::gil_scoped_release release;
                              QuietSweepSink sink; // no window to write to: the series is the result
                              end = run_sweep(solver_tip(params), sink, series);
                          }
                          const py::object reported =
                              end == SweepEnd::diverged ? py::object(py::float_(series.V_list.back())) : py::none();
                          return py::make_tuple(array_of(series.V_list.data(), series.V_list.size()),
                                                array_of(series.theta_list.data(), series.theta_list.size()), reported);
                      },
                      n11),
                  kSweepDoc, py::kw_only(), args...);
        },
        wing_args(kDivergenceKeys, n11));

    std::apply(
        [&](auto... args) {
            m.def("divergence_speed", with_wing<int, bool>(&divergence_speed, n11), kSpeedDoc,
                  py::arg("terms") = 2, py::kw_only(), py::arg("explain") = false, args...);
        },
        wing_args(kDivergenceKeys, n11));
}
