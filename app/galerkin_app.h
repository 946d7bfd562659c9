#pragma once
// The main window: the form of wing parameters and the control buttons on the left; on the right
// the introduction text, the busy banner or the grid of twist plots; a menu bar for saving the grid,
// the divergence analysis and the About box; a status bar that tells how the last Calculate ended.

#include <QImage>
#include <QMainWindow>
#include <QMetaObject>
#include <array>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "core/plot_series.hpp"
#include "core/span_quantity.hpp"
#include "core/speed_series.hpp"
#include "core/wing_params.hpp"

class QAction;
class QCPAxisRect;
class QCustomPlot;
class QFrame;
class QGridLayout;
class QLabel;
class QLineEdit;
class QMouseEvent;
class QPushButton;
class QTextEdit;

namespace wing {

class BusyOverlay;
class ClickableLabel;
class PlotGrid;

// One drawn plot of the last series: its cell, the speed, its colour and the twist along the span.
struct AxesRecord {
    QCPAxisRect* ax;
    double v; // speed, m/s
    Rgba colour;
    SpanQuantity twist;
};

// The two connections that make up the mouse-press hook on the figure: a press, and the second
// press of a double click, which Qt reports as a double-click event.
struct PressHookConnections {
    QMetaObject::Connection press;
    QMetaObject::Connection double_click;
};

// The text of the About box: name, version, licence and the method in one line.
std::string about_text();

class GalerkinApp : public QMainWindow {
    Q_OBJECT
public:
    GalerkinApp();
    ~GalerkinApp() override;

    void show_graph_area();
    void show_help_text();
    void open_divergence_window();
    void calculate();
    void on_graph_click(QMouseEvent* event);

    // Menu actions.
    void open_divergence_analysis(); // Analysis → Divergence analysis…
    void save_plots_as();            // File → Save plots as…: asks for a file, then save_plots
    void show_about();               // Help → About 3D Wing Divergence

    // Writes the grid on screen to `path` as PNG, PDF or SVG, chosen by the file's suffix. Returns
    // why it could not, or nothing once the file is written.
    std::optional<std::string> save_plots(const QString& path) const;

    // The form read as numbers, in table order, or the first unreadable text and its key.
    std::variant<WingParams, ReadFailure> read_form() const;
    // The form's texts as typed (UTF-8), in table order.
    FormTexts form_texts() const;

    QLineEdit* entry(std::string_view key) const;
    QLabel* logo_label() const;
    std::string logo_path() const { return logo_path_; }

private:
    friend struct GalerkinAppProbe; // tests look at the window's state through it

    // Fields, in the order the constructor creates them.
    std::optional<QImage> img;                                // the 200 × 80 logo thumbnail
    std::vector<std::pair<std::string, QLineEdit*>> entries;  // key → entry field, table order
    std::string intro_text;
    QTextEdit* intro_view = nullptr; // the introduction view: a read-only text view that serves as a label
    BusyOverlay* calc_label = nullptr;
    QCustomPlot* fig = nullptr;      // the figure, and as a widget also the canvas that shows it
    std::optional<PressHookConnections> click_cid; // the mouse-press hook, while one is connected
    std::vector<AxesRecord> axes_data;
    bool first_calc_done = false;

    QWidget* build_left_column();
    void load_logo();
    void build_form();
    QWidget* build_buttons();
    QFrame* build_right_pane();
    void build_menus();
    void build_status_bar();
    void set_tab_order();

    void open_logo_popup();
    void draw_series(const SolvedSeries& series);
    void connect_click_hook();
    void disconnect_click_hook();
    void show_status(const std::string& text);

    QGridLayout* form_ = nullptr;
    ClickableLabel* logo_lbl_ = nullptr;
    std::vector<QPushButton*> buttons_; // Calculate, Find Divergence speed, Help, Exit
    int start_row_ = 1; // the grid row of the first parameter: 2 below the logo, 1 without it
    std::string logo_path_;
    QFrame* right_ = nullptr;
    std::unique_ptr<PlotGrid> grid_;
    QAction* save_plots_ = nullptr;
    QLabel* status_ = nullptr;
};

} // namespace wing
