#include "widgets/thinned_graph.h"

#include <cmath>
#include <vector>

namespace wing {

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
    // Both axes are linear: pixel = origin + coordinate · slope.
    const double kx0 = key_axis->coordToPixel(0.0), kx = key_axis->coordToPixel(1.0) - kx0;
    const double vy0 = value_axis->coordToPixel(0.0), vy = value_axis->coordToPixel(1.0) - vy0;
    for (auto it = begin; it != end; ++it) {
        const double px = kx0 + it->key * kx - area.left();
        const double py = vy0 + it->value * vy - area.top();
        if (!(px >= 0 && py >= 0 && px < width && py < height)) continue; // also drops NaN
        unsigned char& cell = taken[std::size_t(py) * std::size_t(width) + std::size_t(px)];
        if (!cell) {
            cell = 1;
            out->append(*it);
        }
    }
}

} // namespace wing
