#include "cli/loads.hpp"

#include <cmath>
#include <cstdio>

#include "cli/commands.hpp"
#include "cli/inputs.hpp"
#include "core/loads_report.hpp"

namespace wing::cli {

int loads(const WingParams& params, double v, std::optional<int> terms, int stations, bool json, Output& out) {
    if (!std::isfinite(v)) throw InputError("--V: the speed must be a finite number");
    const SpanLoads result = [&] {
        try {
            return model_loads(params, v, terms, stations);
        } catch (const BeyondDivergence& e) {
            throw InputError(std::string("--V: ") + e.what());
        }
    }();
    if (!result.settled)
        std::fprintf(stderr, "wingdiv: the series has not settled within %d terms; these are the loads of %d terms\n",
                     result.terms, result.terms);
    out.write(json ? loads_json(result) : loads_csv(result, initial_texts()));
    out.finish();
    return kExitOk;
}

} // namespace wing::cli
