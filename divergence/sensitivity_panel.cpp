/*
 * Shows how strongly the divergence speed depends on each input, and the wing's margin. The
 * constructor builds everything once inside the results page of a ResultsOrReason: a horizontal
 * bar chart, a column of ranked sentences, and a group box for the margin. show_report stores the
 * report's rows and the form's texts, fills the labels, switches to the results page and redraws.
 * show_no_wing empties the same state, shows the reason instead and redraws. draw always rebuilds
 * the chart from rows_ alone, so the rows must be set before it runs; csv and export_csv write
 * nothing until a wing's texts are stored.
 */
#include "divergence/sensitivity_panel.h"

#include <cmath>

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <qcustomplot.h>

#include "widgets/guarded.h"
#include "widgets/navigation_toolbar.h"
#include "widgets/plot_style.h"

namespace wing {
namespace {

const QColor kTwoTermColour(31, 119, 180);
const QColor kConvergedColour("crimson");

QString qs(const std::string& text) { return QString::fromStdString(text); }

QCPBars* add_bars(QCustomPlot* plot, const QString& name, const QColor& colour) {
    // Horizontal bars: the inputs along the vertical axis, the elasticities along the horizontal one.
    auto* bars = new QCPBars(plot->yAxis, plot->xAxis);
    bars->setName(name);
    bars->setPen(QPen(colour.darker(120)));
    bars->setBrush(colour);
    // The width is in key units. Ranks are one unit apart, so the two bars of a rank fill 0.76 of
    // that unit and leave a gap between ranks.
    bars->setWidth(0.38);
    return bars;
}

} // namespace

SensitivityPanel::SensitivityPanel(QWidget* parent) : PlotPanel(parent) {
    setObjectName("sensitivities");
    setAccessibleName("Sensitivities and margin");

    body_ = new ResultsOrReason(this);
    QWidget* results = body_->results();
    canvas_ = make_plot_canvas(results, "Elasticity of V_D, (p/V_D)·dV_D/dp");
    canvas_->setAccessibleName("Bar chart of the elasticities of the divergence speed");
    canvas_->setMinimumSize(300, 220);
    auto* group = new QCPBarsGroup(canvas_);
    converged_bars_ = add_bars(canvas_, "Converged", kConvergedColour);
    two_term_bars_ = add_bars(canvas_, "Two terms", kTwoTermColour);
    // Within a group the first bar is drawn lowest: two terms below, converged above.
    two_term_bars_->setBarsGroup(group);
    converged_bars_->setBarsGroup(group);
    group->setSpacing(1);
    canvas_->xAxis->setLabel("% change of V_D per % of the input");
    // draw casts the y ticker back to QCPAxisTickerText to label the ranks with input symbols, so
    // this ticker must stay installed.
    canvas_->yAxis->setTicker(QSharedPointer<QCPAxisTickerText>::create());
    canvas_->yAxis->grid()->setVisible(false);
    // The zero line splits inputs that raise V_D from inputs that lower it.
    canvas_->xAxis->grid()->setZeroLinePen(QPen(Qt::black, points_to_pixels(canvas_, 0.8)));
    canvas_->axisRect()->setupFullAxesBox(false);
    canvas_->xAxis->grid()->setVisible(true);
    canvas_->legend->setVisible(true);
    // The smallest elasticities are at the bottom, short bars: a corner there is the freest.
    canvas_->axisRect()->insetLayout()->setInsetAlignment(0, Qt::AlignBottom | Qt::AlignLeft);

    toolbar_ = new NavigationToolbar(canvas_, results, ReadoutAxes{"elasticity", "", "rank", ""});

    auto* chart = new QVBoxLayout;
    chart->setSpacing(0);
    chart->addWidget(canvas_, 1);
    chart->addWidget(toolbar_);

    auto* side = new QWidget(results);
    side->setFixedWidth(330);
    auto* list = new QVBoxLayout(side);
    list->setContentsMargins(0, 0, 0, 0);
    list->setSpacing(2);
    auto* heading = new QLabel("By rank, converged series:", side);
    list->addWidget(heading);
    // There is one label for every possible row, so show_report only shows or hides labels and
    // never creates them.
    for (std::size_t i = 0; i < kSensitivityCount; ++i) {
        sentences_[i] = make_panel_label(side, "sensitivity_sentence");
        list->addWidget(sentences_[i]);
    }
    none_ = make_panel_label(side, "no_sensitivities");
    none_->setWordWrap(true);
    list->addWidget(none_);
    list->addSpacing(8);
    without_effect_ = make_panel_label(side, "without_effect");
    without_effect_->setWordWrap(true);
    // The text is set once here, and neither show_report nor show_no_wing changes it.
    without_effect_->setText(kWithoutEffectText);
    list->addWidget(without_effect_);
    list->addStretch(1);
    export_ = new QPushButton("Export CSV", side);
    export_->setObjectName("export_sensitivities");
    export_->setAccessibleName("Export the sensitivities as CSV");
    connect(export_, &QPushButton::clicked, this, guarded("Export CSV", [this] { export_csv(); }));
    list->addWidget(export_, 0, Qt::AlignLeft);

    margin_box_ = new QGroupBox(kMarginTitle, results);
    margin_ = make_panel_label(margin_box_, "margin");
    margin_->setWordWrap(true);
    required_row_ = new QWidget(margin_box_);
    auto* required_row = new QHBoxLayout(required_row_);
    required_row->setContentsMargins(0, 0, 0, 0);
    required_row->setSpacing(16);
    required_row->addWidget(new QLabel("V_D at 1.15 × V_max needs", required_row_));
    // These names follow the order of required_ (t, k, G), and the array has as many entries as
    // required_.
    const char* names[] = {"t_required", "k_required", "G_required"};
    for (std::size_t i = 0; i < required_.size(); ++i) {
        required_[i] = make_panel_label(required_row_, names[i]);
        required_row->addWidget(required_[i]);
    }
    required_EI_GJ_ = make_panel_label(required_row_, "EI_GJ_required");
    // It stays hidden until show_margin receives an EI/GJ value to show.
    required_EI_GJ_->setVisible(false);
    required_row->addWidget(required_EI_GJ_);
    required_row->addStretch(1);
    auto* margin_layout = new QVBoxLayout(margin_box_);
    margin_layout->addWidget(margin_);
    margin_layout->addWidget(required_row_);

    auto* top = new QHBoxLayout;
    top->setSpacing(10);
    top->addLayout(chart, 1);
    top->addWidget(side, 0);
    auto* layout = new QVBoxLayout(results);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    layout->addLayout(top, 1);
    layout->addWidget(margin_box_);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(body_);
    export_->setEnabled(false); // until a wing is shown
}

void SensitivityPanel::show_report(const DivergenceReport& report, const WingTexts& texts) {
    // rows_ must be replaced before draw, which reads nothing else. texts_ is kept for the CSV
    // head.
    rows_ = report_sensitivity_rows(report);
    texts_ = texts;

    for (std::size_t r = 0; r < kSensitivityCount; ++r) {
        QLabel* sentence = sentences_[r];
        // Labels past the last row are hidden, so a ranking with fewer rows never shows sentences
        // left from an earlier wing.
        if (r < rows_.size()) {
            const std::string text = sensitivity_sentence(report, rows_[r].key, rows_[r].converged);
            show_value(sentence, text, text);
            sentence->setVisible(true);
        } else {
            sentence->setVisible(false);
        }
    }
    // This label appears only when the report gives a reason for having no sensitivities.
    if (const auto none = no_sensitivities_text(report)) {
        show_value(none_, *none, *none);
        none_->setVisible(true);
    } else {
        none_->setVisible(false);
    }
    show_margin(report);
    export_->setEnabled(true);
    body_->show_results();
    draw();
}

void SensitivityPanel::show_no_wing(const std::string& why) {
    // Resetting texts_ makes csv() empty and turns export_csv into a no-op. Clearing rows_ makes
    // draw empty both bar sets and hide the legend.
    texts_.reset();
    rows_.clear();
    for (QLabel* sentence : sentences_) {
        show_value(sentence, "", "");
        sentence->setVisible(false);
    }
    none_->setVisible(false);
    show_value(margin_, "", "");
    for (QLabel* required : required_) show_value(required, "", "");
    show_value(required_EI_GJ_, "", "");
    required_EI_GJ_->setVisible(false);
    required_row_->setVisible(false);
    export_->setEnabled(false);
    body_->show_reason(why);
    draw();
}

std::vector<std::size_t> SensitivityPanel::ranking() const {
    std::vector<std::size_t> order;
    order.reserve(rows_.size());
    for (const SensitivityRow& row : rows_) order.push_back(row.input);
    return order;
}

// When the report has no required values, the t, k and G labels keep their old text, but their row
// is hidden.
void SensitivityPanel::show_margin(const DivergenceReport& report) {
    const MarginTexts texts = margin_texts(report);
    show_value(margin_, texts.margin);
    if (texts.required)
        for (std::size_t i = 0; i < required_.size(); ++i) show_value(required_[i], (*texts.required)[i]);
    // An empty ShownText clears the label when there is no EI/GJ value.
    show_value(required_EI_GJ_, texts.required_EI_GJ.value_or(ShownText{}));
    required_EI_GJ_->setVisible(texts.required_EI_GJ.has_value());
    required_row_->setVisible(texts.required.has_value());
}

void SensitivityPanel::draw() {
    QVector<double> keys, two_keys, two, conv;
    QVector<QString> names;
    const int count = int(rows_.size());
    for (int r = 0; r < count; ++r) {
        const SensitivityRow& row = rows_[std::size_t(r)];
        // The key counts down from the top. With 3 rows, ranks 0, 1 and 2 get keys 3, 2 and 1.
        keys << double(count - r); // the largest at the top
        if (!std::isnan(row.two_term)) { // a wing by sections has no two-term sensitivities
            // Two-term bars keep their own keys, so a missing two-term value leaves a gap instead
            // of shifting later bars onto the wrong rank.
            two_keys << double(count - r);
            two << row.two_term;
        }
        conv << row.converged;
        names << qs(input_symbol(row.key));
    }
    two_term_bars_->setData(two_keys, two, true);
    converged_bars_->setData(keys, conv, true);
    auto ticker = canvas_->yAxis->ticker().staticCast<QCPAxisTickerText>();
    ticker->setTicks(keys, names);
    // The legend is hidden when there are no rows, and the axis ranges then keep their previous
    // values.
    canvas_->legend->setVisible(count > 0);
    if (count > 0) {
        // Both bounds start at 0, so the range always includes zero. For elasticities from −0.2 to
        // 0.5, the 8 % margin is 0.056, giving −0.256 to 0.556.
        double low = 0, high = 0;
        for (const auto* values : {&two, &conv})
            for (double e : *values) {
                low = std::min(low, e);
                high = std::max(high, e);
            }
        const double air = 0.08 * (high - low);
        canvas_->xAxis->setRange(low - air, high + air);
        // A half-unit pad around keys 1 to count keeps the outer bars whole.
        canvas_->yAxis->setRange(0.4, count + 0.6);
    }
    toolbar_->restart_history();
    replot_when_seen(canvas_);
}

// Without a wing shown there is no CSV.
std::string SensitivityPanel::csv() const { return texts_ ? sensitivities_csv(rows_, *texts_) : std::string(); }

void SensitivityPanel::export_csv() {
    if (texts_) export_with_box(this, std::string(kSensitivityCsvName), csv());
}

} // namespace wing
