/*
 * Plots the divergence speed against the sweep of the elastic axis from the report's sweep study.
 * show_report copies the study, this wing's sweep and the form's texts, writes the summary lines
 * and redraws. show_no_wing drops them and shows the reason. draw rebuilds the curve and its
 * marker lines from the stored study alone. The CSV and its export need both a study and texts.
 */
#include "divergence/sweep_panel.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <cmath>
#include <qcustomplot.h>

#include "core/swept_report.hpp"
#include "core/text_format.hpp"
#include "widgets/navigation_toolbar.h"
#include "widgets/plot_style.h"

namespace wing {
namespace {

const QColor kCurveColour("crimson");

// QCPItemStraightLine is unbounded, so two points with the same x and y values 0 and 1 give a
// full-height vertical line. Lines start hidden, and draw decides whether they show.
QCPItemStraightLine* vertical_line(QCustomPlot* plot, const QColor& colour, Qt::PenStyle style) {
    auto* line = new QCPItemStraightLine(plot);
    QPen pen(colour, points_to_pixels(plot, 1.2));
    pen.setStyle(style);
    line->setPen(pen);
    line->setVisible(false);
    return line;
}

} // namespace

SweepPanel::SweepPanel(QWidget* parent) : PlotPanel(parent) {
    setObjectName("sweep");
    setAccessibleName("Divergence speed against sweep");

    body_ = new ResultsOrReason(this);
    QWidget* results = body_->results();
    canvas_ = make_plot_canvas(results, "Divergence speed against sweep");
    canvas_->setAccessibleName("Plot of the divergence speed against the sweep of the elastic axis");
    canvas_->setMinimumSize(300, 250);
    curve_ = add_styled_graph(canvas_, "V_D (lowest real root)", kCurveColour, Qt::SolidLine);
    curve_->setScatterStyle(QCPScatterStyle(QCPScatterStyle::ssDisc, 3));
    canvas_->xAxis->setLabel(QString::fromUtf8("Λ [°] (positive aft)"));
    canvas_->yAxis->setLabel("V_D [m/s]");
    canvas_->axisRect()->setupFullAxesBox(true);
    show_grid(canvas_->axisRect());
    canvas_->legend->setVisible(false);

    this_wing_ = vertical_line(canvas_, QColor(31, 119, 180), Qt::DashLine);
    critical_ = vertical_line(canvas_, Qt::gray, Qt::DotLine);
    critical_text_ = new QCPItemText(canvas_);
    // With right-top alignment, the label's top-right corner sits at its position, so the text
    // lies just left of the critical line.
    critical_text_->setPositionAlignment(Qt::AlignRight | Qt::AlignTop);
    critical_text_->position->setTypeX(QCPItemPosition::ptPlotCoords);
    // y is a fraction of the axis rect, so the label stays near the top whatever the V_D range.
    critical_text_->position->setTypeY(QCPItemPosition::ptAxisRectRatio);
    critical_text_->setPadding(QMargins(4, 4, 4, 4));
    critical_text_->setVisible(false);

    toolbar_ = new NavigationToolbar(canvas_, results, ReadoutAxes{"Λ", "°", "V_D", "m/s"});

    summary_ = make_panel_label(results, "sweep_summary");
    summary_->setWordWrap(true);
    export_ = make_export_button(results, "export_sweep", "Export the divergence speed against sweep as CSV",
                                 [this] { export_csv(); });

    auto* numbers = new QVBoxLayout;
    numbers->addWidget(summary_);
    lay_out_plot_page(this, body_, nullptr, canvas_, numbers, export_, toolbar_);
}

void SweepPanel::show_report(const DivergenceReport& report, const WingTexts& texts) {
    study_ = report.sweep;
    sweep_deg_ = report.inputs.sweep_deg;
    texts_ = texts;
    std::string summary;
    // Lines are joined with newlines, with none after the last.
    for (const std::string& line : sweep_summary_lines(report)) summary += (summary.empty() ? "" : "\n") + line;
    show_value(summary_, summary, summary);
    // A report without a sweep study shows its summary but has nothing to export.
    export_->setEnabled(study_.has_value());
    body_->show_results();
    draw();
}

void SweepPanel::show_no_wing(const std::string& why) {
    texts_.reset();
    study_.reset();
    show_value(summary_, "", "");
    export_->setEnabled(false);
    body_->show_reason(why);
    draw();
}

void SweepPanel::draw() {
    std::vector<double> x, y;
    double top = 0.0;
    if (study_)
        for (const SweepCurvePoint& p : study_->curve) {
            // The jump to a higher branch is no part of either branch: a gap at the critical sweep.
            if (const auto& c = study_->critical_sweep_deg; c && !x.empty() && x.back() < *c && p.sweep_deg > *c) {
                // Example: with a critical sweep of 30°, points at 29° and 31° get a (30, NaN)
                // point between them. Nothing is added when the curve starts beyond the critical
                // sweep.
                x.push_back(*c);
                y.push_back(std::nan(""));
            }
            x.push_back(p.sweep_deg);
            // A point without a root is a gap in the line.
            y.push_back(p.V_D ? *p.V_D : std::nan(""));
            // Only points with a root raise the top, so the y range ignores the gaps.
            if (p.V_D) top = std::max(top, *p.V_D);
        }
    set_graph_points(curve_, x, y, true);
    const bool shown = study_.has_value() && !x.empty();
    this_wing_->setVisible(shown);
    critical_->setVisible(shown && study_->critical_sweep_deg);
    critical_text_->setVisible(shown && study_->critical_sweep_deg);
    if (shown) {
        this_wing_->point1->setCoords(sweep_deg_, 0);
        this_wing_->point2->setCoords(sweep_deg_, 1);
        if (const auto& c = study_->critical_sweep_deg) {
            critical_->point1->setCoords(*c, 0);
            critical_->point2->setCoords(*c, 1);
            critical_text_->position->setCoords(*c, 0.02);
            critical_text_->setText(QString::fromStdString("critical " + fixed_text(*c, 0, 2) + "°"));
        }
        // The x range is the study's fixed span plus one degree each side, not the extent of the
        // data.
        canvas_->xAxis->setRange(kSweepCurveFirst - 1, kSweepCurveLast + 1);
        // With no root anywhere, top stays 0 and the axis spans 0 to 1.05.
        canvas_->yAxis->setRange(0, 1.05 * (top > 0 ? top : 1.0));
    }
    toolbar_->restart_history();
    replot_when_seen(canvas_);
}

// The CSV is empty unless both the study and the texts are present.
std::string SweepPanel::csv() const { return texts_ && study_ ? sweep_curve_csv(*study_, *texts_) : std::string(); }

void SweepPanel::export_csv() {
    if (texts_ && study_) export_with_box(this, std::string(kSweepCsvName), csv());
}

} // namespace wing
