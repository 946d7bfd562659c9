/*
 * Shows a wing given by sections or on an elastic root. It draws four stacked plots of GJ, l, e
 * and ag along the span, a text summary of the span, the root fixing and the divergence speeds,
 * and offers a CSV export. The constructor replaces the canvas's default layout with one axis rect
 * per entry of kDistributions. show_report then fills each rect from the report's SectionsReport
 * through the member pointer in that entry. shown_ and texts_ are set and cleared together, so csv
 * can read *texts_ whenever shown_ holds a report.
 */
#include "divergence/sections_panel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <filesystem>
#include <fmt/format.h>
#include <qcustomplot.h>

#include "core/text_format.hpp"
#include "widgets/guarded.h"
#include "widgets/navigation_toolbar.h"
#include "widgets/plot_style.h"

namespace wing {
namespace {

// Pairs an axis label with a pointer to one of SectionsReport's vectors, so a single loop fills
// every plot. The array's order is the plots' order from top to bottom, and rects_ and graphs_
// follow it index for index.
struct Distribution {
    const char* label;
    std::vector<double> SectionsReport::*values;
};
const std::array<Distribution, 4> kDistributions{{
    {"GJ [N·m²]", &SectionsReport::GJ},
    {"l [m]", &SectionsReport::l},
    {"e [-]", &SectionsReport::e},
    {"ag [1/rad]", &SectionsReport::ag},
}};

// Builds the summary line by line: the source, the span and the root come first. Then comes either
// the reason there is no divergence, which ends the text, or the divergence speeds and the
// sensitivities, the last line having no trailing newline.
std::string summary_text(const SectionsReport& r) {
    std::string t;
    auto out = std::back_inserter(t);
    // An empty source means the wing comes from the form; otherwise only the file's name is shown,
    // without its directory.
    fmt::format_to(out, "{}\n", r.source.empty() ? std::string("The form's tapered wing on an elastic root")
                                                   : fmt::format("Sections from {}", std::filesystem::path(r.source).filename().string()));
    if (r.form_b2) fmt::format_to(out, "The table's span {} m replaces the form's b2 = {} m\n", fixed_text(r.span, 0, 4), fixed_text(*r.form_b2, 0, 4));
    else fmt::format_to(out, "Span {} m\n", fixed_text(r.span, 0, 4));
    // An infinite spring stands for a clamped root.
    if (r.root_spring < std::numeric_limits<double>::infinity()) fmt::format_to(out, "Root spring k_root = {:g} N·m/rad\n", r.root_spring);
    else fmt::format_to(out, "Clamped root\n");
    const sections::SpanAnalysis& a = r.analysis;
    if (a.none) {
        fmt::format_to(out, "No divergence: {}\n", a.none->reason);
        return t;
    }
    // Without a converged result, the last entry of the series is quoted, so the series must not
    // be empty here.
    if (a.converged)
        fmt::format_to(out, "Converged V_D = {} m/s (degree {} on each panel, {} unknowns)\n", fixed_text(a.converged->V_D, 0, 3),
                       a.converged->degree, a.converged->unknowns);
    else
        fmt::format_to(out, "V_D = {} m/s, not settled by degree {}\n", fixed_text(a.series.back().V_D, 0, 3), a.series.back().degree);
    if (a.two_term_V_D) fmt::format_to(out, "Two-term V_D = {} m/s\n", fixed_text(*a.two_term_V_D, 0, 3));
    if (r.clamped_V_D) fmt::format_to(out, "Clamped root V_D = {} m/s\n", fixed_text(*r.clamped_V_D, 0, 3));
    if (const auto& s = a.sensitivities)
        fmt::format_to(out, "Elasticity of V_D to a scale on GJ {}, l {}, e {}, ag {}, root spring {}", fixed_text(s->GJ, 0, 4),
                       fixed_text(s->l, 0, 4), fixed_text(s->e, 0, 4), fixed_text(s->ag, 0, 4), fixed_text(s->root_spring, 0, 4));
    return t;
}

} // namespace

SectionsPanel::SectionsPanel(QWidget* parent) : PlotPanel(parent) {
    setObjectName("sections");
    setAccessibleName("Sections and elastic root");
    body_ = new ResultsOrReason(this);
    QWidget* results = body_->results();
    canvas_ = make_plot_canvas(results, "Distributions along the span");
    canvas_->setAccessibleName("Plot of the section distributions along the span");
    canvas_->setMinimumSize(300, 300);
    // Removes the default axis rect, so the four made below are the only ones, one per row.
    canvas_->plotLayout()->clear();
    // The four plots share the span axis: their plotting areas line up whatever the width of each
    // one's tick labels (GJ's six digits against e's decimals), and only the lowest one numbers y.
    auto* columns = new QCPMarginGroup(canvas_);
    for (std::size_t i = 0; i < rects_.size(); ++i) {
        auto* rect = new QCPAxisRect(canvas_);
        canvas_->plotLayout()->addElement(int(i), 0, rect);
        rect->setMarginGroup(QCP::msLeft | QCP::msRight, columns);
        const bool lowest = i + 1 == rects_.size();
        rect->axis(QCPAxis::atLeft)->setLabel(QString::fromUtf8(kDistributions[i].label));
        // A plot a quarter of the page high has room for three values' labels, not six.
        rect->axis(QCPAxis::atLeft)->ticker()->setTickCount(3);
        rect->axis(QCPAxis::atBottom)->setLabel(lowest ? kStationLabel : QString());
        rect->axis(QCPAxis::atBottom)->setTickLabels(lowest);
        show_grid(rect);
        graphs_[i] = canvas_->addGraph(rect->axis(QCPAxis::atBottom), rect->axis(QCPAxis::atLeft));
        graphs_[i]->setPen(QPen(QColor("crimson"), points_to_pixels(canvas_, 1.5)));
        rects_[i] = rect;
    }
    toolbar_ = new NavigationToolbar(canvas_, results, ReadoutAxes{"y", "m", "value", ""});

    summary_ = make_panel_label(results, "sections_summary");
    summary_->setWordWrap(true);
    export_ = make_export_button(results, "export_sections", "Export the section distributions as CSV",
                                 [this] { export_csv(); });

    auto* numbers = new QVBoxLayout;
    numbers->addWidget(summary_);
    lay_out_plot_page(this, body_, nullptr, canvas_, numbers, export_, toolbar_);
}

void SectionsPanel::show_report(const DivergenceReport& report, const WingTexts& texts) {
    // Without sections the page shows a reason and returns before touching the plots or the
    // summary. An empty refusal gets the message that the other pages cover this wing.
    if (!report.sections) {
        shown_.reset();
        texts_.reset();
        export_->setEnabled(false);
        body_->show_reason(report.sections_refusal.empty()
                               ? "the wing has no table of sections and a clamped root: the other pages say it all"
                               : "the solver cannot take the wing by sections: " + report.sections_refusal);
        return;
    }
    shown_ = report.sections;
    texts_ = texts;
    const std::string text = summary_text(*shown_);
    show_value(summary_, text, text);
    for (std::size_t i = 0; i < graphs_.size(); ++i) {
        const std::vector<double>& v = (*shown_).*kDistributions[i].values;
        // Points in span order; a step repeats its y, which the plot draws as a vertical rise.
        graphs_[i]->data()->clear();
        // Each point pairs y[k] with the value at index k, so every distribution needs one value
        // per station of y.
        for (std::size_t k = 0; k < v.size(); ++k) graphs_[i]->addData(shown_->y[k], v[k]);
        rects_[i]->axis(QCPAxis::atBottom)->setRange(0, shown_->span);
        const auto [lo, hi] = std::minmax_element(v.begin(), v.end());
        // The value axis always reaches down to zero, so a distribution's variation reads against
        // its size. The span axis runs from 0 to the span.
        rects_[i]->axis(QCPAxis::atLeft)->setRange(fitted_range(std::min(0.0, *lo), *hi));
    }
    canvas_->plotLayout()->setRowSpacing(2);
    export_->setEnabled(true);
    body_->show_results();
    toolbar_->restart_history();
    replot_when_seen(canvas_);
}

void SectionsPanel::show_no_wing(const std::string& why) {
    shown_.reset();
    texts_.reset();
    export_->setEnabled(false);
    body_->show_reason(why);
}

std::string SectionsPanel::csv() const { return shown_ ? sections_csv(*shown_, *texts_) : std::string(); }

void SectionsPanel::export_csv() {
    // Nothing is exported without a report, matching the disabled button.
    if (shown_) export_with_box(this, kSectionsCsvName, csv());
}

} // namespace wing
