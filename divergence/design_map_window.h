#pragma once
// The "Design map" window: where the form's wing sits in its design space. The divergence speed (the
// converged Ritz series, the two-term model, or the margin on 1.15 × V_max) as a colour map over two
// inputs of the wing chosen from the inputs that move it, the line where V_D = 1.15 × V_max drawn and
// labelled over it, the wing itself marked, and the wings without a divergence speed in grey.
//
// The window follows the form: the main window calls refresh() whenever an entry's text changes,
// and the map is made again for the new wing, on a worker thread (core/design_map.hpp: MapWorker),
// so that typing never waits for it; only the newest request is finished. A click on the map types
// the two inputs at that point into the form's entries, as the user would, and every window that
// follows the form (this one included) then updates.
//
// The pointer's two values and the speed of that very wing are read out in the status bar, with the
// reason where it has none. The navigation toolbar of the plot windows saves the figure as PNG or
// PDF; its "Export CSV" writes the grid.

#include <QPointF>
#include <QWidget>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/design_map.hpp"
#include "core/wing_params.hpp"

class QAction;
class QComboBox;
class QCPColorMap;
class QCPColorScale;
class QCPCurve;
class QCPGraph;
class QCPItemText;
class QCPItemTracer;
class QCPTextElement;
class QCustomPlot;
class QLabel;
class QLineEdit;
class QMouseEvent;
class QPushButton;
class QStatusBar;

namespace wing {

class NavigationToolbar;

class DesignMapWindow : public QWidget {
    Q_OBJECT
public:
    // Inputs of the form and the texts to type into their entries.
    using InputTexts = std::vector<std::pair<Param, std::string>>;
    using SetInputs = std::function<void(const InputTexts&)>;

    // parent: the main window, which owns this window; texts: the form's entries as typed;
    // set_inputs: types texts into the form's entries.
    DesignMapWindow(QWidget* parent, FormSource texts, SetInputs set_inputs);
    ~DesignMapWindow() override;

    // Reads the form and the ranges again and asks for their map, or shows why there is none.
    void refresh();
    // Both ranges around the form's current values, as the window opens with them.
    void centre_on_wing();
    // The grid on screen to kDesignMapCsvName in the current working directory, confirmed or refused
    // in a box; nothing while no full map is on screen.
    void export_csv();
    // A click at `pixel` of the canvas: the form's two inputs become the values there.
    void click_at(const QPointF& pixel);
    // The pointer at `pixel` of the canvas, or gone from it: the read-out follows.
    void point_at(std::optional<QPointF> pixel);

    // Whether a map asked for is not on screen yet.
    bool busy() const;
    // The map on screen (a preview until the full map comes), or nothing.
    const DesignMap* map() const { return map_ ? &*map_ : nullptr; }
    bool showing_preview() const { return preview_; }
    // How long the map on screen took the worker to make, and the window to draw (ms).
    double compute_ms() const { return compute_ms_; }
    double draw_ms() const { return draw_ms_; }
    // The pointer's values, snapped as a click would type them, or nothing outside the plotting area.
    std::optional<std::pair<double, double>> values_at(const QPointF& pixel) const;

    QCustomPlot* canvas() const { return canvas_; }
    NavigationToolbar* toolbar() const { return toolbar_; }
    QAction* export_action() const { return export_; }
    QComboBox* quantity_box() const { return quantity_; }
    QComboBox* input_box(int side) const { return sides_[side].input; }
    QLineEdit* from_edit(int side) const { return sides_[side].from; }
    QLineEdit* to_edit(int side) const { return sides_[side].to; }
    QPushButton* centre_button() const { return centre_; }
    QLabel* readout_label() const { return readout_; }
    QLabel* summary_label() const { return summary_; }
    QCPColorMap* colour_map() const { return colour_map_; }
    QCPColorScale* colour_scale() const { return scale_; }
    QCPGraph* marker() const { return marker_; }
    QCPItemText* limit_label() const { return limit_label_; }
    // The curves of the line V_D = 1.15 × V_max on screen.
    std::vector<QCPCurve*> limit_curves() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Side {
        QComboBox* input = nullptr;
        QLineEdit* from = nullptr;
        QLineEdit* to = nullptr;
    };

    QLayout* build_controls();
    void build_plot();
    QStatusBar* build_status_bar();

    // The input of a side, and its range set around the form's value of it.
    Param side_input(int side) const;
    void set_range_around(int side, const WingParams& wing);
    void input_chosen(int side);
    WingParams wing_for_ranges() const;

    void take_results();
    void show_map(DesignMap map, bool preview);
    void show_no_map(const std::string& why);
    void draw_limit_line();
    void place_marker();
    void show_summary();
    void set_summary(const std::string& text, bool problem);

    FormSource form_;
    SetInputs set_inputs_;
    std::unique_ptr<MapWorker> worker_;

    std::uint64_t requested_ = 0;       // the id of the newest request; 0: none
    std::uint64_t drawn_ = 0;           // the id of the full map on screen
    std::optional<MapRequest> request_; // the newest request, while the form and the ranges read
    FormTexts request_texts_;           // the form's texts of that request
    FormTexts map_texts_;               // the form's texts of the map on screen
    std::optional<DesignMap> map_;
    bool preview_ = false;
    double compute_ms_ = 0.0, draw_ms_ = 0.0;
    std::string problem_; // why there is no map; empty while there is a request
    std::optional<QPointF> pointer_;

    QComboBox* quantity_ = nullptr;
    std::array<Side, 2> sides_{};
    std::array<Param, 2> chosen_{}; // the input of each side, as last chosen
    QPushButton* centre_ = nullptr;
    QCustomPlot* canvas_ = nullptr;
    QCPTextElement* title_ = nullptr;
    QCPColorMap* colour_map_ = nullptr;
    QCPColorScale* scale_ = nullptr;
    QCPGraph* marker_ = nullptr;
    QCPGraph* grey_key_ = nullptr; // the legend's entry for the wings without a speed
    std::vector<QCPCurve*> curves_;
    QCPItemTracer* limit_anchor_ = nullptr; // the point of the line its label hangs from
    QCPItemText* limit_label_ = nullptr;
    NavigationToolbar* toolbar_ = nullptr;
    QAction* export_ = nullptr;
    QLabel* readout_ = nullptr;
    QLabel* summary_ = nullptr;
};

} // namespace wing
