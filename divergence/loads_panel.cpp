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

#include "core/loads_report.hpp"
#include "core/wing_params.hpp"
#include "widgets/guarded.h"
#include "widgets/navigation_toolbar.h"
#include "widgets/plot_style.h"

namespace wing {
namespace {

const QColor kTwoTermColour(31, 119, 180);
const QColor kConvergedColour("crimson");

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
    grid->addWidget(export_, int(kLoadTotalCount) + 1, 0, 1, 1, Qt::AlignLeft);
    grid->setRowStretch(int(kLoadTotalCount) + 2, 1);

    auto* speed_row = new QHBoxLayout;
    speed_row->addWidget(speed_label);
    speed_row->addWidget(speed_);
    speed_row->addSpacing(10);
    speed_row->addWidget(status_, 1);
    auto* plot = new QVBoxLayout;
    plot->setSpacing(0);
    plot->addWidget(canvas_, 1);
    plot->addWidget(toolbar_);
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

    update_loads();
}

void LoadsPanel::set_speed_text(const QString& text) { speed_->setText(text); }

void LoadsPanel::show_report(const DivergenceReport& report, const WingTexts& texts) {
    wing_ = report.inputs;
    span_wing_ = report.sections ? std::optional(report.sections->wing) : std::nullopt;
    texts_ = texts;
    lowest_V_D_ = lowest_V_D(report.analysis);
    body_->show_results();
    update_loads();
}

void LoadsPanel::show_no_wing(const std::string& why) {
    wing_.reset();
    span_wing_.reset();
    texts_.reset();
    lowest_V_D_.reset();
    body_->show_reason(why);
    update_loads();
}

void LoadsPanel::update_loads() {
    two_term_.reset(); // no loads of the last speed while the solver works on the next
    converged_.reset();
    LoadsAtSpeed loads = loads_at_speed(wing_ ? &*wing_ : nullptr, lowest_V_D_, speed_->text().toStdString(),
                                        span_wing_ ? &*span_wing_ : nullptr);
    two_term_ = std::move(loads.two_term);
    converged_ = std::move(loads.converged);
    set_status(status_, loads.status, loads.problem);
    show_totals();
    draw();
}

void LoadsPanel::show_totals() {
    export_->setEnabled(converged_.has_value());
    const QString heading = QString::fromStdString(converged_loads_heading(converged_));
    if (converged_heading_->text() != heading) converged_heading_->setText(heading);
    for (std::size_t r = 0; r < kLoadTotalCount; ++r)
        for (int c = 0; c < 2; ++c)
            show_value(totals_[r][std::size_t(c)], load_total_text(c == 0 ? two_term_ : converged_, LoadTotal(r), c == 1));
}

void LoadsPanel::draw() {
    const std::vector<double> none;
    set_graph_points(flexible_two_term_, two_term_ ? two_term_->y : none, two_term_ ? two_term_->lift_flexible : none, false);
    set_graph_points(flexible_converged_, converged_ ? converged_->y : none, converged_ ? converged_->lift_flexible : none, false);
    set_graph_points(rigid_, converged_ ? converged_->y : none, converged_ ? converged_->lift_rigid : none, false);
    canvas_->legend->setVisible(two_term_.has_value());
    if (two_term_) {
        canvas_->rescaleAxes(true);
        // The lift from zero up, so that flexible and rigid compare at a glance.
        QCPRange y = canvas_->yAxis->range();
        y.lower = std::min(y.lower, 0.0);
        y.upper = std::max(y.upper, 0.0);
        const double air = 0.08 * std::max(y.size(), 1e-9);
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
    if (converged_ && texts_) export_with_box(this, loads_csv_name(converged_->V), csv());
}

} // namespace wing
