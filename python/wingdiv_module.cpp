// The Python module `wingdiv`: the wing model from Python, through the same core functions as the
// desktop program and the command line. Keyword arguments are the form's keys, in the form's units
// (G in GPa, alpha_deg in degrees), defaulting to the form's initial values; a text is read by the
// form's own number rule. Where the window or `wingdiv` would write a caution beside a result, the
// module issues the same line as a wingdiv.WingWarning.

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <fmt/format.h>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "core/reversal_status_names.hpp"
#include "core/aileron_report.hpp"
#include "core/batch.hpp"
#include "core/broadcast_walk.hpp"
#include "core/file_io.hpp"
#include "core/loads_report.hpp"
#include "core/plot_series.hpp"
#include "core/report_json.hpp"
#include "core/sections_file.hpp"
#include "core/sweep.hpp"
#include "core/text_format.hpp"
#include "core/wing_cautions.hpp"
#include "core/wing_checks.hpp"
#include "core/wing_file.hpp"
#include "core/wing_params.hpp"
#include "solver/divergence.hpp"
#include "solver/galerkin.hpp"
#include "solver/loads.hpp"

namespace py = pybind11;
using namespace wing;

namespace {

// The names of SpeedStatus, in the order of its codes: a new status must be named here.
constexpr std::array<const char*, 6> kSpeedStatusNames{"diverges",   "restoring_moment", "no_aerodynamic_stiffness",
                                                       "no_air",     "failed",           "not_settled"};
static_assert(std::size_t(SpeedStatus::not_settled) + 1 == kSpeedStatusNames.size(),
              "every SpeedStatus needs its name in wingdiv.SPEED_STATUS");

// ---- Cautions as Python warnings ---------------------------------------------------------------

// wingdiv.WingWarning, created with the module and kept for its life.
PyObject* wing_warning = nullptr;

// One caution line, the very text the command line writes after "wingdiv: ". Attributed to the
// caller's line (a C function has no frame of its own); under a filter that turns warnings into
// errors the WingWarning is raised instead.
void warn(const std::string& line) {
    if (PyErr_WarnEx(wing_warning, line.c_str(), 1) < 0) throw py::error_already_set();
}

void warn_far_outside(const WingParams& params) {
    for (const std::string& line : out_of_range_warnings(params)) warn(line);
}

// The command line's rule after a twist or a sweep: a wing that is no wing gets that one line,
// any other wing one line for each number far outside real wings.
void warn_unreal_or_far_outside(const WingParams& params) {
    if (const auto line = unreal_wing_warning(params)) return warn(*line);
    warn_far_outside(params);
}

void warn_past_divergence(const WingParams& params, std::span<const double> speeds) {
    if (const auto line = past_divergence_warning(params.solver_inputs(0.0), speeds)) warn(*line);
}

// Puts into params[p] the value of an array that a caution would name (core/wing_cautions.hpp):
// out_of_range_warnings then names the value a mistake shows in, once per key however many values
// the array holds.
void take_far_outside(WingParams& params, Param p, const double* values, std::size_t n) {
    if (const auto v = value_to_caution(p, std::span(values, n))) params[p] = *v;
}

// ---- Reading the keyword arguments -------------------------------------------------------------

const char* key_of(Param p) { return param_row(p).key.data(); }

// One scalar value of a key: a number as it is, a text by the form's rule.
double scalar_value(Param p, const py::handle& value) {
    const std::string_view key = param_row(p).key;
    if (p == Param::aero) { // a word: its number is the Aero's (0: strip)
        if (value.is_none()) return 0.0;
        if (!py::isinstance<py::str>(value))
            throw py::type_error(fmt::format("aero: expected 'strip' or 'lifting_line', got {}",
                                             py::str(py::type::of(value).attr("__name__")).cast<std::string>()));
        const auto aero = read_aero(value.cast<std::string>());
        if (const auto* why = std::get_if<std::string>(&aero)) throw py::value_error(*why);
        return double(static_cast<unsigned char>(std::get<Aero>(aero)));
    }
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

// The sections of a call: None, a path (str or os.PathLike) of a CSV, or a mapping of arrays with the
// table's columns (y, l, GJ; EI, e, ag). A refused table raises ValueError with the table's reason.
std::shared_ptr<const LoadedSections> sections_of(const py::object& value) {
    if (value.is_none()) return nullptr;
    if (py::isinstance<py::dict>(value) || py::hasattr(value, "keys")) {
        sections::SectionTable t;
        const py::object mapping = value;
        for (const auto& [key, column] : {std::pair{"y", &sections::SectionTable::y}, std::pair{"l", &sections::SectionTable::l},
                                          std::pair{"GJ", &sections::SectionTable::GJ}, std::pair{"EI", &sections::SectionTable::EI},
                                          std::pair{"e", &sections::SectionTable::e}, std::pair{"ag", &sections::SectionTable::ag}}) {
            if (!py::bool_(mapping.attr("__contains__")(key))) {
                if (std::string_view(key) == "y" || std::string_view(key) == "l" || std::string_view(key) == "GJ")
                    throw py::value_error(fmt::format("sections: the column '{}' is missing", key));
                continue;
            }
            const auto a = py::array_t<double, py::array::c_style | py::array::forcecast>::ensure(mapping[key]);
            if (!a || a.ndim() != 1)
                throw py::value_error(fmt::format("sections: the column '{}' must be a one-dimensional array of numbers", key));
            (t.*column).assign(a.data(), a.data() + a.size());
        }
        if (const auto why = sections::table_refusal(t)) throw py::value_error(fmt::format("sections: {}", *why));
        return std::make_shared<const LoadedSections>(LoadedSections{"", std::move(t)});
    }
    std::string path;
    try {
        path = py::module_::import("os").attr("fspath")(value).cast<std::string>();
    } catch (py::error_already_set&) {
        throw py::type_error("sections: expected None, a path or a mapping of column arrays");
    }
    if (path.empty()) return nullptr;
    try {
        return std::make_shared<const LoadedSections>(LoadedSections{path, read_sections_file(path)});
    } catch (const SectionsFileError& e) {
        throw py::value_error(e.what());
    }
}

// The wing of a call: the form's initial values with the given keys replaced.
template <std::size_t N>
WingParams wing_of(const std::array<Param, N>& keys, const std::array<py::object, N>& values) {
    WingParams params = initial_params();
    for (std::size_t i = 0; i < N; ++i) {
        if (is_path_param(keys[i])) {
            params.sections = sections_of(values[i]);
            continue;
        }
        params[keys[i]] = scalar_value(keys[i], values[i]);
    }
    if (const auto why = model_key_refusal(params)) throw py::value_error(*why);
    return params;
}

// The default of a key as Python shows it in help(): the form's initial value.
py::object default_of(Param p) {
    if (p == Param::aero) return py::str(std::string(param_row(p).initial));
    if (is_text_param(p)) return py::none();
    const double v = std::get<double>(read_number(param_row(p).initial));
    if (p == Param::graphs) return py::int_(long(v));
    return py::float_(v);
}

constexpr auto& kWingKeys = kWingParamsOnly; // the keys of the wing and its air
using WingValues = std::array<py::object, kWingParamsOnly.size()>;
using AllValues = std::array<py::object, kParamCount>;

// A path as Python gives it: a str, bytes or anything os.fspath takes.
std::string path_of(const py::object& path) {
    return py::module_::import("os").attr("fspath")(path).cast<std::string>();
}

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

// ---- The twist -------------------------------------------------------------------------------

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

// The values of a numeric array, in C order, as doubles (a copy only where the layout needs one).
using DoubleArray = py::array_t<double, py::array::c_style | py::array::forcecast>;

py::tuple twist(const WingValues& values, const py::object& V) {
    WingParams params = wing_of(kWingKeys, values);
    const bool many = py::isinstance<py::array>(V) || py::isinstance<py::list>(V) || py::isinstance<py::tuple>(V);
    DoubleArray speeds;
    if (many) {
        speeds = DoubleArray::ensure(numeric_array(Param::V, V));
        if (speeds.ndim() > 1)
            throw py::value_error(fmt::format("V: expected a speed or a one-dimensional array of speeds, got shape {}",
                                              py::str(py::tuple(speeds.attr("shape"))).cast<std::string>()));
    }
    if (!many || speeds.ndim() == 0) {
        const double v = many ? *speeds.data() : scalar_value(Param::V, V);
        const TwistSeries r = galerkin_solution(params.solver_inputs(v));
        params[Param::V] = v;
        warn_past_divergence(params, std::span(&v, 1));
        warn_unreal_or_far_outside(params);
        return py::make_tuple(array_of(r.x.data(), r.x.size()), array_of(r.y.data(), r.y.size()));
    }
    const std::size_t n = std::size_t(speeds.size());
    const double* v = speeds.data();
    py::array_t<double> theta({py::ssize_t(n), py::ssize_t(kStationCount)});
    // The stations do not depend on the speed; without a speed a solve at rest still gives them.
    TwistSeries r = galerkin_solution(params.solver_inputs(n ? v[0] : 0.0));
    const auto x = r.x;
    for (std::size_t i = 0; i < n; ++i) {
        if (i > 0) r = galerkin_solution(params.solver_inputs(v[i]));
        std::memcpy(theta.mutable_data(py::ssize_t(i)), r.y.data(), sizeof(double) * kStationCount);
    }
    warn_past_divergence(params, std::span(v, n));
    take_far_outside(params, Param::V, v, n);
    warn_unreal_or_far_outside(params);
    return py::make_tuple(array_of(x.data(), x.size()), theta);
}

py::tuple series(const AllValues& values) {
    const WingParams params = wing_of(kAllParams, values);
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
    warn_past_divergence(params, speeds);
    warn_unreal_or_far_outside(params);
    return py::make_tuple(array_of(speeds.data(), speeds.size()), theta);
}

// ---- Divergence ------------------------------------------------------------------------------

py::object divergence(const AllValues& values, int terms) {
    if (terms < 1 || terms > kMaxRitzTerms) throw py::value_error("terms must be 1 to 16");
    const WingParams params = wing_of(kAllParams, values);
    // The same object, from the same function, as `wingdiv divergence --json`.
    py::object report = python_of(divergence_report_json(params, terms));
    warn_far_outside(params);
    return report;
}

py::tuple sweep(const WingValues& values) {
    const WingParams params = wing_of(kWingKeys, values);
    SweepSeries series;
    SweepEnd end;
    {
        py::gil_scoped_release release;
        QuietSweepSink sink; // no window to write to: the series is the result
        end = run_sweep(solver_tip(params), sink, series);
    }
    const py::object reported =
        end == SweepEnd::diverged ? py::object(py::float_(series.V_list.back())) : py::none();
    py::tuple result = py::make_tuple(array_of(series.V_list.data(), series.V_list.size()),
                                      array_of(series.theta_list.data(), series.theta_list.size()), reported);
    // The report of a wing that twists nose-down, cannot diverge or carries no load is no
    // divergence speed: the caution the window shows beside it.
    std::optional<std::string> caution;
    try {
        caution = sweep_caution(params);
    } catch (const SolverError&) {
        // a wing the analysis refuses: the sweep's own steps have said what they could
    }
    if (caution) warn(*caution);
    warn_unreal_or_far_outside(params);
    return result;
}

// ---- The vectorised divergence speed ---------------------------------------------------------

// The keyword arrays of a vectorised call, broadcast by numpy's rule: the shape, the wing where every
// array is the same, and the grid that walks the others.
struct BroadcastWings {
    std::array<py::array, kWingKeys.size()> arrays; // as given, for the cautions
    std::vector<py::ssize_t> shape;
    std::size_t count = 1;
    WingParams base = initial_params();
    std::unique_ptr<BroadcastGrid> grid;
    std::vector<std::pair<Param, const char*>> walked; // operand k of the grid: its key and data
    py::list views; // keeps the broadcast views (and so the data of `walked`) alive
    std::shared_ptr<const LoadedSections> sections; // the call's table of sections, if any

    // The wings first … first + n − 1, SI units. Touches no Python object: safe without the GIL.
    void wings_at(std::size_t first, std::size_t n, SolverInputs* wings) const {
        WingParams params = base;
        BroadcastCursor at(*grid, first);
        for (std::size_t j = 0; j < n; ++j, at.next()) {
            for (std::size_t k = 0; k < walked.size(); ++k)
                std::memcpy(&params[walked[k].first], walked[k].second + at.offset(k), sizeof(double));
            wings[j] = params.solver_inputs(0.0);
        }
    }

    // The study's caution for numbers far outside real wings, once per key, naming the first such
    // value of an array.
    void warn_far_outside_values() {
        if (count == 0) return;
        for (std::size_t i = 0; i < kWingKeys.size(); ++i) {
            const DoubleArray values_of_key = DoubleArray::ensure(arrays[i]);
            take_far_outside(base, kWingKeys[i], values_of_key.data(), std::size_t(values_of_key.size()));
        }
        warn_far_outside(base);
    }
};

BroadcastWings broadcast_wings(const WingValues& values) {
    const auto& keys = kWingKeys;
    BroadcastWings b;
    py::list to_broadcast;
    for (std::size_t i = 0; i < keys.size(); ++i) {
        if (keys[i] == Param::aero) { // one word for the whole batch
            b.arrays[i] = numeric_array(keys[i], py::float_(scalar_value(keys[i], values[i])));
            to_broadcast.append(b.arrays[i]);
            continue;
        }
        if (is_text_param(keys[i])) {
            // One table for every wing of the call: the numbers broadcast around it.
            if (!values[i].is_none()) b.sections = sections_of(values[i]);
            b.arrays[i] = numeric_array(keys[i], py::float_(0.0));
            to_broadcast.append(b.arrays[i]);
            continue;
        }
        // A text is one value, read by the form's rule.
        b.arrays[i] = py::isinstance<py::str>(values[i]) ? numeric_array(keys[i], py::float_(scalar_value(keys[i], values[i])))
                                                          : numeric_array(keys[i], values[i]);
        to_broadcast.append(b.arrays[i]);
    }
    // numpy's own rule decides the shape and refuses a mismatch with its own message.
    try {
        b.views = py::module_::import("numpy").attr("broadcast_arrays")(*to_broadcast);
    } catch (py::error_already_set& e) {
        if (!e.matches(PyExc_ValueError)) throw;
        std::string shapes;
        for (std::size_t i = 0; i < keys.size(); ++i)
            if (b.arrays[i].ndim() > 0)
                shapes += fmt::format("{}{} {}", shapes.empty() ? "" : ", ", key_of(keys[i]),
                                      py::str(py::tuple(b.arrays[i].attr("shape"))).cast<std::string>());
        throw py::value_error(fmt::format("the arrays cannot be broadcast to one shape: {}", shapes));
    }
    const py::array first = b.views[0].cast<py::array>();
    b.shape.assign(first.shape(), first.shape() + first.ndim());
    for (const auto extent : b.shape) b.count *= std::size_t(extent);

    // Each array is handed to the core as its data and byte strides over the broadcast shape (zero
    // along a broadcast axis); one that is the same everywhere is a constant of the wing.
    b.grid = std::make_unique<BroadcastGrid>(std::vector<std::size_t>(b.shape.begin(), b.shape.end()));
    for (std::size_t i = 0; i < keys.size(); ++i) {
        const py::array view = b.views[i].cast<py::array>();
        const std::vector<std::ptrdiff_t> strides(view.strides(), view.strides() + view.ndim());
        const char* data = static_cast<const char*>(view.data());
        if (std::any_of(strides.begin(), strides.end(), [](std::ptrdiff_t s) { return s != 0; })) {
            b.grid->add_operand(strides);
            b.walked.emplace_back(keys[i], data);
        } else if (b.count > 0) {
            std::memcpy(&b.base[keys[i]], data, sizeof(double));
        }
    }
    // The full model's keys, all given as one value each, are refused as the scalar functions refuse
    // them; where one is an array, the solver refuses wing by wing (the ends are checked together).
    const bool model_walked = std::any_of(b.walked.begin(), b.walked.end(),
                                          [](const auto& w) { return param_row(w.first).role == ParamRole::model; });
    b.base.sections = b.sections; // the table's own refusals (a swept or lifting-line table) are the scalar ones
    if (!model_walked && b.count > 0)
        if (const auto why = model_key_refusal(b.base)) throw py::value_error(*why);
    return b;
}

py::object divergence_speed(const WingValues& values, std::optional<int> terms, bool explain) {
    if (terms && (*terms < 1 || *terms > kMaxRitzTerms)) throw py::value_error("terms must be 1 to 16, or None");
    BroadcastWings b = broadcast_wings(values);
    const auto& shape = b.shape;
    const std::size_t count = b.count;

    py::array_t<double> speeds(shape);
    py::array_t<std::uint8_t> status(shape);
    SpeedBatchReport report;
    {
        double* out = count ? speeds.mutable_data() : nullptr;
        auto* codes = count ? reinterpret_cast<SpeedStatus*>(status.mutable_data()) : nullptr;
        // Raw pointers only from here on: no Python object is touched while other threads run.
        py::gil_scoped_release release;
        const WingsAt wings_at = [&](std::size_t first, std::size_t n, SolverInputs* wings) { b.wings_at(first, n, wings); };
        report = divergence_speeds(count, wings_at, terms.value_or(kConvergedSeries), out, codes, nullptr, nullptr,
                                   b.sections ? &b.sections->table : nullptr);
    }
    if (!explain && !report.failures.empty()) {
        const SpeedFailure& f = report.failures.front();
        throw SolverError(fmt::format("{} (wing {} of {}, {} failed)", f.reason, f.index, count,
                                      report.failures.size()));
    }
    b.warn_far_outside_values();
    py::object v = shape.empty() ? py::object(py::float_(*speeds.data())) : py::object(speeds);
    if (!explain) return v;
    py::object s = shape.empty() ? py::object(py::int_(*status.data())) : py::object(status);
    return py::make_tuple(v, s);
}

// ---- The vectorised reversal speed -----------------------------------------------------------

static_assert(std::size_t(ReversalStatus::failed) + 1 == kReversalStatusNames.size(),
              "every ReversalStatus needs its name in wingdiv.REVERSAL_STATUS");

py::object reversal_speed(const WingValues& values, std::optional<int> terms, bool explain) {
    if (terms && (*terms < 1 || *terms > kMaxRitzTerms)) throw py::value_error("terms must be 1 to 16, or None");
    BroadcastWings b = broadcast_wings(values);
    py::array_t<double> speeds(b.shape);
    py::array_t<std::uint8_t> status(b.shape);
    std::vector<SpeedFailure> failures;
    {
        double* out = b.count ? speeds.mutable_data() : nullptr;
        auto* codes = b.count ? reinterpret_cast<ReversalStatus*>(status.mutable_data()) : nullptr;
        py::gil_scoped_release release; // raw pointers only from here on
        const WingsAt wings_at = [&](std::size_t first, std::size_t n, SolverInputs* wings) { b.wings_at(first, n, wings); };
        failures = reversal_speeds(b.count, wings_at, terms.value_or(kConvergedSeries), out, codes,
                                   b.sections ? &b.sections->table : nullptr);
    }
    if (!explain && !failures.empty())
        throw SolverError(fmt::format("{} (wing {} of {}, {} failed)", failures.front().reason, failures.front().index,
                                      b.count, failures.size()));
    b.warn_far_outside_values();
    py::object v = b.shape.empty() ? py::object(py::float_(*speeds.data())) : py::object(speeds);
    if (!explain) return v;
    py::object s = b.shape.empty() ? py::object(py::int_(*status.data())) : py::object(status);
    return py::make_tuple(v, s);
}

// ---- Loads -----------------------------------------------------------------------------------

py::dict loads(const WingValues& values, const py::object& V, const py::object& terms_arg, int stations) {
    WingParams params = wing_of(kWingKeys, values);
    const double v = scalar_value(Param::V, V);
    params[Param::V] = v;
    std::optional<int> terms;
    if (!terms_arg.is_none()) {
        if (!PyIndex_Check(terms_arg.ptr()) || py::isinstance<py::bool_>(terms_arg))
            throw py::type_error("terms: expected a whole number from 1 to 16, or None");
        const long n = py::int_(terms_arg).cast<long>();
        if (n < 1 || n > kMaxRitzTerms) throw py::value_error("terms must be 1 to 16, or None");
        terms = int(n);
    }
    if (!std::isfinite(v)) throw py::value_error("V: the speed must be a finite number");
    // Past the converged divergence speed the wing holds no equilibrium, whichever model is asked for:
    // the two-term model's own V_D lies above the converged one, so its loads there are no loads.
    if (const auto limit = divergence_limit(params.solver_inputs(v)); limit && std::abs(v) >= limit->V_D)
        throw py::value_error(fmt::format("V: the speed {} m/s is at or above the converged divergence speed {} m/s: "
                                          "the wing has no static equilibrium there",
                                          fixed_text(v, 0, 6), fixed_text(limit->V_D, 0, 6)));
    // terms = 2 is the two-term model (the plots'); otherwise the converged series of at most that
    // many terms, as `wingdiv loads --terms N`.
    const std::optional<int> model = terms == 2 ? std::nullopt : std::optional(terms.value_or(kMaxRitzTerms));
    SpanLoads result;
    try {
        result = model_loads(params, v, model, stations);
    } catch (const BeyondDivergence& e) {
        throw py::value_error(std::string("V: ") + e.what());
    }
    // The keys of `wingdiv loads --json`, the station values as arrays.
    py::dict dict = python_of(nlohmann::ordered_json::parse(loads_json(result))).cast<py::dict>();
    py::dict at_stations = py::object(dict["stations"]).cast<py::dict>();
    for (const auto& [key, list] : at_stations)
        at_stations[key] = py::module_::import("numpy").attr("asarray")(list, py::arg("dtype") = "float64");
    if (!result.settled)
        warn(unsettled_loads_note(result));
    warn_far_outside(params);
    return dict;
}

// ---- Wing files ------------------------------------------------------------------------------

py::dict read_wing(const py::object& path, bool texts) {
    WingTexts read;
    try {
        read = read_wing_file(path_of(path));
    } catch (const WingFileError& e) {
        throw py::value_error(e.what());
    }
    py::dict wing;
    for (std::size_t i = 0; i < kParamCount; ++i) {
        const char* key = kWingParams[i].key.data();
        // The reader has read every value by the form's rule already.
        if (texts) wing[key] = py::str(read[i]);
        else if (Param(i) == Param::aero) wing[key] = py::str(read[i].empty() ? std::string("strip") : read[i]);
        else if (is_text_param(Param(i))) wing[key] = read[i].empty() ? py::object(py::none()) : py::object(py::str(read[i]));
        else wing[key] = std::get<double>(read_number(read[i]));
    }
    return wing;
}

// The text of a value for the wing file: a text as it was given (once the form's rule reads it),
// a number as the shortest decimal that reads back to the same double.
std::string file_text(Param p, const py::handle& value) {
    const double v = scalar_value(p, value);
    if (py::isinstance<py::str>(value)) return value.cast<std::string>();
    if (std::isnan(v)) return "nan";
    if (std::isinf(v)) return v < 0 ? "-inf" : "inf";
    return fmt::format("{}", v);
}

void write_wing(const AllValues& values, const py::object& path) {
    WingTexts texts;
    WingParams params;
    for (std::size_t i = 0; i < kParamCount; ++i) {
        if (Param(i) == Param::aero) {
            params[Param(i)] = scalar_value(Param(i), values[i]); // refused before anything is written
            texts[i] = std::string(aero_word(static_cast<Aero>(static_cast<unsigned char>(params[Param(i)]))));
            continue;
        }
        if (is_text_param(Param(i))) { // a path only: the table stays in its own file
            if (values[i].is_none()) continue;
            if (py::isinstance<py::dict>(values[i]) || py::hasattr(values[i], "keys"))
                throw py::value_error("sections: write_wing takes the path of a CSV of sections, not a table");
            texts[i] = path_of(values[i]);
            (void)sections_of(values[i]); // refused before anything is written
            continue;
        }
        texts[i] = file_text(Param(i), values[i]);
        params[Param(i)] = scalar_value(Param(i), values[i]);
    }
    const std::string target = path_of(path);
    try {
        write_wing_file(target, texts);
    } catch (const FileError& e) {
        PyErr_SetString(PyExc_OSError, e.what());
        throw py::error_already_set();
    }
    warn_far_outside(params);
}

// ---- Help ------------------------------------------------------------------------------------

// The lines of help() that describe `keys`, from the table.
template <std::size_t N>
std::string keyword_help(const std::array<Param, N>& keys) {
    std::string text = "Wing keywords (the form's keys and units; a text is read by the form's number rule):\n";
    for (const Param p : keys) {
        const ParamRow& row = param_row(p);
        text += fmt::format("    {:<10} {} [{}], default {}\n", row.key, row.meaning, row.unit, row.initial);
    }
    return text;
}

const char* const kModuleDoc =
    "The static twist and divergence of a straight, tapered, cantilevered wing in torsion.\n\n"
    "The same model and solver as the desktop program and the wingdiv command. Every function takes the\n"
    "wing as keyword arguments named by the form's keys, in the form's units (G in GPa, angles in\n"
    "degrees, lengths in metres, speeds in m/s), each defaulting to the form's initial value.\n\n"
    "Functions: twist, series, divergence, sweep, divergence_speed, reversal_speed, loads, read_wing,\n"
    "write_wing.\n"
    "Constants: KEYS (the form's keys in table order), STATIONS (stations of a twist), LOAD_STATIONS\n"
    "(default stations of loads), SPEED_STATUS (names of divergence_speed's status codes),\n"
    "REVERSAL_STATUS (names of reversal_speed's status codes).\n\n"
    "Errors: an unreadable text raises ValueError naming the key and the text; a wing outside the model\n"
    "(no torsional stiffness somewhere on the span, a value that is not finite, an empty span) raises\n"
    "wingdiv.SolverError with the solver's reason.\n\n"
    "Warnings: where the window or the wingdiv command cautions beside a result (a number far outside\n"
    "real wings, such as G written in pascals; a section length that is not positive; a speed at or\n"
    "above divergence; a sweep report that is no divergence speed), the function issues the same line as\n"
    "a wingdiv.WingWarning (a UserWarning) and returns its result all the same.\n\n"
    "Example:\n"
    "    >>> import wingdiv\n"
    "    >>> wingdiv.divergence_speed()                   # converged Ritz series, m/s\n"
    "    >>> wingdiv.divergence_speed(terms=2)            # the two-term model of the plots\n"
    "    >>> wingdiv.divergence(V=250)['margin']\n"
    "    >>> x, theta = wingdiv.twist(200.0, G=25)        # metres, degrees\n";

const char* const kTwistHead =
    "twist(V=300.0, **wing) -> (x, theta)\n\n"
    "The two-term Galerkin twist at the speed V [m/s]: stations x [m] from the root (0) to the tip\n"
    "(exactly b2), STATIONS of them, and the twist theta [deg] at each, the very doubles the desktop\n"
    "program plots and exports. V may also be a one-dimensional array of speeds: theta is then a 2-D\n"
    "array with one row per speed.\n\n"
    "Warns (WingWarning) for a speed at or above the divergence speed, a wing that is no wing and a\n"
    "number far outside real wings, as `wingdiv twist` does.\n\n";

const char* const kSeriesHead =
    "series(**wing) -> (speeds, theta)\n\n"
    "What Calculate draws: `graphs` speeds evenly spaced up to V (speeds[i] = (i + 1)*V/graphs, the last\n"
    "exactly V) [m/s], and theta, a 2-D array with one row of STATIONS twists [deg] per speed, at the\n"
    "stations of twist(). Warns as twist() does.\n\n";

const char* const kDivergenceHead =
    "divergence(terms=16, **wing) -> dict\n\n"
    "The divergence analysis, exactly the object `wingdiv divergence --json --V V --graphs graphs`\n"
    "writes: 'divergence' (bool), 'reason' (only without divergence), 'two_term' {'q_D' [Pa], 'V_D'\n"
    "[m/s], 'sweep_reports' [m/s, a whole speed, or None]}, 'series' (one {'terms', 'q_D', 'V_D'} per\n"
    "number of Ritz terms up to `terms`, 1 to 16), 'converged' ({'terms', 'q_D', 'V_D'} or None),\n"
    "'two_term_error_percent' [%], 'closed_form' ({'V_D'} for a uniform wing, l1 = 0, else None),\n"
    "then 'sensitivities' (dV_D/dp and elasticities), 'margin' (against 1.15*V, the design speed V\n"
    "[m/s]) and 'lift_effectiveness' (at the `graphs` speeds of series(); None when graphs is refused),\n"
    "then 'reversal' {'two_term' {'q_R', 'V_R'} or None, 'converged' {'q_R', 'V_R', 'terms'} or None,\n"
    "'reason' (why there is no converged V_R) or None, 'effectiveness' [{'V', 'rolling_moment', 'lift',\n"
    "'roll_rate'}, ...] at those speeds below V_D}; 'margin' gains 'reversal' {'V_R', 'percent',\n"
    "'required' {'G' [GPa], 'cm_beta' [1/rad] or None}} or None.\n"
    "A missing value is None. Warns for a number far outside real wings.\n\n";

const char* const kSweepHead =
    "sweep(**wing) -> (speeds, tips, reported)\n\n"
    "The stepped sweep of the divergence window: the speed goes from 1 m/s up by 1 m/s until the tip\n"
    "twist changes sign, at most to 1 000 000 m/s. speeds [m/s] and tips [deg] hold every step taken;\n"
    "reported is the speed [m/s] at which the sign changed, or None when it never did. Warns when the\n"
    "report is no divergence speed (as the window and `wingdiv sweep` do) and as twist() does.\n\n";

const char* const kSpeedHead =
    "divergence_speed(terms=None, explain=False, **wing) -> V_D  or  (V_D, status)\n\n"
    "The divergence speed [m/s] of many wings at once, on every core, with the GIL released. Any wing\n"
    "keyword may be a numpy array (or anything numpy reads as an array of real numbers); the arrays\n"
    "broadcast by numpy's rules and V_D has the broadcast shape (a float when every argument is a\n"
    "scalar), NaN where a wing does not diverge.\n\n"
    "terms = None (the default) gives the converged value of the Ritz series of up to 16 terms, the\n"
    "V_D of divergence()['converged']; NaN with status 'not_settled' where the series has not settled.\n"
    "terms = 2 gives the two-term model's root (the speed of the plots and the sweep, above the\n"
    "converged one); 1 and 3 to 16 the Ritz value of that many terms.\n\n"
    "A wing outside the model raises SolverError naming its flat index, unless explain is true: then\n"
    "the call returns (V_D, status), status a uint8 array of codes indexing wingdiv.SPEED_STATUS\n"
    "(0 'diverges', 1 'restoring_moment' (ag*e < 0), 2 'no_aerodynamic_stiffness' (ag*e = 0),\n"
    "3 'no_air' (rho = 0), 4 'failed', 5 'not_settled'). Warns once per key for a number far outside\n"
    "real wings, naming the first such value of an array.\n\n"
    "    >>> wingdiv.divergence_speed(e=E[:, None], l1=L1[None, :])   # shape (len(E), len(L1))\n\n";

const char* const kReversalHead =
    "reversal_speed(terms=None, explain=False, **wing) -> V_R  or  (V_R, status)\n\n"
    "The aileron reversal speed [m/s] of many wings at once, on every core, with the GIL released: the\n"
    "speed at which the aileron's rolling moment on the flexible wing falls to zero. The keywords\n"
    "broadcast as in divergence_speed(); NaN where a wing has no reversal below its divergence speed.\n"
    "terms = None gives the converged value of the Ritz series (divergence()['reversal']['converged']),\n"
    "terms = 2 the two-term model's, any other N from 1 to 16 that many terms.\n\n"
    "A wing outside the model raises SolverError naming its flat index, unless explain is true: then\n"
    "the call returns (V_R, status), status a uint8 array of codes indexing wingdiv.REVERSAL_STATUS\n"
    "(0 'reverses', 1 'no_span', 2 'no_lift' (cl_beta = 0), 3 'no_lift_slope' (ag = 0), 4 'no_air',\n"
    "5 'moment_adds' (e*cl_beta + cm_beta >= 0: the aileron gains power up to divergence),\n"
    "6 'diverges_first', 7 'never_reaches', 8 'not_settled', 9 'failed').\n\n"
    "    >>> wingdiv.reversal_speed(e=0.1, cm_beta=np.linspace(-0.9, -0.4, 6))\n\n";

const char* const kLoadsHead =
    "loads(V, terms=None, stations=LOAD_STATIONS, **wing) -> dict\n\n"
    "The aerodynamic load at the speed V [m/s], the object `wingdiv loads --json` writes: 'V' [m/s],\n"
    "'q' [Pa], 'terms' (Ritz terms used), 'stations' {'y' [m], 'theta_deg' [deg], 'lift_flexible'\n"
    "[N/m], 'lift_rigid' [N/m]} as numpy arrays of `stations` values from root to tip, 'totals'\n"
    "{'lift_flexible' [N], 'lift_rigid' [N], 'root_bending_moment' [N*m], 'root_torque' [N*m],\n"
    "'centre_of_lift' [m] or None} and 'lift_effectiveness' [-].\n\n"
    "terms = None (the default) takes the converged Ritz series of up to 16 terms; terms = 2 the\n"
    "two-term model of the plots; any other N from 1 to 16 the converged series of at most N terms.\n"
    "A speed at or above the converged divergence speed raises ValueError: the wing holds no\n"
    "equilibrium there, whichever model is asked for. Warns when the series has not settled and for a\n"
    "number far outside real wings.\n\n";

const char* const kReadWingDoc =
    "read_wing(path, texts=False) -> dict\n\n"
    "The wing file at path (the file the desktop program saves and `wingdiv --params` reads): a dict of\n"
    "the thirteen keys in table order (KEYS), each a float in the form's units (G in GPa), ready to\n"
    "pass on as keywords: wingdiv.divergence(**wingdiv.read_wing(path)). With texts=True the values are\n"
    "the file's texts as written. A key the file leaves out has the form's initial value. A refused\n"
    "file (unknown or repeated key, unreadable value, not a regular file, …) raises ValueError with\n"
    "the program's one-line message, which names the file and the line.\n";

const char* const kWriteWingHead =
    "write_wing(path, **wing) -> None\n\n"
    "Writes the wing file at path, as a whole or not at all (a temporary file beside it, then renamed\n"
    "over it). A value given as a text is written as it stands (it must read by the form's rule); a\n"
    "number as the shortest decimal that reads back to the same value; a key not given as the form's\n"
    "initial text. A failed write raises OSError and leaves any old file whole. Warns for a number far\n"
    "outside real wings, as `wingdiv params` does.\n\n";

// A docstring and the storage that keeps it: pybind11 is handed a pointer.
const char* kept(std::string text) {
    static std::vector<std::unique_ptr<std::string>> docs;
    docs.push_back(std::make_unique<std::string>(std::move(text)));
    return docs.back()->c_str();
}

// The initial text of a key, as write_wing shows its default.
py::object initial_text_of(Param p) {
    if (is_path_param(p)) return py::none();
    return py::str(std::string(param_row(p).initial));
}

template <class R, std::size_t N, class... Lead, std::size_t... I, class... LeadArgs>
void def_wing(py::module_& m, const char* name, const char* head, R (*f)(const std::array<py::object, N>&, Lead...),
              const std::array<Param, N>& keys, py::object (*default_for)(Param), std::index_sequence<I...>,
              LeadArgs&&... lead) {
    // pybind11 needs one parameter per keyword: the wing's values come in as N objects and go on as one array.
    m.def(
        name,
        [f](Lead... leading, decltype(void(I), py::object())... values) {
            return f(std::array<py::object, N>{std::move(values)...}, std::forward<Lead>(leading)...);
        },
        kept(head + keyword_help(keys)), std::forward<LeadArgs>(lead)..., py::arg_v(key_of(keys[I]), default_for(keys[I]))...);
}

// Defines the module function `name` on f, which takes the values of `keys` (a number, a text or,
// where f allows, an array each) and then its leading arguments. Python sees the leading arguments as
// `lead` declares them (py::arg, py::kw_only), then one keyword per key, defaulting to
// default_for(key); its docstring is `head` and the keys' lines of help, all from the parameter table.
template <class R, std::size_t N, class... Lead, class... LeadArgs>
void def_wing(py::module_& m, const char* name, const char* head, R (*f)(const std::array<py::object, N>&, Lead...),
              const std::array<Param, N>& keys, py::object (*default_for)(Param), LeadArgs&&... lead) {
    def_wing(m, name, head, f, keys, default_for, std::make_index_sequence<N>{}, std::forward<LeadArgs>(lead)...);
}

} // namespace

PYBIND11_MODULE(wingdiv, m) {
    m.doc() = kModuleDoc;
    py::register_exception<SolverError>(m, "SolverError", PyExc_RuntimeError);
    wing_warning = PyErr_NewExceptionWithDoc(
        "wingdiv.WingWarning",
        "A result computed correctly that a reader may misread: the caution the window and `wingdiv` write "
        "beside it.",
        PyExc_UserWarning, nullptr);
    if (!wing_warning) throw py::error_already_set();
    m.add_object("WingWarning", py::handle(wing_warning));

    py::tuple status_names(kSpeedStatusNames.size());
    for (std::size_t i = 0; i < kSpeedStatusNames.size(); ++i) status_names[i] = py::str(kSpeedStatusNames[i]);
    m.attr("SPEED_STATUS") = status_names;
    py::tuple reversal_names(kReversalStatusNames.size());
    for (std::size_t i = 0; i < kReversalStatusNames.size(); ++i) reversal_names[i] = py::str(kReversalStatusNames[i]);
    m.attr("REVERSAL_STATUS") = reversal_names;
    py::tuple keys(kParamCount);
    for (std::size_t i = 0; i < kParamCount; ++i) keys[i] = py::str(std::string(kWingParams[i].key));
    m.attr("KEYS") = keys;
    m.attr("STATIONS") = kStationCount;
    m.attr("LOAD_STATIONS") = kLoadStationCount;

    def_wing(m, "twist", kTwistHead, &twist, kWingKeys, &default_of, py::arg_v("V", default_of(Param::V)),
             py::kw_only());
    def_wing(m, "sweep", kSweepHead, &sweep, kWingKeys, &default_of, py::kw_only());
    def_wing(m, "divergence_speed", kSpeedHead, &divergence_speed, kWingKeys, &default_of,
             py::arg("terms") = py::none(), py::kw_only(), py::arg("explain") = false);
    def_wing(m, "reversal_speed", kReversalHead, &reversal_speed, kWingKeys, &default_of,
             py::arg("terms") = py::none(), py::kw_only(), py::arg("explain") = false);
    def_wing(m, "loads", kLoadsHead, &loads, kWingKeys, &default_of, py::arg("V"), py::arg("terms") = py::none(),
             py::arg("stations") = kLoadStationCount, py::kw_only());
    def_wing(m, "series", kSeriesHead, &series, kAllParams, &default_of, py::kw_only());
    def_wing(m, "divergence", kDivergenceHead, &divergence, kAllParams, &default_of,
             py::arg("terms") = kMaxRitzTerms, py::kw_only());
    def_wing(m, "write_wing", kWriteWingHead, &write_wing, kAllParams, &initial_text_of, py::arg("path"),
             py::kw_only());

    m.def("read_wing", &read_wing, kReadWingDoc, py::arg("path"), py::kw_only(), py::arg("texts") = false);
}
