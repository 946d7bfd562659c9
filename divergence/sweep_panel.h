#pragma once
// V_D against the sweep of the elastic axis, the wing's other inputs held: the curve from −45° to 45°,
// this wing's own sweep marked, and the critical sweep back beyond which the first divergence branch
// vanishes and V_D jumps to a higher branch. The numbers are the divergence report's sweep study
// (core/divergence_report.hpp, solver/swept_wing.hpp); this panel only draws them.
//
// While the form gives no wing, the reason stands in place of the plot.

#include <optional>
#include <string>

#include "divergence/analysis_panel.h"
#include "solver/swept_wing.hpp"

class QCPGraph;
class QCPItemStraightLine;
class QCPItemText;
class QPushButton;

namespace wing {

class NavigationToolbar;

class SweepPanel : public PlotPanel {
    Q_OBJECT
public:
    explicit SweepPanel(QWidget* parent);

    void show_report(const DivergenceReport& report, const WingTexts& texts);
    void show_no_wing(const std::string& why);
    // The curve to kSweepCsvName, confirmed or refused in a box; nothing without a wing.
    void export_csv();
    std::string csv() const;

    QCustomPlot* canvas() const { return canvas_; }
    QLabel* summary_label() const { return summary_; }
    QPushButton* export_button() const { return export_; }
    ResultsOrReason* body() const { return body_; }

private:
    void draw();

    std::optional<WingTexts> texts_;
    std::optional<SweepStudy> study_;
    double sweep_deg_ = 0.0;

    ResultsOrReason* body_ = nullptr;
    QCustomPlot* canvas_ = nullptr;
    QCPGraph* curve_ = nullptr;
    QCPItemStraightLine* this_wing_ = nullptr;
    QCPItemStraightLine* critical_ = nullptr;
    QCPItemText* critical_text_ = nullptr;
    NavigationToolbar* toolbar_ = nullptr;
    QLabel* summary_ = nullptr;
    QPushButton* export_ = nullptr;
};

} // namespace wing
