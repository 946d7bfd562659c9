#pragma once
// A graph whose markers are thinned to one per screen pixel before drawing.
//
// Adaptive sampling already reduces a line of a million points to what the screen can show, and it
// thins markers on varied data; but on a flat run of values (a sweep whose every tip twist is zero)
// it keeps every marker, and drawing a million circles takes seconds. Markers that fall on the same
// pixel are indistinguishable, so keeping the first of each pixel draws the same picture.

#include <qcustomplot.h>

namespace wing {

class ThinnedGraph : public QCPGraph {
public:
    using QCPGraph::QCPGraph;

protected:
    void getOptimizedScatterData(QVector<QCPGraphData>* scatterData, QCPGraphDataContainer::const_iterator begin,
                                 QCPGraphDataContainer::const_iterator end) const override;
};

} // namespace wing
