#pragma once
// The main window's part in the divergence analysis tests: an owner, and the form's texts, which a
// test edits between refreshes.

#include <QWidget>
#include <array>
#include <memory>
#include <string>
#include <variant>

#include "core/wing_params.hpp"
#include "divergence/divergence_analysis_window.h"

namespace wing::test {

inline std::size_t index_of(Param p) { return static_cast<std::size_t>(p); }

struct Form {
    std::unique_ptr<QWidget> owner = std::make_unique<QWidget>();
    std::array<std::string, kParamCount> texts = initial_texts();

    void set(Param p, std::string text) { texts[index_of(p)] = std::move(text); }
    // The form read as the window reads it, at speed V.
    SolverInputs inputs(double V = 0) const { return std::get<WingParams>(read_params(texts)).solver_inputs(V); }

    DivergenceAnalysisWindow* open() {
        auto* w = new DivergenceAnalysisWindow(owner.get(), [this] { return texts; });
        w->show();
        return w;
    }
};

} // namespace wing::test
