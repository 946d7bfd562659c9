/*
 * Draws the lift effectiveness η against speed for the two-term model and the converged series,
 * with a dotted vertical line and a label at V_D when the wing diverges. Beside the plot it shows
 * η at V_max. show_report and show_no_wing store or clear the curves, the asymptote, the texts and
 * the top of the η axis. Both then call draw, which sets the graphs, the asymptote's visibility,
 * the axis ranges and the legend's corner from that stored state alone. csv and export_csv give
 * something only while texts_ holds a wing.
 */
#include "divergence/lift_effectiveness_panel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <qcustomplot.h>

#include "core/text_format.hpp"
#include "widgets/guarded.h"
#include "widgets/navigation_toolbar.h"
#include "widgets/plot_style.h"

namespace wing {
namespace {

const QColor kTwoTermColour(31, 119, 180);
const QColor kConvergedColour("crimson");

} // namespace

LiftEffectivenessPanel::LiftEffectivenessPanel(QWidget* parent) : PlotPanel(parent) {
    setObjectName("lift_effectiveness");
    setAccessibleName("Lift effectiveness");

    body_ = new ResultsOrReason(this);
    QWidget* results = body_->results();
    canvas_ = make_plot_canvas(results, "Lift effectiveness against speed");
    canvas_->setAccessibleName("Plot of the lift effectiveness against speed");
    canvas_->setMinimumSize(300, 250);
    converged_graph_ = add_styled_graph(canvas_, "Converged", kConvergedColour, Qt::SolidLine);
    two_term_graph_ = add_styled_graph(canvas_, "Two terms", kTwoTermColour, Qt::DashLine);
    canvas_->xAxis->setLabel("V [m/s]");
    canvas_->yAxis->setLabel(QString::fromUtf8("η [-]"));
    canvas_->axisRect()->setupFullAxesBox(true);
    show_grid(canvas_->axisRect());
    canvas_->legend->setVisible(true);
    // η rises to the right towards the asymptote, or falls from 1: the upper left corner is free
    // in the first case, the lower left in the second; show_wing moves the legend.
    canvas_->axisRect()->insetLayout()->setInsetAlignment(0, Qt::AlignTop | Qt::AlignLeft);

    asymptote_line_ = new QCPItemStraightLine(canvas_);
    QPen dashed(Qt::gray, points_to_pixels(canvas_, 1.2));
    dashed.setStyle(Qt::DotLine);
    asymptote_line_->setPen(dashed);
    asymptote_text_ = new QCPItemText(canvas_);
    // Left of the line near the bottom, below η = 1: the curve never comes there.
    asymptote_text_->setPositionAlignment(Qt::AlignRight | Qt::AlignBottom);
    // The x coordinate is in speed units, so the label follows V_D. The y coordinate is a fraction
    // of the axis rect, where 1.0 is its bottom edge, so the label keeps its place whatever the η
    // range.
    asymptote_text_->position->setTypeX(QCPItemPosition::ptPlotCoords);
    asymptote_text_->position->setTypeY(QCPItemPosition::ptAxisRectRatio);
    asymptote_text_->setPadding(QMargins(4, 4, 4, 4));
    asymptote_line_->setVisible(false);
    asymptote_text_->setVisible(false);

    toolbar_ = new NavigationToolbar(canvas_, results, ReadoutAxes{"V", "m/s", "η", ""});

    at_v_max_ = make_panel_label(results, "eta_at_v_max");
    at_v_max_->setWordWrap(true);
    export_ = make_export_button(results, "export_lift_effectiveness", "Export the lift effectiveness as CSV",
                                 [this] { export_csv(); });

    auto* numbers = new QVBoxLayout;
    numbers->addWidget(at_v_max_);
    lay_out_plot_page(this, body_, nullptr, canvas_, numbers, export_, toolbar_, {});
}

void LiftEffectivenessPanel::show_report(const DivergenceReport& report, const WingTexts& texts) {
    curves_ = effectiveness_curves(report);
    // An empty optional means the wing does not diverge; draw reads it as the switch between the
    // two ways of setting the axes.
    asymptote_ = reference_V_D(report.analysis);
    texts_ = texts;
    y_top_ = report.eta_axis_top;
    show_value(at_v_max_, eta_at_v_max_text(report));
    export_->setEnabled(true);
    body_->show_results();
    draw();
}

void LiftEffectivenessPanel::show_no_wing(const std::string& why) {
    // Everything draw reads is cleared, so the empty graphs drop an earlier wing's curves. y_top_
    // stays, but draw reads it only when there is an asymptote.
    texts_.reset();
    curves_ = {};
    asymptote_.reset();
    show_value(at_v_max_, "", "");
    export_->setEnabled(false);
    body_->show_reason(why);
    draw();
}

void LiftEffectivenessPanel::draw() {
    const std::vector<double>& speeds = curves_.speeds;
    set_graph_points(two_term_graph_, speeds, curves_.two_term, true); // the speeds rise
    set_graph_points(converged_graph_, speeds, curves_.converged, true); // the speeds rise
    const bool diverges = asymptote_.has_value();
    // With no speeds the asymptote and the legend stay hidden, and the axes keep their last
    // ranges.
    asymptote_line_->setVisible(diverges && !speeds.empty());
    asymptote_text_->setVisible(diverges && !speeds.empty());
    canvas_->legend->setVisible(!speeds.empty());
    if (!speeds.empty()) {
        // For a wing that does not diverge the range always holds 0 and 1, because the loop below
        // can only widen it: η from 0.6 to 1 gives 0 … 1 before the margin.
        double top = 1.0, bottom = 0.0;
        if (diverges) {
            // η grows without bound: show it up to a quarter above its value at 0.9 V_D, which keeps
            // the knee of the curve in view whatever the wing.
            top = y_top_;
            // Both points have the same x, which gives a vertical line through V_D; the y values 0
            // and 1 only fix its direction.
            asymptote_line_->point1->setCoords(*asymptote_, 0);
            asymptote_line_->point2->setCoords(*asymptote_, 1);
            asymptote_text_->position->setCoords(*asymptote_, 1.0);
            asymptote_text_->setText(QString::fromStdString("V_D = " + fixed_text(*asymptote_, 0, 2) + " m/s"));
            // The axis runs five per cent beyond V_D so the asymptote and its label sit inside the
            // plot: V_D = 100 m/s gives 0 … 105.
            canvas_->xAxis->setRange(0, 1.05 * *asymptote_);
            canvas_->axisRect()->insetLayout()->setInsetAlignment(0, Qt::AlignTop | Qt::AlignLeft);
        } else {
            for (const auto* curve : {&curves_.two_term, &curves_.converged})
                for (double eta : *curve) {
                    top = std::max(top, eta);
                    bottom = std::min(bottom, eta);
                }
            // The speeds rise, so back() is the largest speed drawn.
            canvas_->xAxis->setRange(0, speeds.back());
            canvas_->axisRect()->insetLayout()->setInsetAlignment(0, Qt::AlignBottom | Qt::AlignLeft);
        }
        // The margin is five per cent of the range, and it goes below only when η is negative.
        // Bottom −0.2 and top 1 give air 0.06 and the range −0.26 … 1.06; η within 0 … 1 gives 0 …
        // 1.05.
        const double air = 0.05 * (top - bottom);
        canvas_->yAxis->setRange(bottom - (bottom < 0 ? air : 0), top + air);
    }
    toolbar_->restart_history();
    replot_when_seen(canvas_);
}

std::string LiftEffectivenessPanel::csv() const {
    return texts_ ? lift_effectiveness_csv(curves_, *texts_) : std::string();
}

void LiftEffectivenessPanel::export_csv() {
    if (texts_) export_with_box(this, std::string(kEffectivenessCsvName), csv());
}

} // namespace wing
