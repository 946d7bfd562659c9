#pragma once
// "Loads at V": the lift per unit span L' of the flexible wing (two-term model and converged series)
// and of the rigid wing along the span at a speed of the user's choosing, with the totals per
// semi-span: lift, root bending moment, root torque, centre of lift and lift effectiveness.
//
// The speed has its own field, which starts with the form's V_max and is then the user's. A speed
// that does not read, or one at or above the lowest divergence speed of the models drawn (where the
// wing holds no static equilibrium and carries no steady load), is named in the panel's status line
// and leaves the plot and the totals empty. While the form gives no wing, the reason stands in place
// of the plot and the totals.
//
// With the lifting line (aero = lifting_line) the panel also draws the rigid wing's section lift along
// the span per unit q·α, strip theory against the lifting line (the report's rigid_lift), with its own
// toolbar and export; with strip theory that plot is hidden.
//
// The export writes the converged series' loads in the one format of a span's loads (loads_csv, as
// `wingdiv loads --terms 16` writes them), behind the form's texts. Which loads a speed gets, and
// every text shown, come from core/analysis_view.hpp.

#include <array>
#include <optional>
#include <string>

#include "core/wing_file.hpp"
#include "divergence/analysis_panel.h"
#include "solver/loads.hpp"
#include "solver/sections.hpp"

class QCPGraph;
class QLineEdit;
class QPushButton;

namespace wing {

class NavigationToolbar;

class LoadsPanel : public PlotPanel {
    Q_OBJECT
public:
    explicit LoadsPanel(QWidget* parent);

    // The text of the speed field (the window sets the form's V_max once, at opening).
    void set_speed_text(const QString& text);
    // A new wing, that of the report: the loads at the field's speed again. Throws what the solver
    // throws (the window then calls show_no_wing).
    void show_report(const DivergenceReport& report, const WingTexts& texts);
    // No wing: forgets the loads and shows `why` in place of the plot and the totals.
    void show_no_wing(const std::string& why);
    // The converged loads to loads_csv_name(V), confirmed or refused in a box; nothing without loads.
    void export_csv();

    // The loads drawn: both models, or none.
    const std::optional<SpanLoads>& two_term() const { return two_term_; }
    const std::optional<SpanLoads>& converged() const { return converged_; }
    // What export_csv writes: loads_csv of the converged loads and the form's texts; empty without loads.
    std::string csv() const;

    QLineEdit* speed_field() const { return speed_; }
    QLabel* status_label() const { return status_; }
    QCustomPlot* canvas() const { return canvas_; }
    NavigationToolbar* toolbar() const { return toolbar_; }
    // The value label of one total: column 0 the two-term model, 1 the converged series.
    QLabel* total_label(LoadTotal row, int column) const { return totals_[std::size_t(row)][std::size_t(column)]; }
    QPushButton* export_button() const { return export_; }
    ResultsOrReason* body() const { return body_; }
    // The rigid wing's lift, strip theory against the lifting line: its box (hidden with strip theory),
    // plot, toolbar and export; what the export writes (empty without a lifting line).
    QWidget* rigid_lift_box() const { return rigid_box_; }
    QCustomPlot* rigid_lift_canvas() const { return rigid_canvas_; }
    NavigationToolbar* rigid_lift_toolbar() const { return rigid_toolbar_; }
    QPushButton* rigid_lift_export_button() const { return rigid_export_; }
    std::string rigid_lift_csv() const;

private:
    void update_loads();
    void show_totals();
    void draw();
    void build_rigid_lift(QWidget* results);
    void draw_rigid_lift();

    std::optional<SolverInputs> wing_; // the wing the form gives; empty while it gives none
    std::optional<WingTexts> texts_;   // the form's texts of that wing
    std::optional<double> lowest_V_D_; // of that wing's models
    std::optional<sections::SpanWing> span_wing_; // that wing by sections or on an elastic root
    std::optional<SpanLoads> two_term_, converged_;

    QLineEdit* speed_ = nullptr;
    QLabel* status_ = nullptr;
    ResultsOrReason* body_ = nullptr;
    QCustomPlot* canvas_ = nullptr;
    QCPGraph* flexible_two_term_ = nullptr;
    QCPGraph* flexible_converged_ = nullptr;
    QCPGraph* rigid_ = nullptr;
    NavigationToolbar* toolbar_ = nullptr;
    QLabel* converged_heading_ = nullptr;
    std::array<std::array<QLabel*, 2>, kLoadTotalCount> totals_{};
    QPushButton* export_ = nullptr;
    std::optional<LiftingLineReport> lifting_line_; // of the wing shown, with aero = lifting_line
    QWidget* rigid_box_ = nullptr;
    QCustomPlot* rigid_canvas_ = nullptr;
    QCPGraph* rigid_strip_ = nullptr;
    QCPGraph* rigid_lifting_line_ = nullptr;
    NavigationToolbar* rigid_toolbar_ = nullptr;
    QPushButton* rigid_export_ = nullptr;
};

} // namespace wing
