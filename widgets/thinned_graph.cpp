#include "widgets/thinned_graph.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace wing {
namespace {

// Pixel of a coordinate on a linear axis, as the axis itself maps it: measured from the end of the
// visible range, not from zero. A tip twist of -9.4e8 on a span of a few degrees lies ~1e11 pixels
// from zero's pixel; an origin-plus-slope form would add and cancel such numbers and lose every
// digit of the pixel.
struct LinearPixels {
    double lower, at_lower, per_unit;
    explicit LinearPixels(const QCPAxis* axis)
        : lower(axis->range().lower), at_lower(axis->coordToPixel(lower)),
          per_unit((axis->coordToPixel(axis->range().upper) - at_lower) / axis->range().size()) {}
    double operator()(double coord) const { return at_lower + (coord - lower) * per_unit; }
};

// The lowest and highest coordinate that the plot can show among the points; false if none can.
template <typename Coord>
bool drawable_span(const QCPGraphDataContainer& data, Coord coord, double& lowest, double& highest) {
    lowest = std::numeric_limits<double>::infinity();
    highest = -lowest;
    for (auto it = data.constBegin(); it != data.constEnd(); ++it) {
        const double c = coord(*it);
        if (!(std::abs(c) < QCPRange::maxRange)) continue; // also NaN
        lowest = std::min(lowest, c);
        highest = std::max(highest, c);
    }
    return lowest <= highest;
}

} // namespace

QCPRange fitted_range(double lowest, double highest) {
    const double limit = std::nextafter(QCPRange::maxRange, 0.0); // largest magnitude a range may reach
    double lower, upper;
    if (highest > lowest) {
        const double spare = 0.05 * (highest - lowest);
        lower = lowest - spare;
        upper = highest + spare;
    } else {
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

void ThinnedGraph::fit_axes() {
    double lowest = 0, highest = 0;
    if (QCPAxis* axis = keyAxis()) {
        if (!drawable_span(*data(), [](const QCPGraphData& p) { return p.key; }, lowest, highest)) lowest = highest = 0;
        axis->setRange(fitted_range(lowest, highest));
    }
    if (QCPAxis* axis = valueAxis()) {
        if (!drawable_span(*data(), [](const QCPGraphData& p) { return p.value; }, lowest, highest)) lowest = highest = 0;
        axis->setRange(fitted_range(lowest, highest));
    }
}

void ThinnedGraph::getOptimizedScatterData(QVector<QCPGraphData>* out, QCPGraphDataContainer::const_iterator begin,
                                           QCPGraphDataContainer::const_iterator end) const {
    QCPAxis* key_axis = keyAxis();
    QCPAxis* value_axis = valueAxis();
    if (!key_axis || !value_axis || key_axis->scaleType() != QCPAxis::stLinear ||
        value_axis->scaleType() != QCPAxis::stLinear || key_axis->orientation() != Qt::Horizontal) {
        QCPGraph::getOptimizedScatterData(out, begin, end);
        return;
    }
    out->clear();
    // Markers centred a little outside the plotting area still show in part.
    const int margin = int(std::ceil(scatterStyle().size())) + 1;
    const QRect area = key_axis->axisRect()->rect().adjusted(-margin, -margin, margin, margin);
    const int width = area.width() + 1;
    const int height = area.height() + 1;
    if (width <= 0 || height <= 0) return; // not laid out yet: nothing is on screen
    std::vector<unsigned char> taken(std::size_t(width) * std::size_t(height), 0);
    const LinearPixels x_of(key_axis), y_of(value_axis);
    for (auto it = begin; it != end; ++it) {
        const double px = x_of(it->key) - area.left();
        const double py = y_of(it->value) - area.top();
        if (!(px >= 0 && py >= 0 && px < width && py < height)) continue; // also drops NaN
        unsigned char& cell = taken[std::size_t(py) * std::size_t(width) + std::size_t(px)];
        if (!cell) {
            cell = 1;
            out->append(*it);
        }
    }
}

} // namespace wing
