#pragma once
// The grey right-hand pane of the main window and its three occupants, which share one cell that
// fills it: the introduction view, the figure with the grid of twist plots, and the busy banner that
// lies over both when shown. The pane switches between them and draws a solved series into the grid;
// which of them the window shows, and when, is the window's business.

#include <QFrame>
#include <memory>
#include <string>
#include <vector>

#include "core/plot_series.hpp"
#include "core/span_quantity.hpp"
#include "core/speed_series.hpp"

class QCPAxisRect;
class QCustomPlot;
class QPointF;
class QTextEdit;

namespace wing {

class BusyOverlay;
class PlotGrid;

// One drawn plot of the last series: its cell, the speed, its colour and the twist along the span.
struct AxesRecord {
    QCPAxisRect* ax;
    double v; // speed, m/s
    Rgba colour;
    SpanQuantity twist;
};

class PlotPane : public QFrame {
    Q_OBJECT
public:
    // The pane shows `intro` at first; the banner and the figure are hidden.
    explicit PlotPane(const std::string& intro, QWidget* parent = nullptr);
    ~PlotPane() override;

    QTextEdit* intro_view() const { return intro_view_; }
    BusyOverlay* banner() const { return banner_; }
    QCustomPlot* figure() const { return figure_; }
    PlotGrid& grid() const { return *grid_; }

    // The introduction alone, its text reset to `intro` (whatever was done to the view since).
    void show_intro(const std::string& intro);
    // The figure in place of the introduction.
    void show_figure();
    // The banner over the whole pane, the introduction and the figure hidden: on screen before the
    // caller holds the GUI thread with a series.
    void cover();
    // The banner gone and the figure drawn at once.
    void uncover();

    // Draws one cell per solved speed, in the grid the series asks for; returns one record per cell.
    std::vector<AxesRecord> draw(const SolvedSeries& series);
    // The visible cell whose plotting area contains `pos`, or nullptr.
    QCPAxisRect* cell_at(const QPointF& pos) const;

private:
    QTextEdit* intro_view_;
    BusyOverlay* banner_;
    QCustomPlot* figure_;
    std::unique_ptr<PlotGrid> grid_;
};

} // namespace wing
