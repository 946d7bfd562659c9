#include "divergence/divergence_graph_window.h"

#include <QPushButton>
#include <QVBoxLayout>
#include <qcustomplot.h>

#include "widgets/guarded.h"
#include "widgets/navigation_toolbar.h"
#include "widgets/owner.h"
#include "widgets/plot_style.h"
#include "widgets/thinned_graph.h"
#include "widgets/window_layout.h"

namespace wing {

DivergenceGraphWindow::DivergenceGraphWindow(QWidget* parent, const std::vector<double>& V_list,
                                             const std::vector<double>& theta_list)
    : QWidget(parent) {
    make_owned_window(this, "Divergence Speed – θ(V) curve", {700, 500}, {600, 400});

    canvas_ = make_plot_canvas(this, "Tip-twist vs speed (divergence curve)");

    const QColor crimson("crimson");
    auto* graph = new ThinnedGraph(canvas_->xAxis, canvas_->yAxis);
    QVector<QCPGraphData> points;
    points.reserve(qsizetype(V_list.size()));
    for (std::size_t i = 0; i < V_list.size() && i < theta_list.size(); ++i)
        points.append(QCPGraphData(V_list[i], theta_list[i]));
    graph->data()->set(points, true); // the speeds rise step by step
    graph->setPen(QPen(crimson, points_to_pixels(canvas_, 3.0)));
    graph->setScatterStyle(QCPScatterStyle(QCPScatterStyle::ssCircle, crimson, crimson, points_to_pixels(canvas_, 4.0)));
    // Adaptive sampling thins the line, and ThinnedGraph the markers, to what the screen can show,
    // which keeps a curve of a million steps fluid.
    graph->setAdaptiveSampling(true);
    canvas_->xAxis->setLabel("V [m/s]");
    canvas_->yAxis->setLabel("θ [°]");
    show_grid(canvas_->axisRect());
    // Every point the plot can hold inside the ranges, however far from zero: extreme inputs give
    // tip twists like -9.4e201 degrees.
    fit_ranges(graph);
    canvas_->replot();

    toolbar_ = new NavigationToolbar(canvas_, this, ReadoutAxes{"V", "m/s", "θ", "°"});
    close_ = new QPushButton("Close", this);
    connect(close_, &QPushButton::clicked, this, guarded("Close", [this] { close(); }));

    lay_out_plot_window(this, canvas_, close_, toolbar_);
}

} // namespace wing
