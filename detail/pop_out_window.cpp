#include "detail/pop_out_window.h"

#include <QPushButton>
#include <QVBoxLayout>
#include <qcustomplot.h>

#include "app/text_format.hpp"
#include "detail/data_popup.h"
#include "widgets/navigation_toolbar.h"
#include "widgets/owner.h"
#include "widgets/plot_style.h"

namespace wing {

PopOutWindow::PopOutWindow(QWidget* parent, std::vector<double> x, std::vector<double> y, double v, QColor colour)
    : QWidget(parent), x_(std::move(x)), y_(std::move(y)), v_(v) {
    make_owned_window(this);
    setWindowTitle(QString::fromStdString("Graph  –  " + speed_text(v_)));
    resize(700, 500);
    setMinimumSize(500, 400);

    canvas_ = new QCustomPlot(this);
    canvas_->setObjectName("canvas");
    // Six by four inches at the screen's scale until the window's layout sizes it.
    canvas_->resize(int(6 * canvas_->logicalDpiX()), int(4 * canvas_->logicalDpiY()));
    canvas_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    canvas_->setMinimumSize(1, 1);
    QCPAxisRect* rect = canvas_->axisRect();
    canvas_->plotLayout()->insertRow(0);
    canvas_->plotLayout()->addElement(0, 0, make_title(canvas_, QString::fromStdString(speed_text(v_)), 11));
    draw_twist_line(rect, x_, y_, colour, 3.0);
    canvas_->setCursor(Qt::PointingHandCursor);
    canvas_->replot();

    toolbar_ = new NavigationToolbar(canvas_, this);

    data_button_ = new QPushButton("Data", this);
    connect(data_button_, &QPushButton::clicked, this, &PopOutWindow::open_data_table);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(canvas_, 1);
    layout->addSpacing(5);
    layout->addWidget(data_button_, 0, Qt::AlignHCenter);
    layout->addSpacing(5);
    layout->addWidget(toolbar_);
}

void PopOutWindow::open_data_table() {
    auto* table = new DataPopup(this, x_, y_, v_);
    table->show();
}

} // namespace wing
