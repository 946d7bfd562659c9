#pragma once
// What a test may see of the main window's insides: the grid of the left column and the window's
// state, each under the name the window gives it.

#include <QGridLayout>

#include "app/galerkin_app.h"
#include "app/plot_grid.h"

namespace wing {

struct GalerkinAppProbe {
    static QGridLayout* form_layout(const GalerkinApp& app) { return app.form_grid_; }
    // The grid row of the first parameter: 2 below the logo, 1 without one.
    static int start_row(const GalerkinApp& app) { return app.start_row_; }
    static const PlotGrid& plot_grid(const GalerkinApp& app) { return app.pane_->grid(); }

    static const std::optional<QImage>& img(const GalerkinApp& app) { return app.img; }
    static const std::vector<std::pair<std::string, QLineEdit*>>& entries(const GalerkinApp& app) { return app.entries; }
    static const std::string& intro_text(const GalerkinApp& app) { return app.intro_text; }
    static QTextEdit* intro_view(const GalerkinApp& app) { return app.intro_view; }
    static BusyOverlay* calc_label(const GalerkinApp& app) { return app.calc_label; }
    static QCustomPlot* fig(const GalerkinApp& app) { return app.fig; }
    static const std::optional<PressHookConnections>& click_cid(const GalerkinApp& app) { return app.click_cid; }
    static const std::vector<AxesRecord>& axes_data(const GalerkinApp& app) { return app.axes_data; }
    static bool first_calc_done(const GalerkinApp& app) { return app.first_calc_done; }
};

} // namespace wing
