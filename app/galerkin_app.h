#pragma once
// The main window: the form of wing parameters and the control buttons on the left; on the right
// the introduction text, the busy banner or the grid of twist plots; a menu bar for wing files, the
// command line of the form, saving the grid, the divergence analysis and the About box; a status bar
// that tells how the last Calculate ended (and, before it, that the grid on screen is out of date
// once the form no longer matches it) and, at its right, which wing file the form came from.
//
// The window puts its parts together and runs Calculate. The parts do their own jobs: the form
// (WingForm), the right-hand pane and its drawing (PlotPane), saving the grid (FigureExport), and the
// form as a document in a wing file (WingDocument), which every way of leaving the form (New, Open…,
// a dropped file, closing the window) first asks whether to save its changes.

#include <QImage>
#include <QMainWindow>
#include <QMetaObject>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "app/plot_pane.h"
#include "app/wing_form.h"
#include "core/wing_params.hpp"

class QAction;
class QCloseEvent;
class QCustomPlot;
class QGridLayout;
class QLabel;
class QLineEdit;
class QMouseEvent;
class QPushButton;
class QTextEdit;

namespace wing {

class BusyOverlay;
class ClickableLabel;
class FigureExport;
class WingDocument;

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
    void open_design_map();          // Analysis → Design map…
    void save_plots_as();            // File → Save plots as…: asks for a file, then save_plots
    void show_about();               // Help → About 3D Wing Divergence
    void copy_command_line();        // Edit → Copy as command line

    // Wing files (see WingDocument). The File menu's actions ask for a file and show a refusal in an
    // "Input error" box; load_wing_file and save_wing_file do the work and return the refusal's text.
    void new_wing();     // File → New: the initial texts, and no file
    void open_wing_as(); // File → Open…
    bool maybe_save();   // "Save changes to NAME?": whether the caller may replace or close the form
    void save_wing();    // File → Save: to the current file, or as Save As… without one
    void save_wing_as(); // File → Save As…
    bool open_wing(const QString& path);
    std::optional<std::string> load_wing_file(const QString& path);
    std::optional<std::string> save_wing_file(const QString& path);
    // The wing file the form was last opened from or saved to, or empty; and whether a field was
    // edited since (the window's modified flag).
    QString wing_file_path() const;
    bool wing_modified() const;

    // Writes the grid on screen to `path` as PNG, PDF or SVG, chosen by the file's suffix, with a
    // caption below it: the thirteen inputs the grid was drawn from and that wing's divergence speed.
    // Returns why it could not (no grid on screen, among others), or nothing once the file is written.
    std::optional<std::string> save_plots(const QString& path) const;

    // The form read as numbers, in table order, or the first unreadable text and its key.
    std::variant<WingParams, ReadFailure> read_form() const;
    // The form's texts as typed (UTF-8), in table order.
    FormTexts form_texts() const;

    QLineEdit* entry(std::string_view key) const;
    QLabel* logo_label() const;
    std::string logo_path() const { return logo_path_; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    friend struct GalerkinAppProbe; // tests look at the window's state through it

    // The parts the window delegates to; created first, since the fields below name their insides.
    WingForm* form_;
    PlotPane* pane_ = nullptr;
    WingDocument* document_ = nullptr;
    std::unique_ptr<FigureExport> export_;

    // The window's state under the names it has always had; the widgets among them are the parts'.
    std::optional<QImage> img;                 // the 200 × 80 logo thumbnail
    const WingForm::Entries& entries;          // key → entry field, table order: the form's
    std::string intro_text;
    QTextEdit* intro_view = nullptr;           // the pane's introduction view, a read-only text view
    BusyOverlay* calc_label = nullptr;         // the pane's busy banner
    QCustomPlot* fig = nullptr;                // the figure, and as a widget also the canvas that shows it
    std::optional<PressHookConnections> click_cid; // the mouse-press hook, while one is connected
    std::vector<AxesRecord> axes_data;
    bool first_calc_done = false;

    // The window's outline, in the order the constructor builds it.
    QWidget* build_left_column();
    void load_logo();
    QWidget* build_buttons();
    PlotPane* build_right_pane();
    void build_menus();
    void build_status_bar();
    void set_tab_order();

    void open_logo_popup();
    void connect_click_hook();
    void disconnect_click_hook();
    void show_status(const std::string& text);
    void update_model_note();
    void update_stale_mark();

    QGridLayout* form_grid_ = nullptr; // the left column's grid: title, logo, form, "Control", buttons
    ClickableLabel* logo_lbl_ = nullptr;
    std::vector<QPushButton*> buttons_; // Calculate, Find Divergence speed, Help, Exit
    int start_row_ = 1; // the grid row of the first parameter: 2 below the logo, 1 without it
    std::string logo_path_;
    QAction* save_plots_ = nullptr;
    QLabel* model_note_ = nullptr; // the full model's keys, when the plots draw the form's wing only
    QLabel* stale_ = nullptr;   // "Plots out of date: …", before the status while the grid is stale
    QLabel* status_ = nullptr;
    // The form as the grid on screen was drawn from it: its texts and their numbers. Set by every
    // completed Calculate; empty while no grid is on screen.
    struct DrawnForm {
        FormTexts texts;
        WingParams params;
    };
    std::optional<DrawnForm> drawn_;
};

} // namespace wing
