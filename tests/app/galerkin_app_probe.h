#pragma once
// What a test may see of the main window's insides: the grid of the left column.

#include <QGridLayout>

#include "app/galerkin_app.h"
#include "app/plot_grid.h"

namespace wing {

struct GalerkinAppProbe {
    static QGridLayout* form_layout(const GalerkinApp& app) { return app.form_; }
    // The grid row of the first parameter: 2 below the logo, 1 without one.
    static int start_row(const GalerkinApp& app) { return app.start_row_; }
    static const PlotGrid& plot_grid(const GalerkinApp& app) { return *app.grid_; }
};

} // namespace wing
