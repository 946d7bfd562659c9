#include "divergence/analysis_panel.h"

#include <QLabel>
#include <qcustomplot.h>

#include "core/csv_export.hpp"
#include "widgets/export_report.h"

namespace wing {

std::optional<double> reference_V_D(const DivergenceAnalysis& a) {
    if (a.converged) return a.converged->V_D;
    if (!a.series.empty())
        if (const auto* last = std::get_if<RitzDivergence>(&a.series.back())) return last->V_D;
    return std::nullopt;
}

std::optional<double> lowest_V_D(const DivergenceAnalysis& a) {
    const auto* two = std::get_if<TwoTermDivergence>(&a.two_term);
    if (!two) return std::nullopt;
    double lowest = two->V_D;
    for (const RitzResult& r : a.series)
        if (const auto* d = std::get_if<RitzDivergence>(&r)) lowest = std::min(lowest, d->V_D);
    return lowest;
}

void PlotPanel::replot_when_seen(QCustomPlot* plot) {
    if (plot->isVisible()) {
        pending_ = nullptr;
        plot->replot();
    } else {
        pending_ = plot;
    }
}

void PlotPanel::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (QCustomPlot* plot = pending_) {
        pending_ = nullptr;
        plot->replot();
    }
}

QLabel* make_panel_label(QWidget* parent, const char* object_name) {
    auto* label = new QLabel(parent);
    label->setObjectName(object_name);
    label->setTextFormat(Qt::PlainText);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

void show_value(QLabel* label, const std::string& shown, const std::string& spoken) {
    const QString text = QString::fromStdString(shown), name = QString::fromStdString(spoken);
    if (label->text() != text) label->setText(text);
    if (label->accessibleName() != name) label->setAccessibleName(name);
}

void export_with_box(QWidget* from, const std::string& name, const std::string& content) {
    // Relative: the current working directory.
    export_and_report(from, name, [&] { write_text_file(name, content); });
}

} // namespace wing
