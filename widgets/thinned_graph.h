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

    // Fits both axes to every point that the plot can show, with 5 % to spare on each side; a
    // range of zero width is widened around its value (by 5 % of it, or by 1 around zero).
    //
    // The plot refuses any range reaching QCPRange::maxRange (1e250) in magnitude or width, or
    // narrower than QCPRange::minRange, and keeps its old range instead. Its own rescaling fails
    // as a whole when one value lies beyond the limit, or when a single point's range rounds to
    // zero width (a twist of -9.4e201 ± 2.5); here such values are left out, and the spare room is
    // cut to what the limits allow, so every finite value of smaller magnitude is inside. Only
    // values of both signs near the limit, spanning more than it, cannot all be shown: the range
    // is then centred between the extremes.
    void fit_axes();

protected:
    void getOptimizedScatterData(QVector<QCPGraphData>* scatterData, QCPGraphDataContainer::const_iterator begin,
                                 QCPGraphDataContainer::const_iterator end) const override;
};

// The range that fit_axes gives an axis whose points span lowest…highest (finite, lowest ≤ highest,
// both of magnitude below QCPRange::maxRange); always a range the plot accepts.
QCPRange fitted_range(double lowest, double highest);

} // namespace wing
