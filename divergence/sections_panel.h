#pragma once
// The wing by sections or with an elastic root: its distributions along the span (GJ, l, e and ag,
// one plot each over a shared span axis; a step of the table is a vertical rise), the file they come
// from, and the analysis of that wing beside them: the converged V_D with its degree, the two-term
// value, the clamped root's V_D beside an elastic one, and the elasticities of V_D. For the form's
// clamped wing the page says that it has nothing to add. The numbers are the divergence report's
// (core/sections_report.hpp); this panel only draws them.

#include <optional>
#include <string>

#include "divergence/analysis_panel.h"

class QCPAxisRect;
class QCPGraph;
class QPushButton;

namespace wing {

class NavigationToolbar;

class SectionsPanel : public PlotPanel {
    Q_OBJECT
public:
    explicit SectionsPanel(QWidget* parent);

    void show_report(const DivergenceReport& report, const WingTexts& texts);
    void show_no_wing(const std::string& why);
    // The distributions as CSV (core's sections_csv: the wing's texts, then y and one column each), to
    // kSectionsCsvName in the current working directory.
    void export_csv();
    std::string csv() const;

    QCustomPlot* canvas() const { return canvas_; }
    QLabel* summary_label() const { return summary_; }
    QPushButton* export_button() const { return export_; }
    ResultsOrReason* body() const { return body_; }

private:
    std::optional<SectionsReport> shown_;
    std::optional<WingTexts> texts_; // the form's texts of the report shown, for the CSV's head
    ResultsOrReason* body_ = nullptr;
    QCustomPlot* canvas_ = nullptr;
    std::array<QCPAxisRect*, 4> rects_{};
    std::array<QCPGraph*, 4> graphs_{};
    NavigationToolbar* toolbar_ = nullptr;
    QLabel* summary_ = nullptr;
    QPushButton* export_ = nullptr;
};

} // namespace wing
