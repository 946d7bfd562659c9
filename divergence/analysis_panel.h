#pragma once
// What the parts of the "Divergence analysis" window share: a page that shows its results or in their
// place the reason there are none, a base that replots a hidden plot only once it is shown, and small
// helpers for value labels and CSV exports. At every refresh each part is handed the wing's divergence
// report (core/divergence_report.hpp) and the form's texts that gave it, and shows what the report
// holds.

#include <QStackedWidget>
#include <QWidget>
#include <functional>
#include <optional>
#include <string>
#include <variant>

#include "core/analysis_view.hpp"
#include "core/divergence_report.hpp"
#include "core/wing_file.hpp"

class QCustomPlot;
class QLabel;
class QLayout;
class QPushButton;

namespace wing {

// A page's results, or in their place the reason there are none. The window follows the form as it
// is typed, and a half-typed entry ("0," on the way to "0,3") gives no wing: the page then shows why,
// and no number of an earlier wing, until the form reads again.
class ResultsOrReason : public QStackedWidget {
    Q_OBJECT
public:
    explicit ResultsOrReason(QWidget* parent);

    // The page to build the results on.
    QWidget* results() const { return results_; }
    QLabel* reason_label() const { return reason_; }
    bool showing_results() const { return currentWidget() == results_; }

    void show_results();
    // "No results: WHY" in place of the results.
    void show_reason(const std::string& why);

private:
    QWidget* results_ = nullptr;
    QLabel* reason_ = nullptr;
};

// A panel with one plot. The window updates every panel at each keystroke, but only the shown one is
// worth drawing: a hidden plot is drawn when it comes on screen (its tab to the front, or its results
// back in place of a reason).
class PlotPanel : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;

protected:
    // Draws `plot` now if it is on screen, else as soon as it is shown.
    void replot_when_seen(QCustomPlot* plot);
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QCustomPlot* pending_ = nullptr;
};

// A selectable plain-text label for a value.
QLabel* make_panel_label(QWidget* parent, const char* object_name);

// Shows `shown` and tells a screen reader `spoken` (a label with an accessible name exposes only the
// name, so the name carries the same number). A label whose texts stay is not touched.
void show_value(QLabel* label, const std::string& shown, const std::string& spoken);
void show_value(QLabel* label, const ShownText& text);

// A page's "Export CSV" button, named for tests (`object_name`) and for screen readers (`spoken`), that
// runs `export_csv` (a failure reported, never thrown into Qt); disabled until a wing is shown.
QPushButton* make_export_button(QWidget* parent, const char* object_name, const char* spoken,
                                std::function<void()> export_csv);

// The page of a panel with one plot: `above` (or nothing) over the plot, which takes the height, then
// a row of the page's numbers with the export button at its right (`export_alignment` in the row), then
// the plot's toolbar; the results-or-reason body fills `panel`.
void lay_out_plot_page(QWidget* panel, ResultsOrReason* body, QWidget* above, QCustomPlot* canvas, QLayout* numbers,
                       QPushButton* export_button, QWidget* toolbar, Qt::Alignment export_alignment = Qt::AlignTop);

// Writes `content` to `name` in the current working directory, as a whole or not at all, and confirms
// it in an information box, or shows the system's reason in an error box. Both boxes belong to the
// window `from` is in, the analysis window: a box over the main window would pull that window to the
// front, away from the table the user exported.
void export_with_box(QWidget* from, const std::string& name, const std::string& content);

} // namespace wing
