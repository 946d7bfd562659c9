#include "divergence/divergence_graph_window.h"

#include <QPushButton>
#include <QVBoxLayout>
#include <qcustomplot.h>

#include "widgets/navigation_toolbar.h"
#include "widgets/owner.h"
#include "widgets/plot_style.h"
#include "widgets/thinned_graph.h"

namespace wing {

DivergenceGraphWindow::DivergenceGraphWindow(QWidget* parent, const std::vector<double>& V_list,
                                             const std::vector<double>& theta_list)
    : QWidget(parent) {
    make_owned_window(this);
    setWindowTitle("Divergence Speed – θ(V) curve");
    resize(700, 500);
    setMinimumSize(600, 400);

    canvas_ = new QCustomPlot(this);
    canvas_->setObjectName("canvas");
    canvas_->resize(int(6 * canvas_->logicalDpiX()), int(4 * canvas_->logicalDpiY()));
    canvas_->setMinimumSize(1, 1);
    canvas_->plotLayout()->insertRow(0);
    canvas_->plotLayout()->addElement(0, 0, make_title(canvas_, "Tip-twist vs speed (divergence curve)", 11));

    const QColor crimson("crimson");
    QCPGraph* graph = new ThinnedGraph(canvas_->xAxis, canvas_->yAxis);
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
    for (QCPAxis* axis : {canvas_->xAxis, canvas_->yAxis}) {
        axis->grid()->setVisible(true);
        axis->grid()->setPen(QPen(QColor(176, 176, 176), 0.8, Qt::SolidLine));
    }
    fit_ranges(graph);
    canvas_->replot();

    toolbar_ = new NavigationToolbar(canvas_, this);
    close_ = new QPushButton("Close", this);
    connect(close_, &QPushButton::clicked, this, &QWidget::close);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(canvas_, 1);
    layout->addSpacing(5);
    layout->addWidget(close_, 0, Qt::AlignHCenter);
    layout->addSpacing(5);
    layout->addWidget(toolbar_);
}

} // namespace wing
