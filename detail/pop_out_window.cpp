#include "detail/pop_out_window.h"

#include <QPushButton>
#include <QVBoxLayout>
#include <qcustomplot.h>

#include "core/text_format.hpp"
#include "detail/data_popup.h"
#include "widgets/guarded.h"
#include "widgets/navigation_toolbar.h"
#include "widgets/owner.h"
#include "widgets/plot_style.h"
#include "widgets/window_layout.h"

namespace wing {

PopOutWindow::PopOutWindow(QWidget* parent, std::vector<double> x, std::vector<double> y, double v, QColor colour)
    : QWidget(parent), x_(std::move(x)), y_(std::move(y)), v_(v) {
    make_owned_window(this, QString::fromStdString("Graph  –  " + speed_text(v_)), {700, 500}, {500, 400});

    canvas_ = make_plot_canvas(this, QString::fromStdString(speed_text(v_)));
    draw_twist_line(canvas_->axisRect(), x_, y_, colour, 3.0);
    canvas_->setCursor(Qt::PointingHandCursor);
    canvas_->replot();

    // The read-out names the coordinates as the axes do: the spanwise station y and the twist θ.
    toolbar_ = new NavigationToolbar(canvas_, this, ReadoutAxes{"y", "m", "θ", "°"});

    data_button_ = new QPushButton("Data", this);
    connect(data_button_, &QPushButton::clicked, this, guarded("Data", [this] { open_data_table(); }));

    lay_out_plot_window(this, canvas_, data_button_, toolbar_);
}

void PopOutWindow::open_data_table() {
    auto* table = new DataPopup(this, x_, y_, v_);
    table->show();
}

} // namespace wing
