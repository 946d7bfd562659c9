#pragma once
// One plot of the main grid alone in a resizable window, with a navigation toolbar and a "Data"
// button that lists its stations. It shows any quantity along the span; the grid gives it the twist.

#include <QColor>
#include <QWidget>

#include "core/span_quantity.hpp"

class QCustomPlot;
class QPushButton;

namespace wing {

class NavigationToolbar;

class PopOutWindow : public QWidget {
    Q_OBJECT
public:
    // quantity: what the plot shows along the span at speed v (m/s).
    PopOutWindow(QWidget* parent, SpanQuantity quantity, double v, QColor colour);

    void open_data_table();

    QCustomPlot* canvas() const { return canvas_; }
    NavigationToolbar* toolbar() const { return toolbar_; }
    QPushButton* data_button() const { return data_button_; }
    const SpanQuantity& quantity() const { return quantity_; }
    double v() const { return v_; }

private:
    SpanQuantity quantity_;
    double v_;
    QCustomPlot* canvas_;
    NavigationToolbar* toolbar_;
    QPushButton* data_button_;
};

} // namespace wing
