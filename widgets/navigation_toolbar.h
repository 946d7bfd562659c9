#pragma once
// A navigation toolbar for a QCustomPlot canvas: home (the first view), back and forward through the
// views visited, pan and zoom-to-rectangle modes, adjustment of the plot margins, saving the figure
// as an image file, and a read-out of the pointer's position in data units. It changes the view,
// never the data.

#include <QToolBar>
#include <QVector>

class QAction;
class QCustomPlot;
class QLabel;
class QMouseEvent;
class QCPRange;

namespace wing {

class NavigationToolbar : public QToolBar {
    Q_OBJECT
public:
    // Binds to `plot`; the plot's current axis ranges become the first (home) view.
    NavigationToolbar(QCustomPlot* plot, QWidget* parent);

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

    QString coordinates_text() const;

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

    QCustomPlot* plot_;
    QVector<View> history_;
    int position_ = 0;
    Mode mode_ = Mode::none;
    QAction* back_action_;
    QAction* forward_action_;
    QAction* pan_action_;
    QAction* zoom_action_;
    QLabel* coordinates_;
};

} // namespace wing
