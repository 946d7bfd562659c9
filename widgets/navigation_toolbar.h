#pragma once
// A navigation toolbar for a QCustomPlot canvas: home (the first view), back and forward through the
// views visited, pan and zoom-to-rectangle modes, adjustment of the plot margins, saving the figure
// as an image file, and a read-out of the pointer's position in data units. It changes the view,
// never the data.
//
// Keys, active while the toolbar's window is the active window (so two plot windows never share
// them): Home or H = home, Left or Backspace = back, Right = forward, P = pan, Z = zoom, Ctrl+S =
// save, Escape leaves pan or zoom. Each tool's tooltip names its keys.

#include <QToolBar>
#include <QPointF>
#include <QVector>
#include <optional>
#include <string>

class QAction;
class QCustomPlot;
class QLabel;
class QMouseEvent;
class QCPRange;

namespace wing {

// How the read-out names the pointer's coordinates: the symbol and unit of the horizontal and the
// vertical axis, e.g. {"y", "m", "θ", "°"} for "y = 3.120 m   θ = −11.87°".
struct ReadoutAxes {
    std::string x_name = "x", x_unit;
    std::string y_name = "y", y_unit;
};

class NavigationToolbar : public QToolBar {
    Q_OBJECT
public:
    // Binds to `plot`; the plot's current axis ranges become the first (home) view. The read-out
    // names the coordinates by `axes`.
    NavigationToolbar(QCustomPlot* plot, QWidget* parent, ReadoutAxes axes = {});

    enum class Mode { none, pan, zoom };
    Mode mode() const { return mode_; }

    // Tool actions, as the buttons trigger them.
    void home();
    void back();
    void forward();
    void set_mode(Mode mode);
    void configure_margins();
    void save_figure();

    // Writes the figure to `path`, the format chosen by its suffix (png, pdf, jpg, jpeg, bmp).
    // Returns false when the format is unknown or the file cannot be written.
    bool save_figure_to(const QString& path);

    // Records the current view as a new step of the history (after a pan or zoom), dropping the
    // steps ahead of it. A view equal to the current one is not recorded twice.
    void push_current_view();

    // Forgets the views visited: the current view becomes the first (home) and only one. For a plot
    // whose data, and so whose fitted view, changes under the toolbar.
    void restart_history();

    // The read-out: the pointer's coordinates while it is over a plotting area, else empty.
    QString coordinates_text() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct View {
        QVector<double> bounds; // lower and upper of every axis of every axis rect, in order
        bool operator==(const View&) const = default;
    };
    View current_view() const;
    void apply(const View& view);
    void follow_tick(Mode mode, bool ticked);
    void update_actions();
    void on_mouse_move(QMouseEvent* event);
    void on_mouse_release();
    void show_coordinates();

    QCustomPlot* plot_;
    QVector<View> history_;
    int position_ = 0;
    Mode mode_ = Mode::none;
    QAction* back_action_;
    QAction* forward_action_;
    QAction* pan_action_;
    QAction* zoom_action_;
    QAction* leave_mode_action_;
    QLabel* coordinates_;
    ReadoutAxes axes_;
    std::optional<QPointF> pointer_; // over the canvas, in its pixels; none once it has left
};

} // namespace wing
