#include "divergence/divergence_analysis_window.h"

#include <QClipboard>
#include <QGroupBox>
#include <QGuiApplication>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPalette>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <fmt/format.h>
#include <qcustomplot.h>

#include "core/analysis_view.hpp"
#include "core/divergence_report.hpp"
#include "divergence/analysis_panel.h"
#include "divergence/aileron_panel.h"
#include "divergence/lift_effectiveness_panel.h"
#include "divergence/sweep_panel.h"
#include "divergence/loads_panel.h"
#include "divergence/sections_panel.h"
#include "divergence/sensitivity_panel.h"
#include "solver/divergence.hpp"
#include "widgets/guarded.h"
#include "widgets/owner.h"
#include "widgets/plot_style.h"

namespace wing {
namespace {

const char* const kReadyStatus = "Analysis of the form's current values";
const char* const kModeTitle = "Divergence mode shape";

QString qs(const std::string& text) { return QString::fromStdString(text); }

// A label that shows `shown` and tells a screen reader `spoken`; both carry the same number. Most
// keystrokes change only some of the values: a label whose text stays is left alone, which spares
// the window a new layout and a repaint.
void set_value(QLabel* label, const std::string& shown, const std::string& spoken) {
    const QString text = qs(shown), name = qs(spoken);
    if (label->text() != text) label->setText(text);
    if (label->accessibleName() != name) label->setAccessibleName(name);
    label->setVisible(true);
}

// The status line in the window's text colour, or in red while it explains why the last result stays.
void set_status(QLabel* status, const QString& text, bool problem) {
    if (status->text() != text) status->setText(text);
    QPalette palette = status->parentWidget()->palette();
    if (problem) palette.setColor(QPalette::WindowText, QColor(176, 0, 32));
    const QColor colour = palette.color(QPalette::WindowText);
    if (status->palette().color(QPalette::WindowText) != colour) status->setPalette(palette);
}

QLabel* make_value_label(QWidget* parent, const char* object_name) {
    auto* label = new QLabel(parent);
    label->setObjectName(object_name);
    label->setTextFormat(Qt::PlainText);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

void set_mode(QCPGraph* graph, const ModeShape& mode) {
    QVector<QCPGraphData> points;
    points.reserve(kModeStationCount);
    for (std::size_t i = 0; i < kModeStationCount; ++i) points.append(QCPGraphData(mode.x[i], mode.theta[i]));
    graph->data()->set(points, false); // a mirrored wing (b2 < 0) has falling stations: let the container sort
}

} // namespace

DivergenceAnalysisWindow::DivergenceAnalysisWindow(QWidget* parent, FormSource texts, ModelTextSink set_model_text)
    : QWidget(parent), form_(std::move(texts)), set_model_text_(std::move(set_model_text)) {
    make_owned_window(this, "Divergence analysis", {900, 650}, {700, 500});

    status_ = make_value_label(this, "status");
    status_->setWordWrap(true);
    // Room for two lines from the start, so that a longer message does not shrink the plot.
    status_->setMinimumHeight(2 * status_->fontMetrics().lineSpacing());

    // Each tab has its own export, beside its own table; the window's row holds only what concerns
    // the window as a whole.
    close_ = new QPushButton("Close", this);
    connect(close_, &QPushButton::clicked, this, guarded("Close", [this] { close(); }));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(close_);
    buttons->addStretch(1);

    // The aerodynamics of the whole analysis: the wing's `aero` key, kept by the form and its file.
    aerodynamics_ = new QComboBox(this);
    aerodynamics_->setObjectName("aerodynamics");
    aerodynamics_->setAccessibleName("Aerodynamics");
    aerodynamics_->addItem("Strip theory");
    aerodynamics_->addItem("Lifting line");
    aerodynamics_->setToolTip("Strip theory: each section lifts as on an infinite wing. Lifting line: the whole "
                              "wing's induced angle (unswept wings).");
    aerodynamics_->setEnabled(static_cast<bool>(set_model_text_));
    auto* aerodynamics_label = new QLabel("Aerodynamics:", this);
    aerodynamics_label->setBuddy(aerodynamics_);
    connect(aerodynamics_, &QComboBox::activated, this,
            guarded("Aerodynamics", [this](int index) { choose_aerodynamics(index); }));
    auto* top = new QHBoxLayout;
    top->addWidget(status_, 1);
    top->addSpacing(10);
    top->addWidget(aerodynamics_label, 0, Qt::AlignTop);
    top->addWidget(aerodynamics_, 0, Qt::AlignTop);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(5, 5, 5, 5);
    layout->setSpacing(8);
    layout->addLayout(top);
    build_panels();
    // The divergence speed is the first page; the other panels each have a page of their own.
    tabs_->insertTab(0, build_speed_page(), "Divergence speed");
    tabs_->setCurrentIndex(0);
    layout->addWidget(tabs_, 1);
    layout->addLayout(buttons);

    refresh();
}

QWidget* DivergenceAnalysisWindow::build_speed_page() {
    speed_page_ = new ResultsOrReason(tabs_);
    speed_page_->setObjectName("speed_page");
    QWidget* page = speed_page_->results();
    QWidget* results = build_results(page);
    build_table(page);
    build_plot(page);

    copy_ = new QPushButton("Copy table", page);
    copy_->setObjectName("copy_series");
    copy_->setAccessibleName("Copy the series table");
    export_ = make_export_button(page, "export_series", "Export the series table as CSV", [this] { export_csv(); });
    connect(copy_, &QPushButton::clicked, this, guarded("Copy table", [this] { copy_table(); }));
    auto* table_buttons = new QHBoxLayout;
    table_buttons->setSpacing(10);
    table_buttons->addWidget(copy_);
    table_buttons->addWidget(export_);
    table_buttons->addStretch(1);

    // The values column has a fixed width: its texts change with every keystroke, and the plot beside
    // it keeps its size (a new size would also make the plot reallocate its paint buffers).
    auto* values = new QWidget(page);
    values->setFixedWidth(380);
    auto* left = new QVBoxLayout(values);
    left->setContentsMargins(0, 0, 0, 0);
    left->setSpacing(8);
    left->addWidget(results);
    left->addWidget(table_, 1);
    left->addLayout(table_buttons);

    auto* body = new QHBoxLayout(page);
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(10);
    body->addWidget(values, 0);
    body->addWidget(canvas_, 1);
    return speed_page_;
}

QWidget* DivergenceAnalysisWindow::build_results(QWidget* page) {
    auto* results = new QWidget(page);

    two_term_box_ = new QGroupBox(QString::fromUtf8(kTwoTermTitle.data(), qsizetype(kTwoTermTitle.size())), results);
    two_term_q_ = make_value_label(two_term_box_, "two_term_q");
    two_term_v_ = make_value_label(two_term_box_, "two_term_v");
    sweep_reports_ = make_value_label(two_term_box_, "sweep_reports");
    sweep_caution_ = make_value_label(two_term_box_, "sweep_caution");
    sweep_caution_->setWordWrap(true);
    sweep_caution_->setVisible(false);
    no_divergence_ = make_value_label(two_term_box_, "no_divergence");
    no_divergence_->setWordWrap(true);
    auto* two_term = new QVBoxLayout(two_term_box_);
    for (QLabel* label : {two_term_q_, two_term_v_, no_divergence_, sweep_reports_, sweep_caution_})
        two_term->addWidget(label);

    converged_box_ = new QGroupBox("Converged (Ritz series)", results);
    converged_ = make_value_label(converged_box_, "converged");
    two_term_error_ = make_value_label(converged_box_, "two_term_error");
    closed_form_ = make_value_label(converged_box_, "closed_form");
    auto* converged = new QVBoxLayout(converged_box_);
    for (QLabel* label : {converged_, two_term_error_, closed_form_}) converged->addWidget(label);

    auto* layout = new QVBoxLayout(results);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(two_term_box_);
    layout->addWidget(converged_box_);
    return results;
}

void DivergenceAnalysisWindow::build_table(QWidget* page) {
    table_ = new QTableWidget(0, int(kSeriesColumnCount), page);
    table_->setObjectName("series");
    table_->setAccessibleName("Ritz series: divergence speed by number of terms");
    QStringList header;
    for (std::string_view column : kSeriesColumns) header << qs(std::string(column));
    table_->setHorizontalHeaderLabels(header);
    table_->verticalHeader()->setVisible(false);
    // Rows as tight as the text allows, so that all sixteen terms show without scrolling.
    table_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    table_->verticalHeader()->setDefaultSectionSize(table_->fontMetrics().height() + 4);
    table_->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Ctrl+C copies the whole table, not only the current cell as an item view does by itself.
    table_->installEventFilter(this);
}

void DivergenceAnalysisWindow::build_plot(QWidget* page) {
    canvas_ = make_plot_canvas(page, kModeTitle);
    plot_title_ = qobject_cast<QCPTextElement*>(canvas_->plotLayout()->element(0, 0));
    canvas_->setAccessibleName("Plot of the divergence mode shape");
    canvas_->setMinimumSize(300, 250);
    converged_mode_ = add_styled_graph(canvas_, "Converged", QColor("crimson"), Qt::SolidLine);
    two_term_mode_ = add_styled_graph(canvas_, "Two terms", QColor(31, 119, 180), Qt::DashLine);
    canvas_->xAxis->setLabel(kStationLabel);
    canvas_->yAxis->setLabel("Normalised twist [-]");
    canvas_->axisRect()->setupFullAxesBox(true);
    show_grid(canvas_->axisRect());
    // The mode rises from zero at the root: the upper left corner is free for the legend.
    canvas_->axisRect()->insetLayout()->setInsetAlignment(0, Qt::AlignTop | Qt::AlignLeft);
}

void DivergenceAnalysisWindow::build_panels() {
    tabs_ = new QTabWidget(this);
    tabs_->setObjectName("analysis_pages");
    tabs_->setAccessibleName("Parts of the divergence analysis");
    lift_effectiveness_ = new LiftEffectivenessPanel(tabs_);
    sensitivities_ = new SensitivityPanel(tabs_);
    loads_ = new LoadsPanel(tabs_);
    tabs_->addTab(lift_effectiveness_, "Lift effectiveness");
    tabs_->addTab(sensitivities_, "Sensitivities and margin");
    tabs_->addTab(loads_, "Loads at V");
    sections_ = new SectionsPanel(tabs_);
    tabs_->addTab(sections_, "Sections");
    aileron_ = new AileronPanel(tabs_);
    tabs_->addTab(aileron_, "Aileron");
    sweep_ = new SweepPanel(tabs_);
    tabs_->addTab(sweep_, "Sweep");
    // The loads start at the design dive speed; from then on their speed is the user's.
    loads_->set_speed_text(qs(form_()[static_cast<std::size_t>(Param::V)]));
}

bool DivergenceAnalysisWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == table_ && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->matches(QKeySequence::Copy)) {
        copy_table();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void DivergenceAnalysisWindow::show_aerodynamics(const FormTexts& texts) {
    const std::string& aero = texts[static_cast<std::size_t>(Param::aero)];
    // A word the table refuses (from a file) selects neither: the status line says why.
    const int index = aero == aero_word(Aero::strip) ? 0 : aero == aero_word(Aero::lifting_line) ? 1 : -1;
    if (aerodynamics_->currentIndex() != index) {
        const QSignalBlocker quiet(aerodynamics_);
        aerodynamics_->setCurrentIndex(index);
    }
}

void DivergenceAnalysisWindow::choose_aerodynamics(int index) {
    if (!set_model_text_ || index < 0) return;
    set_model_text_(Param::aero, std::string(aero_word(index == 1 ? Aero::lifting_line : Aero::strip)));
}

void DivergenceAnalysisWindow::refresh() {
    const FormTexts texts = form_(); // once: the texts of the results and of the CSV heads alike
    show_aerodynamics(texts);
    const auto made = analysis_window_report(texts);
    if (const auto* why = std::get_if<std::string>(&made)) {
        show_no_results(*why);
        return;
    }
    const DivergenceReport& report = std::get<DivergenceReport>(made);
    try {
        texts_ = texts;
        show_analysis(report);
        lift_effectiveness_->show_report(report, texts);
        sensitivities_->show_report(report, texts);
        loads_->show_report(report, texts); // solves the loads at the panel's own speed
        sections_->show_report(report, texts);
        aileron_->show_report(report, texts);
        sweep_->show_report(report, texts);
    } catch (const SolverError& e) {
        show_no_results(fmt::format("The solver cannot take this wing: {}", e.what()));
    }
}

void DivergenceAnalysisWindow::show_no_results(const std::string& why) {
    texts_.reset();
    set_status(status_, qs(why), true);
    for (QLabel* label : {two_term_q_, two_term_v_, sweep_reports_, sweep_caution_, no_divergence_, converged_,
                          two_term_error_, closed_form_}) {
        label->clear(); // the next results say which of them are shown
        label->setAccessibleName(QString());
    }
    rows_.clear();
    fill_table();
    clear_modes();
    copy_->setEnabled(false);
    export_->setEnabled(false);
    speed_page_->show_reason(why);
    lift_effectiveness_->show_no_wing(why);
    sensitivities_->show_no_wing(why);
    loads_->show_no_wing(why);
    sections_->show_no_wing(why);
    aileron_->show_no_wing(why);
    sweep_->show_no_wing(why);
}

void DivergenceAnalysisWindow::show_analysis(const DivergenceReport& report) {
    set_status(status_, kReadyStatus, false);
    speed_page_->show_results();
    copy_->setEnabled(true);
    export_->setEnabled(true);

    // A label with texts is shown with them; one without is hidden.
    const auto show = [](QLabel* label, const std::optional<ShownText>& text) {
        if (text) set_value(label, text->shown, text->spoken);
        else label->setVisible(false);
    };
    const SpeedPageTexts t = speed_page_texts(report);
    // A wing by sections counts its series by the degree on each panel, and its two-term value is
    // not the model of the main window's plots.
    const SeriesWording words = series_wording(report);
    two_term_box_->setTitle(qs(words.two_term_heading));
    converged_box_->setTitle(qs(words.converged_heading));
    table_->horizontalHeaderItem(0)->setText(qs(words.count_heading));
    table_->setAccessibleName(words.by_panels ? "Ritz series on the panels: divergence speed by degree on each panel"
                                              : "Ritz series: divergence speed by number of terms");
    show(two_term_q_, t.two_term_q);
    show(two_term_v_, t.two_term_v);
    show(no_divergence_, t.no_divergence);
    converged_box_->setVisible(t.converged_group);
    show(sweep_reports_, t.sweep_reports);
    // Beside the sweep's report, the reason when it is no divergence speed; the report itself stays
    // as the sweep window gives it.
    show(sweep_caution_, t.sweep_caution);
    show(converged_, t.converged);
    show(two_term_error_, t.two_term_error);
    show(closed_form_, t.closed_form);

    rows_ = series_rows(report.analysis);
    fill_table();
    plot_modes(report.analysis, words);
}

void DivergenceAnalysisWindow::fill_table() {
    table_->setRowCount(int(rows_.size()));
    for (std::size_t r = 0; r < rows_.size(); ++r) {
        const auto cells = series_cells(rows_[r]);
        for (std::size_t c = 0; c < kSeriesColumnCount; ++c) {
            QTableWidgetItem* item = table_->item(int(r), int(c));
            if (!item) {
                item = new QTableWidgetItem;
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
                table_->setItem(int(r), int(c), item);
            }
            const QString text = qs(cells[c]);
            if (item->text() != text) item->setText(text);
        }
    }
}

void DivergenceAnalysisWindow::clear_modes() {
    two_term_mode_->data()->clear();
    converged_mode_->data()->clear();
    for (QCPGraph* graph : {converged_mode_, two_term_mode_}) {
        graph->setVisible(false);
        graph->removeFromLegend();
    }
    canvas_->legend->setVisible(false);
    // The canvas is off screen behind the reason; it is drawn anew with the next results.
}

void DivergenceAnalysisWindow::plot_modes(const DivergenceAnalysis& a, const SeriesWording& words) {
    two_term_mode_->data()->clear();
    converged_mode_->data()->clear();
    if (a.two_term_mode) set_mode(two_term_mode_, *a.two_term_mode);
    if (a.converged_mode) {
        set_mode(converged_mode_, *a.converged_mode);
        converged_mode_->setName(qs("Converged, " + words.count(a.converged->terms)));
    }
    // Only the curves drawn have a line in the legend.
    for (QCPGraph* graph : {converged_mode_, two_term_mode_}) {
        graph->setVisible(!graph->data()->isEmpty());
        if (graph->visible()) graph->addToLegend();
        else graph->removeFromLegend();
    }
    // A wing by panels has its converged mode alone: two functions over the span give a speed, no
    // mode of their own.
    const bool any_mode = a.two_term_mode || a.converged_mode;
    canvas_->legend->setVisible(any_mode);
    if (plot_title_) plot_title_->setText(any_mode ? kModeTitle : "No divergence, no mode shape");
    if (any_mode) {
        canvas_->rescaleAxes(true);
        for (QCPAxis* axis : {canvas_->xAxis, canvas_->yAxis}) {
            const QCPRange r = axis->range();
            axis->setRange(r.lower - 0.05 * r.size(), r.upper + 0.05 * r.size()); // a little air round the curves
        }
    } else {
        canvas_->yAxis->setRange(-0.05, 1.05); // the empty frame of a normalised mode
    }
    canvas_->replot();
}

void DivergenceAnalysisWindow::copy_table() {
    QGuiApplication::clipboard()->setText(qs(series_tsv(rows_)));
}

void DivergenceAnalysisWindow::export_csv() {
    if (texts_) export_with_box(this, std::string(kAnalysisCsvName), series_csv(rows_, *texts_));
}

} // namespace wing

