#pragma once
// The "Divergence analysis" window: the exact divergence speed of the two-term model (the model of
// the plots and the sweep), the whole speed at which the stepped sweep reports, the converged value
// of the Ritz series with the two-term model's error, the closed form of a uniform wing, the series
// N = 1 … 16 as a table that can be copied and exported, and the divergence mode shape. Further tabs:
// lift effectiveness, sensitivities and margin, loads at V. Each tab exports its own table, and every
// CSV it writes begins with the form's texts as comment lines, so that the file says which wing.
//
// The window follows the form: it reads the entries when it opens and again at every refresh(),
// which the main window calls whenever an entry's text changes. Each refresh asks the core for the
// wing's divergence report once (core/divergence_report.hpp: analysis_window_report) and hands it to
// every page, which shows what it holds. One report takes a few milliseconds, so it is made on the
// GUI thread as the user types. Only the eleven inputs of the wing
// are read (the maximum speed and the number of graphs play no part in divergence); the first one
// that does not read as a number, or a wing the solver refuses, gives no results at all: a result
// kept from before would be that of a half-typed entry (e = 0 on the way to "0,3"). The reason is
// then in the status line at the top and in place of the results on every tab, without a message
// box, until the form reads again.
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

#include "core/analysis_table.hpp"
#include "core/wing_file.hpp"
#include "core/wing_params.hpp"

class QCPGraph;
class QCPTextElement;
class QComboBox;
class QCustomPlot;
class QGroupBox;
class QLabel;
class QPushButton;
class QTableWidget;
class QTabWidget;

namespace wing {

class LiftEffectivenessPanel;
class SweepPanel;
class LoadsPanel;
class SectionsPanel;
class AileronPanel;
class ResultsOrReason;
class SensitivityPanel;
struct DivergenceAnalysis;
struct DivergenceReport;
struct SeriesWording;

class DivergenceAnalysisWindow : public QWidget {
    Q_OBJECT
public:
    // Writes one key of the full model into the form (the main window's WingForm::set_model_text),
    // whose change then refreshes this window as an edit of an entry does.
    using ModelTextSink = std::function<void(Param, const std::string&)>;

    // parent: the main window, which owns this window; texts: the form's entries as typed;
    // set_model_text: where the "Aerodynamics" control writes the wing's `aero` key (without one the
    // control is disabled).
    DivergenceAnalysisWindow(QWidget* parent, FormSource texts, ModelTextSink set_model_text = {});

    // Reads the form again and shows its analysis, or why there is none.
    void refresh();
    // The series table with its header line to the clipboard, tab-separated.
    void copy_table();
    // The series table to kAnalysisCsvName in the current working directory, confirmed or refused
    // in a box; nothing while there are no results.
    void export_csv();

    QLabel* status_label() const { return status_; }
    QTableWidget* table() const { return table_; }
    QCustomPlot* canvas() const { return canvas_; }
    QPushButton* copy_button() const { return copy_; }
    QPushButton* export_button() const { return export_; }
    QPushButton* close_button() const { return close_; }
    QTabWidget* tabs() const { return tabs_; }
    // "Aerodynamics": strip theory (index 0) or the lifting line (1), the wing's `aero` key.
    QComboBox* aerodynamics() const { return aerodynamics_; }
    // The "Divergence speed" tab's results, or the reason there are none.
    ResultsOrReason* speed_page() const { return speed_page_; }
    LiftEffectivenessPanel* lift_effectiveness_panel() const { return lift_effectiveness_; }
    SweepPanel* sweep_panel() const { return sweep_; }
    SensitivityPanel* sensitivity_panel() const { return sensitivities_; }
    LoadsPanel* loads_panel() const { return loads_; }
    SectionsPanel* sections_panel() const { return sections_; }
    AileronPanel* aileron_panel() const { return aileron_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* build_speed_page();
    QWidget* build_results(QWidget* page);
    void build_table(QWidget* page);
    void build_plot(QWidget* page);

    void show_analysis(const DivergenceReport& report);
    // No wing: every tab forgets its results and shows `why` in their place.
    void show_no_results(const std::string& why);
    void fill_table();
    void plot_modes(const DivergenceAnalysis& analysis, const SeriesWording& words);
    void clear_modes();
    // The panels beyond the divergence speed: lift effectiveness, sensitivities and margin, loads.
    void build_panels();

    // The control shows the form's `aero`; a choice writes it through set_model_text_.
    void show_aerodynamics(const FormTexts& texts);
    void choose_aerodynamics(int index);

    FormSource form_;
    ModelTextSink set_model_text_;
    QComboBox* aerodynamics_ = nullptr;
    std::optional<WingTexts> texts_; // the form's texts of the results shown; empty without results
    std::vector<SeriesRow> rows_;    // what the table shows

    QLabel* status_ = nullptr;
    ResultsOrReason* speed_page_ = nullptr;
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
    SweepPanel* sweep_ = nullptr;
    SensitivityPanel* sensitivities_ = nullptr;
    LoadsPanel* loads_ = nullptr;
    SectionsPanel* sections_ = nullptr;
    AileronPanel* aileron_ = nullptr;
};

} // namespace wing
