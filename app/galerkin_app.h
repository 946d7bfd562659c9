#pragma once
// The main window: the form of wing parameters and the control buttons on the left; on the right
// the introduction text, the busy banner or the grid of twist plots; a menu bar for wing files, the
// command line of the form, saving the grid, the divergence analysis and the About box; a status bar
// that tells how the last Calculate ended (and, before it, that the grid on screen is out of date
// once the form no longer matches it) and, at its right, which wing file the form came from.
//
// A form opened from or saved to a wing file is a document: every way of leaving it (New, Open…, a
// dropped file, closing the window) first asks whether to save its changes.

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
class QCloseEvent;
class QDragEnterEvent;
class QDropEvent;
class QDragMoveEvent;
class QMenu;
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

    // Wing files. The File menu's actions ask for a file and show a refusal in an "Input error" box;
    // the functions below them do the work and return the refusal's text instead.
    void new_wing();          // File → New: the initial texts, and no file
    void open_wing_as();      // File → Open…
    // Asks "Save changes to NAME?" when the form of a wing file has changed since it was opened or
    // saved, and saves it if so answered. Returns whether the caller may go on and replace or close
    // the form: true without changes, on Discard and after a Save that wrote the file; false on
    // Cancel and after a Save that was refused (its box says why).
    bool maybe_save();
    void save_wing();         // File → Save: to the current file, or as Save As… without one
    void save_wing_as();      // File → Save As…
    void copy_command_line(); // Edit → Copy as command line
    // Opens `path`, showing a refusal in an "Input error" box. Returns whether it was opened.
    bool open_wing(const QString& path);
    // Replaces the thirteen texts with those of the file at `path`, or changes nothing and returns why.
    std::optional<std::string> load_wing_file(const QString& path);
    // Writes the form's texts to `path` as a whole, or refuses (an unreadable field, a failed write).
    std::optional<std::string> save_wing_file(const QString& path);
    // The wing file the form was last opened from or saved to, or empty; and whether a field was
    // edited since (the window's modified flag).
    QString wing_file_path() const { return wing_path_; }
    bool wing_modified() const { return isWindowModified(); }

    // Writes the grid on screen to `path` as PNG, PDF or SVG, chosen by the file's suffix, with a
    // caption below it: the thirteen inputs the grid was drawn from and that wing's divergence speed
    // (a PDF carries them in its metadata too). Returns why it could not, or nothing once the file
    // is written.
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
    void update_stale_mark();

    void build_file_actions(QMenu* file);
    void build_edit_menu();
    void build_file_label();
    void set_texts(const FormTexts& texts);
    void set_wing_file(const QString& path);
    void set_modified(bool modified);
    void update_file_label();
    bool is_wing_drop(const QDropEvent& event, QString* path) const;

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:

    QGridLayout* form_ = nullptr;
    ClickableLabel* logo_lbl_ = nullptr;
    std::vector<QPushButton*> buttons_; // Calculate, Find Divergence speed, Help, Exit
    int start_row_ = 1; // the grid row of the first parameter: 2 below the logo, 1 without it
    std::string logo_path_;
    QFrame* right_ = nullptr;
    std::unique_ptr<PlotGrid> grid_;
    QAction* save_plots_ = nullptr;
    QLabel* stale_ = nullptr;   // "Plots out of date: …", before the status while the grid is stale
    QLabel* status_ = nullptr;
    // The form as the grid on screen was drawn from it: its texts and their numbers. Set by every
    // completed Calculate; empty while no grid is on screen.
    struct DrawnForm {
        FormTexts texts;
        WingParams params;
    };
    std::optional<DrawnForm> drawn_;
    QLabel* file_label_ = nullptr; // the wing file's name, at the right of the status bar
    QString wing_path_;            // the wing file of the form, or empty
    bool setting_texts_ = false;   // the texts are being replaced as a whole, not edited
};

} // namespace wing
