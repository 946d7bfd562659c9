#pragma once
// The main window: the form of wing parameters and the control buttons on the left; on the right
// the introduction text, the busy banner or the grid of twist plots.

#include <QColor>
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
#include "core/wing_params.hpp"

class QCPAxisRect;
class QCustomPlot;
class QFrame;
class QGridLayout;
class QLabel;
class QLineEdit;
class QMouseEvent;
class QTextEdit;

namespace wing {

class PlotGrid;

// One drawn plot of the last series: its cell, the twist series and its colour.
struct AxesRecord {
    QCPAxisRect* ax;
    std::vector<double> x; // stations, m
    std::vector<double> y; // twist, degrees
    double v;              // speed, m/s
    Rgba colour;
};

// The mouse-press hook on the figure: a press, and the second press of a double click, which Qt
// reports as a double-click event.
struct ClickHook {
    QMetaObject::Connection press;
    QMetaObject::Connection double_click;
};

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

    // The form read as numbers, in table order, or the description of the first unreadable text.
    std::variant<WingParams, ReadFailure> read_form() const;

    // Fields, in the order the constructor creates them.
    std::optional<QImage> img;                                // the 200 × 80 logo thumbnail
    std::vector<std::pair<std::string, QLineEdit*>> entries;  // key → entry field, table order
    std::string intro_text;
    QTextEdit* intro_lbl = nullptr;
    QLabel* calc_label = nullptr;
    QCustomPlot* fig = nullptr;  // the figure, shown by its own widget: it is also the canvas
    QCustomPlot* canvas = nullptr;
    std::optional<ClickHook> click_cid;
    std::vector<AxesRecord> axes_data;
    bool first_calc_done = false;

    QLineEdit* entry(std::string_view key) const;
    QLabel* logo_label() const { return logo_lbl_; }
    int start_row() const { return start_row_; }
    QGridLayout* form_layout() const { return form_; }
    const PlotGrid& plot_grid() const { return *grid_; }
    std::string logo_path() const { return logo_path_; }

private:
    void build_left_column(QWidget* left);
    void load_logo();
    void build_right_pane(QFrame* right);
    void open_logo_popup();
    bool eventFilter(QObject* watched, QEvent* event) override;
    void disconnect_click_hook();
    void warm_up_plotting();

    QGridLayout* form_ = nullptr;
    QLabel* logo_lbl_ = nullptr;
    int start_row_ = 1;
    std::string logo_path_;
    std::unique_ptr<PlotGrid> grid_;
    QFrame* right_ = nullptr;
};

} // namespace wing
