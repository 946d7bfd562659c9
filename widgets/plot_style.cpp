#include "widgets/plot_style.h"

#include <cmath>
#include <qcustomplot.h>

#include "core/plot_series.hpp"

namespace wing {

double points_to_pixels(const QWidget* widget, double points) { return points * widget->logicalDpiY() / 72.0; }

QColor to_qcolor(const Rgba& c) { return QColor::fromRgbF(float(c.r), float(c.g), float(c.b), float(c.a)); }

QCPGraph* draw_twist_line(QCPAxisRect* rect, std::span<const double> x, std::span<const double> y,
                          const QColor& colour, double width_pt) {
    QCustomPlot* plot = rect->parentPlot();
    QCPGraph* graph = plot->addGraph(rect->axis(QCPAxis::atBottom), rect->axis(QCPAxis::atLeft));
    QVector<QCPGraphData> points;
    points.reserve(qsizetype(x.size()));
    for (std::size_t i = 0; i < x.size() && i < y.size(); ++i) points.append(QCPGraphData(x[i], y[i]));
    // Stations run root to tip; for a negative semi-span they decrease, so let the container sort.
    graph->data()->set(points, false);
    graph->setPen(QPen(colour, points_to_pixels(plot, width_pt)));
    graph->setLineStyle(QCPGraph::lsLine);
    rect->setupFullAxesBox(true); // a closed frame around the data, labels on the left and bottom only
    rect->axis(QCPAxis::atBottom)->setLabel(kStationLabel);
    rect->axis(QCPAxis::atLeft)->setLabel(kThetaLabel);
    show_grid(rect);
    fit_ranges(graph);
    return graph;
}

void show_grid(QCPAxisRect* rect) {
    for (QCPAxis* axis : {rect->axis(QCPAxis::atBottom), rect->axis(QCPAxis::atLeft)}) {
        axis->grid()->setVisible(true);
        axis->grid()->setPen(QPen(QColor(176, 176, 176), 0.8, Qt::SolidLine));
    }
}

void fit_ranges(QCPGraph* graph) {
    graph->rescaleAxes();
    for (QCPAxis* axis : {graph->keyAxis(), graph->valueAxis()}) {
        const QCPRange r = axis->range();
        if (r.size() == 0) {
            // A flat line (zero twist everywhere) would give an empty range: widen it around the value.
            const double half = r.center() == 0 ? 1.0 : std::abs(r.center()) * 0.05;
            axis->setRange(r.center() - half, r.center() + half);
        } else {
            axis->setRange(r.lower - 0.05 * r.size(), r.upper + 0.05 * r.size()); // a little air round the data
        }
    }
}

void use_point_for_numbers(QCustomPlot* plot) { plot->setLocale(QLocale::c()); }

QCustomPlot* make_plot_canvas(QWidget* parent, const QString& title) {
    auto* canvas = new QCustomPlot(parent);
    use_point_for_numbers(canvas);
    canvas->setObjectName("canvas");
    canvas->resize(int(6 * canvas->logicalDpiX()), int(4 * canvas->logicalDpiY()));
    canvas->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    canvas->setMinimumSize(1, 1);
    canvas->plotLayout()->insertRow(0);
    canvas->plotLayout()->addElement(0, 0, make_title(canvas, title, 11));
    return canvas;
}

QCPTextElement* make_title(QCustomPlot* plot, const QString& text, double point_size) {
    QFont font = plot->font();
    font.setPointSizeF(point_size);
    return new QCPTextElement(plot, text, font);
}

} // namespace wing
