#include "widgets/thinned_graph.h"

#include <algorithm>
#include <cmath>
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

} // namespace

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
