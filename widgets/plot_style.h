#pragma once
// The look shared by every twist plot: line widths in points, the axis labels with an italic θ.

#include <QString>
#include <QWidget>
#include <span>

class QCPAxisRect;
class QCPGraph;
class QCPTextElement;
class QCustomPlot;

namespace wing {

struct Rgba;

// θ set as the mathematical italic small theta, as a formula would show it, followed by " [°]".
inline const QString kThetaLabel = QString::fromUtf8("\U0001D703 [°]");
inline const QString kStationLabel = QStringLiteral("y [m]");

// Pixels of a length given in typographic points (1/72 inch) on the widget's screen.
double points_to_pixels(const QWidget* widget, double points);

QColor to_qcolor(const Rgba& colour);

// Draws y over x in `rect` as a line `width_pt` points wide, labels the axes "y [m]" and "θ [°]",
// turns the grid on and fits the ranges to the data.
QCPGraph* draw_twist_line(QCPAxisRect* rect, std::span<const double> x, std::span<const double> y,
                          const QColor& colour, double width_pt);

// Solid light grid lines at the major ticks of the bottom and left axes.
void show_grid(QCPAxisRect* rect);

// Fits both axes of the graph to its data with 5 % to spare on each side; a range of zero width is
// widened around its value.
void fit_ranges(QCPGraph* graph);

// Tick labels are numbers drawn like every other: a point as decimal separator and no digit
// grouping, whatever the user's locale. QCustomPlot writes them in the plot widget's locale, so every
// plot is given the C locale.
void use_point_for_numbers(QCustomPlot* plot);

// The canvas of a window with one plot: six by four inches at the screen's scale until the window's
// layout sizes it, white, with `title` above the plot.
QCustomPlot* make_plot_canvas(QWidget* parent, const QString& title);

// A title element for a plot cell, in the plot's title font.
QCPTextElement* make_title(QCustomPlot* plot, const QString& text, double point_size);

} // namespace wing
