/*
 * Builds a window holding one span plot: the quantity's line drawn in the given colour on a canvas
 * titled with the speed, a toolbar whose read-out names y and the quantity, and a Data button.
 * Each press of the button opens a table of the same quantity and speed.
 */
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

PopOutWindow::PopOutWindow(QWidget* parent, SpanQuantity quantity, double v, QColor colour)
    : QWidget(parent), quantity_(std::move(quantity)), v_(v) {
    make_owned_window(this, QString::fromStdString("Graph  –  " + speed_text(v_)), {700, 500}, {500, 400});

    canvas_ = make_plot_canvas(this, QString::fromStdString(speed_text(v_)));
    draw_span_line(canvas_->axisRect(), quantity_, colour, 3.0);
    canvas_->setCursor(Qt::PointingHandCursor);
    canvas_->replot();

    // The read-out names the coordinates as the axes do: the spanwise station y and the quantity.
    toolbar_ = new NavigationToolbar(canvas_, this, ReadoutAxes{"y", "m", quantity_.symbol, quantity_.unit});

    data_button_ = new QPushButton("Data", this);
    // The handler is wrapped by guarded under the name "Data", as the panels' export buttons are.
    connect(data_button_, &QPushButton::clicked, this, guarded("Data", [this] { open_data_table(); }));

    lay_out_plot_window(this, canvas_, data_button_, toolbar_);
}

void PopOutWindow::open_data_table() {
    // Parented to this window, so Qt deletes it with the window; no pointer is kept, and each
    // press opens one more table.
    auto* table = new DataPopup(this, quantity_, v_);
    table->show();
}

} // namespace wing
