/*
 * Lays out the aileron page and draws the divergence report's three effectiveness curves against
 * speed, with dotted markers at V_R and V_D. show_report stores the reversal part, the report's
 * reference V_D and the form's texts, fills the labels and draws; show_no_wing clears all three
 * and shows the reason instead. draw derives both axis ranges from what is stored and leaves the
 * replot to replot_when_seen, so a hidden page is drawn only when it is shown. The CSV needs both
 * the texts and the report.
 */
#include "divergence/aileron_panel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <qcustomplot.h>

#include "core/text_format.hpp"
#include "widgets/guarded.h"
#include "widgets/navigation_toolbar.h"
#include "widgets/plot_style.h"

namespace wing {
namespace {

// The moment's colour is also the V_R marker's, tying the marker to the curve that crosses zero
// there.
const QColor kMomentColour("crimson");
const QColor kLiftColour(31, 119, 180);
const QColor kRollColour(44, 160, 44);

// A dotted vertical marker with its label at the top, left of the line.
std::pair<QCPItemStraightLine*, QCPItemText*> make_marker(QCustomPlot* plot, const QColor& colour) {
    auto* line = new QCPItemStraightLine(plot);
    QPen pen(colour, points_to_pixels(plot, 1.2));
    pen.setStyle(Qt::DotLine);
    line->setPen(pen);
    auto* text = new QCPItemText(plot);
    // The text's top-right corner sits at its position, so the label hangs left of the line and
    // downwards from the given height.
    text->setPositionAlignment(Qt::AlignRight | Qt::AlignTop);
    text->position->setTypeX(QCPItemPosition::ptPlotCoords);
    // x is in data coordinates, so the label stays on its speed under zoom; y is a fraction of the
    // axis rect from its top, so it keeps its height on screen.
    text->position->setTypeY(QCPItemPosition::ptAxisRectRatio);
    text->setPadding(QMargins(4, 4, 4, 4));
    text->setColor(colour);
    // Both stay hidden until place_marker is given a speed.
    line->setVisible(false);
    text->setVisible(false);
    return {line, text};
}

void place_marker(QCPItemStraightLine* line, QCPItemText* text, std::optional<double> V, const std::string& name,
                  double y_ratio) {
    line->setVisible(V.has_value());
    text->setVisible(V.has_value());
    if (!V) return;
    line->point1->setCoords(*V, 0);
    line->point2->setCoords(*V, 1);
    text->position->setCoords(*V, y_ratio);
    text->setText(QString::fromStdString(name + " = " + fixed_text(*V, 0, 1) + " m/s"));
}

} // namespace

AileronPanel::AileronPanel(QWidget* parent) : PlotPanel(parent) {
    setObjectName("aileron");
    setAccessibleName("Aileron");

    // Everything below is built on the results page, so a reason shown in its place hides the
    // plot, the labels and the button together.
    body_ = new ResultsOrReason(this);
    QWidget* results = body_->results();
    inputs_ = make_panel_label(results, "aileron_inputs");
    inputs_->setWordWrap(true);
    canvas_ = make_plot_canvas(results, "Aileron effectiveness against speed");
    canvas_->setAccessibleName("Plot of the aileron's effectiveness against speed");
    canvas_->setMinimumSize(300, 250);
    moment_graph_ = add_styled_graph(canvas_, "Rolling moment", kMomentColour, Qt::SolidLine);
    lift_graph_ = add_styled_graph(canvas_, "Lift", kLiftColour, Qt::DashLine);
    roll_graph_ = add_styled_graph(canvas_, "Roll rate", kRollColour, Qt::DashDotLine);
    canvas_->xAxis->setLabel("V [m/s]");
    canvas_->yAxis->setLabel("Effectiveness, flexible / rigid [-]");
    canvas_->axisRect()->setupFullAxesBox(true);
    show_grid(canvas_->axisRect());
    canvas_->legend->setVisible(true);
    // The curves fall from 1 at rest: the lower left corner is free.
    canvas_->axisRect()->insetLayout()->setInsetAlignment(0, Qt::AlignBottom | Qt::AlignLeft);

    // A horizontal line through y = 0 across the plot: the rolling-moment curve crosses it at
    // reversal.
    zero_line_ = new QCPItemStraightLine(canvas_);
    zero_line_->setPen(QPen(Qt::gray, points_to_pixels(canvas_, 0.8)));
    zero_line_->point1->setCoords(0, 0);
    zero_line_->point2->setCoords(1, 0);
    std::tie(reversal_line_, reversal_text_) = make_marker(canvas_, kMomentColour);
    std::tie(divergence_line_, divergence_text_) = make_marker(canvas_, Qt::gray);

    toolbar_ = new NavigationToolbar(canvas_, results, ReadoutAxes{"V", "m/s", "effectiveness", ""});

    reversal_ = make_panel_label(results, "aileron_reversal");
    reversal_->setWordWrap(true);
    margin_ = make_panel_label(results, "aileron_margin");
    margin_->setWordWrap(true);
    export_ = make_export_button(results, "export_aileron", "Export the aileron's effectiveness as CSV",
                                 [this] { export_csv(); });

    auto* numbers = new QVBoxLayout;
    numbers->addWidget(reversal_);
    numbers->addWidget(margin_);
    lay_out_plot_page(this, body_, inputs_, canvas_, numbers, export_, toolbar_);
}

void AileronPanel::show_report(const DivergenceReport& report, const WingTexts& texts) {
    texts_ = texts;
    report_ = report.reversal;
    V_D_ = reference_V_D(report.analysis);
    // The span is passed only when the report has sections.
    const std::string inputs =
        aileron_inputs_text(report.inputs, report.sections ? std::optional(report.sections->span) : std::nullopt);
    show_value(inputs_, inputs, inputs);
    const std::string sentence = reversal_sentence(report.reversal.analysis);
    show_value(reversal_, sentence, sentence);
    const std::string margin = reversal_margin_sentence(report.reversal);
    show_value(margin_, margin, margin);
    // Enabled only here; show_no_wing disables it again.
    export_->setEnabled(true);
    body_->show_results();
    draw();
}

void AileronPanel::show_no_wing(const std::string& why) {
    // All three stored values are cleared, so draw empties the graphs and csv returns an empty
    // string.
    texts_.reset();
    report_.reset();
    V_D_.reset();
    for (QLabel* label : {inputs_, reversal_, margin_}) show_value(label, "", "");
    export_->setEnabled(false);
    body_->show_reason(why);
    draw();
}

// With no report every vector stays empty: the graphs are cleared, the legend, the zero line and
// both markers are hidden, and the axis ranges are left as they were.
void AileronPanel::draw() {
    std::vector<double> V, moment, lift, roll;
    if (report_)
        for (const AileronEffectivenessAt& e : report_->effectiveness) {
            V.push_back(e.V);
            moment.push_back(e.value.rolling_moment);
            lift.push_back(e.value.lift);
            roll.push_back(e.value.roll_rate);
        }
    set_graph_points(moment_graph_, V, moment, true); // the speeds rise
    set_graph_points(lift_graph_, V, lift, true);
    set_graph_points(roll_graph_, V, roll, true);
    canvas_->legend->setVisible(!V.empty());
    zero_line_->setVisible(!V.empty());
    // Only a converged reversal speed is marked.
    const std::optional<double> V_R =
        report_ && report_->analysis.converged ? std::optional(report_->analysis.converged->V_R) : std::nullopt;
    // The last speed is the highest, since the speeds rise.
    const double right = V.empty() ? 1.0 : V.back();
    // V_D is marked where it is in reach of the curves (they stop just below it, or past V_R); a V_D
    // far beyond would squeeze them against the axis, and the speed page gives it.
    const std::optional<double> V_D = V_D_ && *V_D_ <= 1.6 * right ? V_D_ : std::nullopt;
    place_marker(reversal_line_, reversal_text_, V.empty() ? std::nullopt : V_R, "V_R", 0.0);
    place_marker(divergence_line_, divergence_text_, V.empty() ? std::nullopt : V_D, "V_D", 0.08);
    if (!V.empty()) {
        // Past V_R and towards V_D the curves grow without bound: the range follows them up to a little
        // past V_R, or to 0.9 of the last speed when they end near V_D, which keeps the knee in view.
        const double reach = V_R ? std::min(right, 1.1 * *V_R) : V_D ? 0.9 * right : right;
        // The range always holds 0 to 1, the rigid value, whatever the curves do.
        double top = 1.0, bottom = 0.0;
        // The break drops every point past reach, which relies on rising speeds; non-finite values
        // are ignored.
        for (std::size_t i = 0; i < V.size(); ++i) {
            if (V[i] > reach) break;
            for (const double y : {moment[i], lift[i], roll[i]})
                if (std::isfinite(y)) {
                    top = std::max(top, y);
                    bottom = std::min(bottom, y);
                }
        }
        // 8 % of the span on each side: top 1.2 and bottom −0.3 give air 0.12 and a range of −0.42
        // to 1.32.
        const double air = 0.08 * (top - bottom);
        canvas_->yAxis->setRange(bottom - air, top + air);
        // The x range starts at 0 and, when a marked V_D lies beyond the last speed, reaches 3 %
        // past it so its line and label stay inside.
        canvas_->xAxis->setRange(0, V_D ? std::max(right, 1.03 * *V_D) : right);
    }
    // Restarted after each draw, so the toolbar's home is the range just set.
    toolbar_->restart_history();
    replot_when_seen(canvas_);
}

// Empty unless both the texts and a report are held; show_no_wing clears them.
std::string AileronPanel::csv() const { return texts_ && report_ ? reversal_csv(*report_, *texts_) : std::string(); }

void AileronPanel::export_csv() {
    // Does nothing without a wing, when the button is also disabled.
    if (texts_ && report_) export_with_box(this, kAileronCsvName, csv());
}

} // namespace wing
