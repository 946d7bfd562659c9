/*
 * Tests ThinnedGraph in three ways: markers of values far from zero land at their own pixels,
 * fitted_range returns ranges the plot accepts, and dense data is thinned to about one marker per
 * pixel column. ThinnedProbe exposes the points the graph would draw as markers, and MarkerPlot
 * gives it a fixed-size plot of red discs to look for in a rendered image. main creates the
 * WingApplication before any test widget exists.
 */
#include <QtTest>
#include <cmath>
#include <qcustomplot.h>

#include "app/wing_application.h"
#include "widgets/plot_style.h"
#include "widgets/thinned_graph.h"

using namespace wing;

namespace {

// Reaches getOptimizedScatterData from a subclass and runs it over the graph's whole data, giving
// the points that would get a marker.
struct ThinnedProbe : ThinnedGraph {
    using ThinnedGraph::ThinnedGraph;
    QVector<QCPGraphData> markers() const {
        QVector<QCPGraphData> out;
        getOptimizedScatterData(&out, data()->constBegin(), data()->constEnd());
        return out;
    }
};

// A 600 x 400 plot holding one graph of filled red discs and no line, laid out.
struct MarkerPlot {
    QCustomPlot plot;
    // The plot owns the graph, as QCustomPlot owns its plottables, so the graph is deleted
    // together with the plot.
    ThinnedProbe* graph = new ThinnedProbe(plot.xAxis, plot.yAxis);
    MarkerPlot() {
        plot.resize(600, 400);
        graph->setLineStyle(QCPGraph::lsNone);
        graph->setScatterStyle(QCPScatterStyle(QCPScatterStyle::ssDisc, Qt::red, Qt::red, 9));
        graph->setAdaptiveSampling(true);
    }
};

using Points = QVector<QCPGraphData>;

} // namespace

class ThinnedGraphTest : public QObject {
    Q_OBJECT
private slots:
    // Points far from zero against a small visible span keep their markers, each drawn at its
    // place: the pixel must come from the distance to the visible range, not from zero.
    void markersFarFromZeroStayInPlace_data() {
        QTest::addColumn<Points>("points");
        QTest::addColumn<QCPRange>("keys");
        QTest::addColumn<QCPRange>("values");
        QTest::addColumn<bool>("reversed");
        // For b, the lower end is b * 1.05, because b is negative: -9.87e201 lies below -8.93e201.
        const double a = -9.4e8, b = -9.4e201;
        QTest::newRow("tip twist -9.4e8 on a span of 5.5")
            << Points{{1, a}} << QCPRange(0.5, 1.5) << QCPRange(a - 2.75, a + 2.75) << false;
        QTest::newRow("tip twist -9.4e201 on a 10 % span")
            << Points{{1, b}} << QCPRange(0.5, 1.5) << QCPRange(b * 1.05, b * 0.95) << false;
        const double c = 3.3e13;
        // The value range is 3 wide and holds c and c + 0.5, so the two markers sit about 400 / 3
        // pixels apart.
        QTest::newRow("two twists 3.3e13 and a half apart")
            << Points{{1, c}, {2, c + 0.5}} << QCPRange(0, 3) << QCPRange(c - 1.3, c + 1.7) << false;
        // The two keys differ by 1e188, well inside a key span of 3e188, so both markers fall
        // inside the axis rect.
        QTest::newRow("speeds near 1e200")
            << Points{{1e200, 1}, {1e200 * (1 + 1e-12), 2}} << QCPRange(1e200 * (1 - 1e-12), 1e200 * (1 + 2e-12))
            << QCPRange(0, 3) << false;
        // The same points as the row above, with both axes reversed: each pixel must follow the
        // flipped mapping.
        QTest::newRow("reversed axes")
            << Points{{1, c}, {2, c + 0.5}} << QCPRange(0, 3) << QCPRange(c - 1.3, c + 1.7) << true;
    }

    void markersFarFromZeroStayInPlace() {
        QFETCH(Points, points);
        QFETCH(QCPRange, keys);
        QFETCH(QCPRange, values);
        QFETCH(bool, reversed);
        MarkerPlot p;
        p.graph->data()->set(points, true);
        p.plot.xAxis->setRange(keys);
        p.plot.yAxis->setRange(values);
        // setRange keeps the old range without a word when it refuses a range, so this proves the
        // row really tests that range.
        QCOMPARE(p.plot.xAxis->range(), keys); // the ranges are valid for the plot: nothing refused
        QCOMPARE(p.plot.yAxis->range(), values);
        p.plot.xAxis->setRangeReversed(reversed);
        p.plot.yAxis->setRangeReversed(reversed);
        p.plot.replot();

        // No point may be thinned away here.
        QCOMPARE(p.graph->markers().size(), points.size());
        const QImage image = p.plot.toPixmap().toImage();
        const QRect area = p.plot.axisRect()->rect();
        for (const QCPGraphData& point : points) {
            // The rounded centre of the 9-pixel disc must be red in the rendered image.
            const QPoint at(int(std::lround(p.plot.xAxis->coordToPixel(point.key))),
                            int(std::lround(p.plot.yAxis->coordToPixel(point.value))));
            QVERIFY2(area.contains(at), qPrintable(QString("(%1, %2)").arg(at.x()).arg(at.y())));
            QCOMPARE(image.pixelColor(at), QColor(Qt::red));
        }
    }

    // The fitted range is always one the plot accepts (it silently keeps its old range otherwise),
    // and holds both ends whenever the plot's limits allow it.
    void fittedRangeIsAcceptedAndHoldsThePoints_data() {
        QTest::addColumn<double>("lowest");
        QTest::addColumn<double>("highest");
        QTest::addColumn<bool>("holds_both");
        const double max = QCPRange::maxRange;
        QTest::newRow("plain") << -0.25 << 0.5 << true;
        QTest::newRow("zero width at zero") << 0.0 << 0.0 << true;
        QTest::newRow("zero width far from zero") << -9.4e201 << -9.4e201 << true;
        QTest::newRow("zero width at the limit") << std::nextafter(max, 0.0) << std::nextafter(max, 0.0) << true;
        QTest::newRow("narrower than the plot's narrowest") << 1e-300 << 2e-300 << true;
        // The width 9.8e249 fits below QCPRange::maxRange (1e250), but any margin added around the
        // points could go past it.
        QTest::newRow("spare room would pass the limit") << -4.9e249 << 4.9e249 << true;
        // The width 1.8e250 exceeds maxRange, so no accepted range holds both ends.
        QTest::newRow("both signs spanning more than the limit") << -9e249 << 9e249 << false;
    }

    void fittedRangeIsAcceptedAndHoldsThePoints() {
        QFETCH(double, lowest);
        QFETCH(double, highest);
        QFETCH(bool, holds_both);
        const QCPRange r = fitted_range(lowest, highest);
        const QString text = QString("%1 … %2").arg(r.lower).arg(r.upper);
        QVERIFY2(QCPRange::validRange(r), qPrintable(text));
        QCOMPARE(r.contains(lowest) && r.contains(highest), holds_both);
        // The midpoint is taken as two halves so that the sum of two huge values cannot overflow.
        if (!holds_both) QVERIFY2(r.contains(lowest / 2 + highest / 2), qPrintable(text));
        QCustomPlot plot;
        plot.yAxis->setRange(r);
        // Exact ends are compared because a refused range would leave the axis at its default.
        QCOMPARE(plot.yAxis->range().lower, r.lower);
        QCOMPARE(plot.yAxis->range().upper, r.upper);
    }

    void markersAreThinnedToOnePerPixel() {
        QCustomPlot plot;
        plot.resize(600, 400);
        auto* graph = new ThinnedProbe(plot.xAxis, plot.yAxis);
        graph->setScatterStyle(QCPScatterStyle(QCPScatterStyle::ssCircle, 5));
        QVector<QCPGraphData> flat;
        // A million points spread over about 600 columns comes to roughly 1700 points per pixel
        // column.
        for (int i = 1; i <= 1'000'000; ++i) flat.append(QCPGraphData(i, 0.0));
        graph->data()->set(flat, true);
        plot.xAxis->setRange(0, 1'000'001);
        plot.yAxis->setRange(-1, 1);
        plot.replot();
        const auto kept = graph->markers();
        // The upper bound allows one marker per axis-rect column, plus 14.
        const int columns = plot.axisRect()->rect().width() + 2 * 7;
        QVERIFY2(kept.size() > 100 && kept.size() <= columns, qPrintable(QString::number(kept.size())));
        // The first point must survive the thinning.
        QCOMPARE(kept.front().key, 1.0);
        // Points far apart are all kept; NaN, infinities and points off the plot are dropped.
        graph->data()->set({QCPGraphData(1, -0.5), QCPGraphData(2e5, 0.5), QCPGraphData(3e5, qInf()),
                            QCPGraphData(4e5, -qInf()), QCPGraphData(5e5, qQNaN()), QCPGraphData(6e5, 7.0),
                            QCPGraphData(9e5, 0.0)},
                           true);
        // Of the seven points, only those at 1, 2e5 and 9e5 count: two infinities and a NaN are
        // dropped, and 7.0 lies outside -1 to 1.
        QCOMPARE(graph->markers().size(), 3);
    }
};

int main(int argc, char** argv) {
    // The application object must exist before any widget is created.
    WingApplication app(argc, argv);
    ThinnedGraphTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "thinned_graph_test.moc"
