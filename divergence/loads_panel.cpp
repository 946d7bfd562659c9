/*
 * Shows the lift per unit span at the speed typed in the panel's own field: the flexible wing by
 * the two-term model and by the converged series, the rigid lift beside them, and a table of
 * totals per semi-span. When the report carries a lifting line, a second plot compares the rigid
 * wing's strip-theory and lifting-line section lift. show_report and show_no_wing store or clear
 * the wing, its texts, the lowest V_D and the lifting line. update_loads then asks loads_at_speed
 * for both models at the field's speed, and show_totals and draw render what comes back. Every
 * edit of the field reruns update_loads on the stored wing.
 */
#include "divergence/loads_panel.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <qcustomplot.h>

#include "core/lifting_line_report.hpp"
#include "core/loads_report.hpp"
#include "core/wing_params.hpp"
#include "widgets/guarded.h"
#include "widgets/navigation_toolbar.h"
#include "widgets/plot_style.h"

namespace wing {
namespace {

const QColor kTwoTermColour(31, 119, 180);
const QColor kConvergedColour("crimson");

// Text and colour are set only when they differ from what is shown, since this runs on every
// keystroke. The colour starts from the parent's palette, so a status that stops being a problem
// goes back to the parent's text colour instead of keeping the red.
void set_status(QLabel* status, const std::string& text, bool problem) {
    const QString shown = QString::fromStdString(text);
    if (status->text() != shown) status->setText(shown);
    QPalette palette = status->parentWidget()->palette();
    if (problem) palette.setColor(QPalette::WindowText, QColor(176, 0, 32));
    if (status->palette().color(QPalette::WindowText) != palette.color(QPalette::WindowText)) status->setPalette(palette);
}

} // namespace

LoadsPanel::LoadsPanel(QWidget* parent) : PlotPanel(parent) {
    setObjectName("loads");
    setAccessibleName("Loads at V");

    speed_ = new QLineEdit(this);
    speed_->setObjectName("loads_speed");
    speed_->setMaximumWidth(120);
    auto* speed_label = new QLabel("Speed V [m/s]:", this);
    speed_label->setBuddy(speed_); // the field's accessible name
    status_ = make_panel_label(this, "loads_status");
    status_->setWordWrap(true);
    // Room for two lines from the start, so a status that wraps does not push the plot down while
    // the user types.
    status_->setMinimumHeight(2 * status_->fontMetrics().lineSpacing());
    // Every keystroke in the field: the loads of the new speed.
    connect(speed_, &QLineEdit::textChanged, this, guarded("Loads at V", [this] { update_loads(); }));

    body_ = new ResultsOrReason(this);
    QWidget* results = body_->results();
    canvas_ = make_plot_canvas(results, "Lift per unit span");
    canvas_->setAccessibleName("Plot of the lift per unit span along the span");
    canvas_->setMinimumSize(300, 220);
    flexible_converged_ = add_styled_graph(canvas_, "Flexible, converged", kConvergedColour, Qt::SolidLine);
    flexible_two_term_ = add_styled_graph(canvas_, "Flexible, two terms", kTwoTermColour, Qt::DashLine);
    rigid_ = add_styled_graph(canvas_, "Rigid", Qt::darkGray, Qt::DotLine);
    canvas_->xAxis->setLabel(kStationLabel);
    canvas_->yAxis->setLabel("L' [N/m]");
    canvas_->axisRect()->setupFullAxesBox(true);
    show_grid(canvas_->axisRect());
    // The flexible lift rises towards the tip and the rigid lift falls with the chord: between them,
    // on the right, is free.
    canvas_->axisRect()->insetLayout()->setInsetAlignment(0, Qt::AlignVCenter | Qt::AlignRight);
    toolbar_ = new NavigationToolbar(canvas_, results, ReadoutAxes{"y", "m", "L'", "N/m"});

    auto* totals = new QWidget(results);
    totals->setFixedWidth(360);
    auto* grid = new QGridLayout(totals);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(10);
    grid->addWidget(new QLabel("Totals per semi-span", totals), 0, 0);
    auto* two_heading = new QLabel("Two terms", totals);
    converged_heading_ = new QLabel("Converged", totals);
    two_heading->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    converged_heading_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    grid->addWidget(two_heading, 0, 1);
    grid->addWidget(converged_heading_, 0, 2);
    // Row 0 holds the headings, so total r sits on grid row r + 1. Column 0 of totals_ is the
    // two-term value and column 1 the converged value, each one grid column further right.
    for (std::size_t r = 0; r < kLoadTotalCount; ++r) {
        grid->addWidget(new QLabel(QString::fromStdString(load_total_heading(LoadTotal(r))), totals), int(r) + 1, 0);
        for (int c = 0; c < 2; ++c) {
            QLabel* value = make_panel_label(totals, c == 0 ? "total_two_term" : "total_converged");
            value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            totals_[r][std::size_t(c)] = value;
            grid->addWidget(value, int(r) + 1, c + 1);
        }
    }
    export_ = make_export_button(totals, "export_loads", "Export the converged loads as CSV", [this] { export_csv(); });
    export_->setToolTip("The converged series' loads, in the format of wingdiv loads, behind the wing's texts");
    // The export sits under the last total, and the stretch row after it takes the spare height,
    // which keeps the table at the top.
    grid->addWidget(export_, int(kLoadTotalCount) + 1, 0, 1, 1, Qt::AlignLeft);
    grid->setRowStretch(int(kLoadTotalCount) + 2, 1);

    auto* speed_row = new QHBoxLayout;
    speed_row->addWidget(speed_label);
    speed_row->addWidget(speed_);
    speed_row->addSpacing(10);
    speed_row->addWidget(status_, 1);
    build_rigid_lift(results);
    auto* plot = new QVBoxLayout;
    plot->setSpacing(0);
    plot->addWidget(canvas_, 1);
    plot->addWidget(toolbar_);
    plot->addSpacing(6);
    plot->addWidget(rigid_box_, 1);
    auto* body = new QHBoxLayout(results);
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(10);
    body->addLayout(plot, 1);
    body->addWidget(totals, 0);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    layout->addLayout(speed_row);
    layout->addWidget(body_, 1);

    // This runs last because update_loads, show_totals and draw reach every widget built above. No
    // wing is stored yet, so loads_at_speed is given a null wing.
    update_loads();
}

void LoadsPanel::build_rigid_lift(QWidget* results) {
    rigid_box_ = new QWidget(results);
    rigid_box_->setObjectName("rigid_lift");
    rigid_box_->setAccessibleName("Rigid wing's lift, strip theory and lifting line");
    rigid_canvas_ = make_plot_canvas(rigid_box_, "Rigid wing's section lift per unit q·α");
    rigid_canvas_->setAccessibleName("Plot of the rigid wing's section lift along the span, strip theory and lifting line");
    rigid_canvas_->setMinimumSize(300, 180);
    rigid_strip_ = add_styled_graph(rigid_canvas_, "Strip theory", Qt::darkGray, Qt::DashLine);
    rigid_lifting_line_ = add_styled_graph(rigid_canvas_, "Lifting line", kConvergedColour, Qt::SolidLine);
    rigid_canvas_->xAxis->setLabel(kStationLabel);
    rigid_canvas_->yAxis->setLabel("L'/(q·α) [m/rad]");
    rigid_canvas_->axisRect()->setupFullAxesBox(true);
    show_grid(rigid_canvas_->axisRect());
    // Both fall towards the tip, the lifting line's to zero: the lower left is free.
    rigid_canvas_->axisRect()->insetLayout()->setInsetAlignment(0, Qt::AlignBottom | Qt::AlignLeft);
    rigid_toolbar_ = new NavigationToolbar(rigid_canvas_, rigid_box_, ReadoutAxes{"y", "m", "L'/(q·α)", "m/rad"});
    rigid_export_ = make_export_button(rigid_box_, "export_rigid_lift", "Export the rigid wing's lift as CSV", [this] {
        if (lifting_line_ && texts_) export_with_box(this, kRigidLiftCsvName, rigid_lift_csv());
    });
    rigid_export_->setToolTip("The rigid wing's section lift per unit q·α, strip theory and lifting line");
    auto* bottom = new QHBoxLayout;
    bottom->setContentsMargins(0, 0, 0, 0);
    bottom->addWidget(rigid_toolbar_, 1);
    bottom->addWidget(rigid_export_, 0, Qt::AlignVCenter);
    auto* layout = new QVBoxLayout(rigid_box_);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(rigid_canvas_, 1);
    layout->addLayout(bottom);
    // The box stays hidden until draw_rigid_lift finds a lifting line with points.
    rigid_box_->hide();
}

void LoadsPanel::draw_rigid_lift() {
    rigid_box_->setVisible(lifting_line_.has_value() && !lifting_line_->y.empty());
    // isVisibleTo(this) asks whether the box would show within the panel, so the button follows
    // the box even while the panel itself sits on a hidden page.
    rigid_export_->setEnabled(rigid_box_->isVisibleTo(this));
    const std::vector<double> none;
    const bool shown = lifting_line_ && !lifting_line_->y.empty();
    // Without a lifting line both graphs get empty data, which clears an earlier wing's curves.
    set_graph_points(rigid_strip_, shown ? lifting_line_->y : none, shown ? lifting_line_->strip_lift : none, false);
    set_graph_points(rigid_lifting_line_, shown ? lifting_line_->y : none, shown ? lifting_line_->lifting_lift : none, false);
    rigid_canvas_->legend->setVisible(shown); // which curve is which theory
    if (shown) {
        rigid_canvas_->rescaleAxes(true);
        QCPRange y = rigid_canvas_->yAxis->range();
        y.lower = std::min(y.lower, 0.0); // from zero up: the tip's loss reads at a glance
        // This adds eight per cent of headroom, and the 1e-9 floor keeps a flat curve from getting
        // a zero-height range. Values 0.5 … 2 give 0 … 2.16, and a span of 0 … 10 m widens by 2 %
        // on each side to −0.2 … 10.2.
        rigid_canvas_->yAxis->setRange(y.lower, y.upper + 0.08 * std::max(y.size(), 1e-9));
        const QCPRange x = rigid_canvas_->xAxis->range();
        rigid_canvas_->xAxis->setRange(x.lower - 0.02 * x.size(), x.upper + 0.02 * x.size());
    }
    rigid_toolbar_->restart_history();
    // Queued: drawn once the event loop runs (the panel's own replot_when_seen holds the loads' plot).
    if (shown) rigid_canvas_->replot(QCustomPlot::rpQueuedReplot);
}

std::string LoadsPanel::rigid_lift_csv() const {
    return lifting_line_ && texts_ ? wing::rigid_lift_csv(*lifting_line_, *texts_) : std::string();
}

void LoadsPanel::set_speed_text(const QString& text) { speed_->setText(text); }

void LoadsPanel::show_report(const DivergenceReport& report, const WingTexts& texts) {
    wing_ = report.inputs;
    // This is set only when the report has sections; otherwise loads_at_speed receives a null
    // pointer in its place.
    span_wing_ = report.sections ? std::optional(report.sections->wing) : std::nullopt;
    texts_ = texts;
    lowest_V_D_ = lowest_V_D(report.analysis);
    lifting_line_ = report.lifting_line;
    body_->show_results();
    // update_loads reads every field set above, so the assignments must come first. The rigid-lift
    // plot is redrawn after it, from lifting_line_.
    update_loads();
    draw_rigid_lift();
}

void LoadsPanel::show_no_wing(const std::string& why) {
    wing_.reset();
    span_wing_.reset();
    texts_.reset();
    lowest_V_D_.reset();
    lifting_line_.reset();
    body_->show_reason(why);
    update_loads();
    draw_rigid_lift();
}

void LoadsPanel::update_loads() {
    two_term_.reset(); // no loads of the last speed while the solver works on the next
    converged_.reset();
    // Both optionals are empty before the call, so if loads_at_speed throws, no loads of an
    // earlier speed remain to be drawn or exported. The field's text goes in as typed; reading it,
    // and refusing a speed at or above lowest_V_D_, are loads_at_speed's work.
    LoadsAtSpeed loads = loads_at_speed(wing_ ? &*wing_ : nullptr, lowest_V_D_, speed_->text().toStdString(),
                                        span_wing_ ? &*span_wing_ : nullptr);
    two_term_ = std::move(loads.two_term);
    converged_ = std::move(loads.converged);
    set_status(status_, loads.status, loads.problem);
    show_totals();
    draw();
}

void LoadsPanel::show_totals() {
    // The export depends only on the converged loads, since they are all it writes.
    export_->setEnabled(converged_.has_value());
    const QString heading = QString::fromStdString(converged_loads_heading(converged_));
    if (converged_heading_->text() != heading) converged_heading_->setText(heading);
    // Each cell gets the two-term loads in column 0 and the converged loads in column 1; the last
    // argument is true only for the converged column.
    for (std::size_t r = 0; r < kLoadTotalCount; ++r)
        for (int c = 0; c < 2; ++c)
            show_value(totals_[r][std::size_t(c)], load_total_text(c == 0 ? two_term_ : converged_, LoadTotal(r), c == 1));
}

void LoadsPanel::draw() {
    const std::vector<double> none;
    set_graph_points(flexible_two_term_, two_term_ ? two_term_->y : none, two_term_ ? two_term_->lift_flexible : none, false);
    set_graph_points(flexible_converged_, converged_ ? converged_->y : none, converged_ ? converged_->lift_flexible : none, false);
    // The rigid curve comes from the converged loads, so it disappears with them.
    set_graph_points(rigid_, converged_ ? converged_->y : none, converged_ ? converged_->lift_rigid : none, false);
    canvas_->legend->setVisible(two_term_.has_value());
    // The ranges change only when there are loads; otherwise the axes keep their last view over
    // empty graphs.
    if (two_term_) {
        canvas_->rescaleAxes(true);
        // The lift from zero up, so that flexible and rigid compare at a glance.
        QCPRange y = canvas_->yAxis->range();
        y.lower = std::min(y.lower, 0.0);
        y.upper = std::max(y.upper, 0.0);
        const double air = 0.08 * std::max(y.size(), 1e-9);
        // The margin is added only on a side away from zero, so lift that is all positive starts
        // exactly at the axis. 0 … 300 N/m gives 0 … 324, and −200 … 0 gives −216 … 0.
        canvas_->yAxis->setRange(y.lower - (y.lower < 0 ? air : 0), y.upper + (y.upper > 0 ? air : 0));
        const QCPRange x = canvas_->xAxis->range();
        canvas_->xAxis->setRange(x.lower - 0.02 * x.size(), x.upper + 0.02 * x.size());
    }
    toolbar_->restart_history();
    replot_when_seen(canvas_);
}

std::string LoadsPanel::csv() const {
    return converged_ && texts_ ? loads_csv(*converged_, *texts_) : std::string();
}

void LoadsPanel::export_csv() {
    // The file name is derived from the speed of the converged loads.
    if (converged_ && texts_) export_with_box(this, loads_csv_name(converged_->V), csv());
}

} // namespace wing
