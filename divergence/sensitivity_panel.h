#pragma once
// How the divergence speed answers to each input, and the wing's margin against its design dive
// speed.
//
// The elasticity (p/V_D)·dV_D/dp is the percentage by which V_D moves for one percent more of the
// input p. The nine inputs that enter the stiffness or the aerodynamic stiffness are ranked by the
// size of their converged elasticity in a horizontal bar chart (two-term bars beside them), each with a
// sentence such as "+1 % of t raises V_D by 0.50 %". Cmac, α, V_max and the number of graphs do not
// move V_D and are named as such.
//
// The margin: V_D (converged) against 1.15 × V_max, the "15 % speed margin on the design dive speed",
// as a signed percentage, and the value of t alone, k alone or G alone that puts V_D exactly there.
//
// While the form gives no wing, the reason stands in place of all of it. The numbers are the
// divergence report's, the sentences core/analysis_view.hpp's; this panel only shows them.

#include <array>
#include <string>
#include <vector>

#include "core/sensitivity_table.hpp"
#include "divergence/analysis_panel.h"

class QCPBars;
class QGroupBox;
class QPushButton;

namespace wing {

class NavigationToolbar;

class SensitivityPanel : public PlotPanel {
    Q_OBJECT
public:
    explicit SensitivityPanel(QWidget* parent);

    // Shows the report's sensitivities and margin; `texts` head the export.
    void show_report(const DivergenceReport& report, const WingTexts& texts);
    // No wing: forgets the sensitivities and the margin and shows `why` in their place.
    void show_no_wing(const std::string& why);
    // The ranked elasticities to kSensitivityCsvName, confirmed or refused in a box; nothing without
    // a wing.
    void export_csv();

    // The rows drawn, largest converged elasticity (in size) first; empty without divergence.
    const std::vector<SensitivityRow>& rows() const { return rows_; }
    // Their indices into kDivergenceKeys, in rank order.
    std::vector<std::size_t> ranking() const;
    // What export_csv writes: sensitivities_csv of the rows and the form's texts.
    std::string csv() const;

    QCustomPlot* canvas() const { return canvas_; }
    NavigationToolbar* toolbar() const { return toolbar_; }
    // The sentence of each bar, in rank order; the ones past the ranking are hidden.
    const std::array<QLabel*, kSensitivityCount>& sentences() const { return sentences_; }
    QLabel* without_effect_label() const { return without_effect_; }
    QGroupBox* margin_box() const { return margin_box_; }
    QLabel* margin_label() const { return margin_; }
    QLabel* required_label(std::size_t i) const { return required_[i]; } // t, k, G
    QLabel* required_EI_GJ_label() const { return required_EI_GJ_; }     // forward sweep only
    QWidget* required_row() const { return required_row_; }
    QPushButton* export_button() const { return export_; }
    ResultsOrReason* body() const { return body_; }

private:
    void show_margin(const DivergenceReport& report);
    void draw();

    std::optional<WingTexts> texts_; // of the wing shown; empty without one
    std::vector<SensitivityRow> rows_;

    ResultsOrReason* body_ = nullptr;
    QCustomPlot* canvas_ = nullptr;
    QCPBars* two_term_bars_ = nullptr;
    QCPBars* converged_bars_ = nullptr;
    NavigationToolbar* toolbar_ = nullptr;
    std::array<QLabel*, kSensitivityCount> sentences_{};
    QLabel* none_ = nullptr; // why there are no sensitivities
    QLabel* without_effect_ = nullptr;
    QGroupBox* margin_box_ = nullptr;
    QLabel* margin_ = nullptr;
    QWidget* required_row_ = nullptr;
    std::array<QLabel*, 3> required_{};
    QLabel* required_EI_GJ_ = nullptr;
    QPushButton* export_ = nullptr;
};

} // namespace wing
