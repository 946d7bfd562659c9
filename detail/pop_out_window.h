#pragma once
// One plot of the main grid alone in a resizable window, with a navigation toolbar and a "Data"
// button that lists its stations.

#include <QColor>
#include <QWidget>
#include <vector>

class QCustomPlot;
class QPushButton;

namespace wing {

class NavigationToolbar;

class PopOutWindow : public QWidget {
    Q_OBJECT
public:
    PopOutWindow(QWidget* parent, std::vector<double> x, std::vector<double> y, double v, QColor colour);

    void open_data_table();

    QCustomPlot* canvas() const { return canvas_; }
    NavigationToolbar* toolbar() const { return toolbar_; }
    QPushButton* data_button() const { return data_button_; }
    const std::vector<double>& x() const { return x_; }
    const std::vector<double>& y() const { return y_; }
    double v() const { return v_; }

private:
    std::vector<double> x_, y_;
    double v_;
    QCustomPlot* canvas_;
    NavigationToolbar* toolbar_;
    QPushButton* data_button_;
};

} // namespace wing
