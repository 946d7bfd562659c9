#include "widgets/plot_style.h"

#include <QEvent>
#include <algorithm>
#include <cmath>
#include <limits>
#include <qcustomplot.h>

#include "core/plot_series.hpp"
#include "core/span_quantity.hpp"

namespace wing {
namespace {

// The fitted range of one axis: around the coordinates that the plot can show among the points, or
// around zero if it can show none.
template <typename Coord>
QCPRange fitted_drawable_range(const QCPGraphDataContainer& data, Coord coord) {
    double lowest = std::numeric_limits<double>::infinity();
    double highest = -lowest;
    for (auto it = data.constBegin(); it != data.constEnd(); ++it) {
        const double c = coord(*it);
        if (!(std::abs(c) < QCPRange::maxRange)) continue; // also NaN
        lowest = std::min(lowest, c);
        highest = std::max(highest, c);
    }
    if (!(lowest <= highest)) lowest = highest = 0;
    return fitted_range(lowest, highest);
}

// Watches one plot for a change of its screen's pixel density (see follow_device_pixel_ratio).
class PixelRatioFollower : public QObject {
public:
    static constexpr const char* kName = "device pixel ratio follower";
    explicit PixelRatioFollower(QCustomPlot* plot) : QObject(plot), plot_(plot) {
        setObjectName(kName);
        plot->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == plot_) {
            switch (event->type()) {
            case QEvent::ScreenChangeInternal: // the window moved to another screen, or its density changed
                follow(QCustomPlot::rpQueuedReplot);
                break;
            case QEvent::Paint:
                // Before the plot copies its buffers to the screen: redraw them at once at the new
                // ratio, so this very paint is sharp (the refresh that the redraw asks for is one
                // more paint, at the right ratio, that changes nothing).
                follow(QCustomPlot::rpQueuedRefresh);
                break;
            default: break;
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    void follow(QCustomPlot::RefreshPriority priority) {
        const double ratio = plot_->devicePixelRatioF();
        // The plot takes a new ratio only if it differs beyond rounding: ask no more of it, or
        // every paint would redraw and ask for another paint.
        if (qFuzzyCompare(ratio, plot_->bufferDevicePixelRatio())) return;
        plot_->setBufferDevicePixelRatio(ratio);
        plot_->replot(priority);
    }
    QCustomPlot* plot_;
};

} // namespace

double points_to_pixels(const QWidget* widget, double points) { return points * widget->logicalDpiY() / 72.0; }

QColor to_qcolor(const Rgba& c) { return QColor::fromRgbF(float(c.r), float(c.g), float(c.b), float(c.a)); }

QCPGraph* add_styled_graph(QCustomPlot* plot, const QString& name, const QColor& colour, Qt::PenStyle style) {
    QCPGraph* graph = plot->addGraph();
    graph->setName(name);
    QPen pen(colour, points_to_pixels(plot, 2.0));
    pen.setStyle(style);
    graph->setPen(pen);
    return graph;
}

void set_graph_points(QCPGraph* graph, const std::vector<double>& x, const std::vector<double>& y, bool x_rising) {
    QVector<QCPGraphData> points;
    points.reserve(qsizetype(x.size()));
    for (std::size_t i = 0; i < x.size(); ++i) points.append(QCPGraphData(x[i], y[i]));
    graph->data()->set(points, x_rising);
}

QCPGraph* draw_span_line(QCPAxisRect* rect, const SpanQuantity& quantity, const QColor& colour, double width_pt) {
    const std::vector<double>& x = quantity.stations;
    const std::vector<double>& y = quantity.values;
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
    rect->axis(QCPAxis::atLeft)->setLabel(QString::fromStdString(quantity.axis_label()));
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

QCPRange fitted_range(double lowest, double highest) {
    const double limit = std::nextafter(QCPRange::maxRange, 0.0); // largest magnitude a range may reach
    double lower, upper;
    if (highest > lowest) {
        const double spare = 0.05 * (highest - lowest);
        lower = lowest - spare;
        upper = highest + spare;
    } else {
        // A flat line (zero twist everywhere) would give an empty range: widen it around the value.
        const double half = lowest == 0 ? 1.0 : 0.05 * std::abs(lowest);
        lower = lowest - half;
        upper = highest + half;
    }
    lower = std::max(lower, -limit);
    upper = std::min(upper, limit);
    if (!(upper - lower > QCPRange::minRange)) {
        // Points closer together than the narrowest range the plot takes: centre that range on them.
        const double centre = lowest / 2 + highest / 2;
        lower = centre - QCPRange::minRange;
        upper = centre + QCPRange::minRange;
    }
    if (!(upper - lower < QCPRange::maxRange)) {
        // The spare room made the range too wide: keep what fits of it. If the points alone span
        // more than the plot can show, centre the widest range it takes between them.
        const double widest = 0.999 * QCPRange::maxRange;
        const double room = widest - (highest - lowest);
        if (room > 0) {
            lower = std::max(lowest - room / 2, -limit);
            upper = std::min(highest + room / 2, limit);
        } else {
            const double centre = lowest / 2 + highest / 2;
            lower = centre - widest / 2;
            upper = centre + widest / 2;
        }
    }
    return QCPRange(lower, upper);
}

void fit_ranges(QCPGraph* graph) {
    if (QCPAxis* axis = graph->keyAxis())
        axis->setRange(fitted_drawable_range(*graph->data(), [](const QCPGraphData& p) { return p.key; }));
    if (QCPAxis* axis = graph->valueAxis())
        axis->setRange(fitted_drawable_range(*graph->data(), [](const QCPGraphData& p) { return p.value; }));
}

void use_point_for_numbers(QCustomPlot* plot) { plot->setLocale(QLocale::c()); }

QCustomPlot* make_plot_canvas(QWidget* parent, const QString& title) {
    auto* canvas = new QCustomPlot(parent);
    use_point_for_numbers(canvas);
    canvas->setObjectName("canvas");
    canvas->resize(int(6 * canvas->logicalDpiX()), int(4 * canvas->logicalDpiY()));
    canvas->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    canvas->setMinimumSize(1, 1);
    follow_device_pixel_ratio(canvas);
    canvas->plotLayout()->insertRow(0);
    canvas->plotLayout()->addElement(0, 0, make_title(canvas, title, 11));
    return canvas;
}

QCPTextElement* make_title(QCustomPlot* plot, const QString& text, double point_size) {
    QFont font = plot->font();
    font.setPointSizeF(point_size);
    return new QCPTextElement(plot, text, font);
}

void follow_device_pixel_ratio(QCustomPlot* plot) {
    // Once per plot. (The follower declares no meta-object of its own, so it is found by name.)
    if (!plot->findChild<QObject*>(PixelRatioFollower::kName, Qt::FindDirectChildrenOnly)) new PixelRatioFollower(plot);
}

namespace {
const QString kMathTheta = QString::fromUtf8("\U0001D703");
const QString kPlainTheta = QString::fromUtf8("θ");
} // namespace

SearchableThetaLabels::SearchableThetaLabels(QCustomPlot* plot) : plot_(plot) {
    for (QCPAxisRect* rect : plot->axisRects())
        for (QCPAxis* axis : rect->axes()) {
            if (!axis->label().contains(kMathTheta)) continue;
            saved_.append({axis, axis->label(), axis->labelFont()});
            QFont italic = axis->labelFont();
            italic.setItalic(true);
            axis->setLabelFont(italic);
            axis->setLabel(QString(axis->label()).replace(kMathTheta, kPlainTheta));
        }
}

SearchableThetaLabels::~SearchableThetaLabels() {
    if (saved_.isEmpty()) return;
    for (const Saved& s : saved_) {
        s.axis->setLabel(s.label);
        s.axis->setLabelFont(s.font);
    }
    // Writing the file laid the plot out with the other labels; lay it out again for the screen.
    plot_->replot(QCustomPlot::rpQueuedReplot);
}

bool save_searchable_pdf(QCustomPlot* plot, const QString& path, const QString& title) {
    SearchableThetaLabels searchable(plot);
    return plot->savePdf(path, 0, 0, QCP::epAllowCosmetic, QStringLiteral("3D Wing Divergence"), title);
}

} // namespace wing
