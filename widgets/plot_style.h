#pragma once
// The look shared by every plot along the span: line widths in points, the axis labels (for the
// twist with an italic θ).

#include <QFont>
#include <QString>
#include <QVector>
#include <QWidget>
#include <span>

class QCPAxis;
class QCPAxisRect;
class QCPGraph;
class QCPRange;
class QCPTextElement;
class QCustomPlot;

namespace wing {

struct Rgba;
struct SpanQuantity;

// θ set as the mathematical italic small theta, as a formula would show it, followed by " [°]".
inline const QString kThetaLabel = QString::fromUtf8("\U0001D703 [°]");
inline const QString kStationLabel = QStringLiteral("y [m]");

// Pixels of a length given in typographic points (1/72 inch) on the widget's screen.
double points_to_pixels(const QWidget* widget, double points);

QColor to_qcolor(const Rgba& colour);

// A new graph in `plot`'s main axes, named for the legend, drawn in `colour` two points wide with
// the pen style that tells it from its neighbours (solid, dashed, dotted).
QCPGraph* add_styled_graph(QCustomPlot* plot, const QString& name, const QColor& colour, Qt::PenStyle style);

// Replaces the graph's points by (x[i], y[i]). `x_rising` says that x is already in rising order, which
// spares the sort; stations of a mirrored wing (b2 < 0) fall and are sorted.
void set_graph_points(QCPGraph* graph, const std::vector<double>& x, const std::vector<double>& y, bool x_rising);

// Draws the quantity over its stations in `rect` as a line `width_pt` points wide, labels the axes
// "y [m]" and by the quantity (for the twist kThetaLabel), turns the grid on and fits the ranges to
// the data.
QCPGraph* draw_span_line(QCPAxisRect* rect, const SpanQuantity& quantity, const QColor& colour, double width_pt);

// Solid light grid lines at the major ticks of the bottom and left axes.
void show_grid(QCPAxisRect* rect);

// Fits both axes of the graph to every point that the plot can show, with 5 % to spare on each
// side; a range of zero width is widened around its value (by 5 % of it, or by 1 around zero).
//
// The plot refuses any range reaching QCPRange::maxRange (1e250) in magnitude or width, or narrower
// than QCPRange::minRange, and keeps its old range instead. Its own rescaling fails as a whole when
// one value lies beyond the limit, or when a single point's range rounds to zero width (a twist of
// -9.4e201 ± 2.5); here such values are left out, and the spare room is cut to what the limits
// allow, so every finite value of smaller magnitude is inside. Only values of both signs near the
// limit, spanning more than it, cannot all be shown: the range is then centred between the extremes.
void fit_ranges(QCPGraph* graph);

// The range that fit_ranges gives an axis whose points span lowest…highest (finite, lowest ≤
// highest, both of magnitude below QCPRange::maxRange); always a range the plot accepts.
QCPRange fitted_range(double lowest, double highest);

// Tick labels are numbers drawn like every other: a point as decimal separator and no digit
// grouping, whatever the user's locale. QCustomPlot writes them in the plot widget's locale, so every
// plot is given the C locale.
void use_point_for_numbers(QCustomPlot* plot);

// The canvas of a window with one plot: six by four inches at the screen's scale until the window's
// layout sizes it, white, with `title` above the plot.
QCustomPlot* make_plot_canvas(QWidget* parent, const QString& title);

// A title element for a plot cell, in the plot's title font.
QCPTextElement* make_title(QCustomPlot* plot, const QString& text, double point_size);

// Keeps the plot's drawing buffers at the device pixel ratio of the screen it is shown on, so it is
// drawn crisp on a high-density screen (QT_SCALE_FACTOR=2, or a window moved between screens of
// different density). QCustomPlot takes the ratio once, when it is created, and never looks again;
// this checks it whenever the window changes screen and before every paint. make_plot_canvas does
// it for the plot windows; call it once for any other plot.
void follow_device_pixel_ratio(QCustomPlot* plot);

// While it lives, the axis labels of `plot` that hold the mathematical italic θ (U+1D703) show a
// plain θ (U+03B8) in the italic face of the label's font instead; destroying it restores them.
//
// Hold one while writing a PDF file: a PDF maps only the glyphs of the basic multilingual plane back
// to text, so a θ from outside it would be lost to searching and copying. On screen the mathematical
// letter stays, with the unit after it upright; in the file the unit leans with the θ, as one label
// has one face.
class SearchableThetaLabels {
public:
    explicit SearchableThetaLabels(QCustomPlot* plot);
    ~SearchableThetaLabels();
    SearchableThetaLabels(const SearchableThetaLabels&) = delete;
    SearchableThetaLabels& operator=(const SearchableThetaLabels&) = delete;

private:
    struct Saved {
        QCPAxis* axis;
        QString label;
        QFont font;
    };
    QCustomPlot* plot_;
    QVector<Saved> saved_;
};

// Writes the plot to a PDF file whose text can be searched and copied (see SearchableThetaLabels),
// at the plot's size on screen, titled `title`. Returns false when the file cannot be written.
bool save_searchable_pdf(QCustomPlot* plot, const QString& path, const QString& title);

} // namespace wing
