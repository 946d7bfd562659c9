#pragma once
// The tip twist of every step of a sweep plotted against its speed.

#include <QWidget>
#include <vector>

class QCustomPlot;
class QPushButton;

namespace wing {

class NavigationToolbar;

class DivergenceGraphWindow : public QWidget {
    Q_OBJECT
public:
    // Copies both series: a later sweep does not change this window.
    DivergenceGraphWindow(QWidget* parent, const std::vector<double>& V_list, const std::vector<double>& theta_list);

    QCustomPlot* canvas() const { return canvas_; }
    NavigationToolbar* toolbar() const { return toolbar_; }
    QPushButton* close_button() const { return close_; }

private:
    QCustomPlot* canvas_;
    NavigationToolbar* toolbar_;
    QPushButton* close_;
};

} // namespace wing
