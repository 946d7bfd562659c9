#pragma once
// The "Divergence analysis" window: the exact divergence speed of the two-term model (the model of
// the plots and the sweep), the whole speed at which the stepped sweep reports, the converged value
// of the Ritz series with the two-term model's error, the closed form of a uniform wing, the series
// N = 1 … 16 as a table that can be copied and exported, and the divergence mode shape.
//
// The window follows the form: it reads the entries when it opens and again at every refresh(),
// which the main window calls whenever an entry's text changes. One analysis takes well under a
// millisecond, so it runs on the GUI thread as the user types. Only the eleven inputs of the wing
// are read (the maximum speed and the number of graphs play no part in divergence); the first one
// that does not read as a number, or a wing the solver refuses, leaves the last result on screen and
// says why in the status line at the top, without a message box.
//
// Every number is also in its label's accessible name ("Two-term divergence speed: 323.191 m/s"),
// because a label with an accessible name shows a screen reader only that name.

#include <QWidget>
#include <array>
#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "core/wing_params.hpp"
#include "core/analysis_table.hpp"

class QCPGraph;
class QCPTextElement;
class QCustomPlot;
class QGroupBox;
class QLabel;
class QPushButton;
class QTableWidget;
class QTabWidget;

namespace wing {

class LiftEffectivenessPanel;
class LoadsPanel;
class SensitivityPanel;
struct DivergenceAnalysis;

class DivergenceAnalysisWindow : public QWidget {
    Q_OBJECT
public:
    // parent: the main window, which owns this window; texts: the form's entries as typed.
    DivergenceAnalysisWindow(QWidget* parent, FormSource texts);

    // Reads the form again and shows its analysis, or says why the last one stays.
    void refresh();
    // The table with its header line to the clipboard, tab-separated.
    void copy_table();
    // The table to kAnalysisCsvName in the current working directory, confirmed or refused in a box.
    void export_csv();

    QLabel* status_label() const { return status_; }
    QTableWidget* table() const { return table_; }
    QCustomPlot* canvas() const { return canvas_; }
    QPushButton* copy_button() const { return copy_; }
    QPushButton* export_button() const { return export_; }
    QPushButton* close_button() const { return close_; }
    QTabWidget* tabs() const { return tabs_; }
    LiftEffectivenessPanel* lift_effectiveness_panel() const { return lift_effectiveness_; }
    SensitivityPanel* sensitivity_panel() const { return sensitivities_; }
    LoadsPanel* loads_panel() const { return loads_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* build_results();
    void build_table();
    void build_plot();

    // Reads the wing's inputs, or says which field could not be read.
    std::variant<SolverInputs, std::string> read_inputs() const;
    void show_analysis(const DivergenceAnalysis& analysis);
    void show_status(const std::string& why);
    void show_sweep_caution(const std::optional<std::string>& caution);
    void fill_table();
    void plot_modes(const DivergenceAnalysis& analysis);
    // The panels beyond the divergence speed: lift effectiveness, sensitivities and margin, loads.
    void build_panels();
    void show_panels(const SolverInputs& inputs, const DivergenceAnalysis& analysis);
    // The form's V_max, the design dive speed, or why it does not read.
    std::variant<double, std::string> read_v_max() const;

    FormSource texts_;
    std::vector<SeriesRow> rows_; // what the table shows
    bool has_result_ = false;

    QLabel* status_ = nullptr;
    QGroupBox* two_term_box_ = nullptr;
    QLabel* two_term_q_ = nullptr;
    QLabel* two_term_v_ = nullptr;
    QLabel* sweep_reports_ = nullptr;
    QLabel* sweep_caution_ = nullptr; // when the sweep's report is no divergence speed
    QLabel* no_divergence_ = nullptr;
    QGroupBox* converged_box_ = nullptr;
    QLabel* converged_ = nullptr;
    QLabel* two_term_error_ = nullptr;
    QLabel* closed_form_ = nullptr;
    QTableWidget* table_ = nullptr;
    QCustomPlot* canvas_ = nullptr;
    QCPTextElement* plot_title_ = nullptr;
    QCPGraph* two_term_mode_ = nullptr;
    QCPGraph* converged_mode_ = nullptr;
    QPushButton* copy_ = nullptr;
    QPushButton* export_ = nullptr;
    QPushButton* close_ = nullptr;
    QTabWidget* tabs_ = nullptr;
    LiftEffectivenessPanel* lift_effectiveness_ = nullptr;
    SensitivityPanel* sensitivities_ = nullptr;
    LoadsPanel* loads_ = nullptr;
};

} // namespace wing
