/*
 * Implements the pieces the analysis pages share: a two-page stack that swaps the results for a
 * red reason, a deferred replot that waits for a hidden plot's Show event, and helpers that make
 * labels and export buttons, lay out a plot page, and write a CSV behind a confirming box. A panel
 * builds on ResultsOrReason::results(), lays the page out with lay_out_plot_page, and calls
 * replot_when_seen after each draw.
 */
#include "divergence/analysis_panel.h"

#include <QEvent>
#include <QLabel>
#include <QHBoxLayout>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>
#include <qcustomplot.h>

#include "core/csv_export.hpp"
#include "widgets/guarded.h"

namespace wing {

ResultsOrReason::ResultsOrReason(QWidget* parent) : QStackedWidget(parent) {
    results_ = new QWidget(this);
    auto* reason_page = new QWidget(this);
    reason_ = make_panel_label(reason_page, "no_results");
    reason_->setWordWrap(true);
    reason_->setAlignment(Qt::AlignCenter);
    QPalette palette = reason_->palette();
    palette.setColor(QPalette::WindowText, QColor(176, 0, 32)); // the red of the window's status line
    reason_->setPalette(palette);
    auto* layout = new QVBoxLayout(reason_page);
    // Spare height split 1 : 2 places the reason a third of the way down the page.
    layout->addStretch(1);
    layout->addWidget(reason_);
    layout->addStretch(2);
    // Results are index 0 and the reason page index 1, in the order added; show_reason relies on
    // index 1.
    addWidget(results_);
    addWidget(reason_page);
    setCurrentWidget(results_);
}

void ResultsOrReason::show_results() {
    if (currentWidget() != results_) setCurrentWidget(results_);
}

void ResultsOrReason::show_reason(const std::string& why) {
    const std::string text = "No results: " + why;
    show_value(reason_, text, text);
    // The text is set even while the reason page is already shown, so a new reason replaces the
    // old one.
    if (currentWidget() == results_) setCurrentIndex(1);
}

// Only one plot waits at a time: a later hidden plot takes over pending_, after which eventFilter
// ignores the earlier plot's Show. Drawing a visible plot cancels any wait.
void PlotPanel::replot_when_seen(QCustomPlot* plot) {
    if (plot->isVisible()) {
        pending_ = nullptr;
        plot->replot();
    } else if (pending_ != plot) {
        pending_ = plot;
        plot->installEventFilter(this); // once: a filter installed again only moves to the front
    }
}

bool PlotPanel::eventFilter(QObject* watched, QEvent* event) {
    // The filter is never removed; it acts only for the pending plot, and clears pending_ first so
    // one Show gives one replot.
    if (event->type() == QEvent::Show && watched == pending_) {
        pending_ = nullptr;
        static_cast<QCustomPlot*>(watched)->replot();
    }
    return QWidget::eventFilter(watched, event);
}

QLabel* make_panel_label(QWidget* parent, const char* object_name) {
    auto* label = new QLabel(parent);
    label->setObjectName(object_name);
    // Plain text, so a value containing < or & is never read as markup.
    label->setTextFormat(Qt::PlainText);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

void show_value(QLabel* label, const std::string& shown, const std::string& spoken) {
    const QString text = QString::fromStdString(shown), name = QString::fromStdString(spoken);
    // Comparing first leaves an unchanged label untouched across the refreshes at every keystroke.
    if (label->text() != text) label->setText(text);
    if (label->accessibleName() != name) label->setAccessibleName(name);
}

void show_value(QLabel* label, const ShownText& text) { show_value(label, text.shown, text.spoken); }

QPushButton* make_export_button(QWidget* parent, const char* object_name, const char* spoken,
                                std::function<void()> export_csv) {
    auto* button = new QPushButton("Export CSV", parent);
    button->setObjectName(object_name);
    button->setAccessibleName(spoken);
    // With the button as context, the connection ends when the button is destroyed.
    QObject::connect(button, &QPushButton::clicked, button, guarded("Export CSV", std::move(export_csv)));
    button->setEnabled(false); // until a wing is shown
    return button;
}

void lay_out_plot_page(QWidget* panel, ResultsOrReason* body, QWidget* above, QCustomPlot* canvas, QLayout* numbers,
                       QPushButton* export_button, QWidget* toolbar, Qt::Alignment export_alignment) {
    auto* row = new QHBoxLayout;
    // The numbers take the row's spare width, which pushes the button to the right.
    row->addLayout(numbers, 1);
    row->addWidget(export_button, 0, export_alignment);
    auto* layout = new QVBoxLayout(body->results());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    if (above) layout->addWidget(above);
    // Stretch 1: only the plot grows with the page.
    layout->addWidget(canvas, 1);
    layout->addLayout(row);
    layout->addWidget(toolbar);
    auto* outer = new QVBoxLayout(panel);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(body);
}

void export_with_box(QWidget* from, const std::string& name, const std::string& content) {
    QWidget* window = from->window();
    try {
        write_text_file(name, content); // relative: the current working directory
    } catch (const ExportError& e) {
        // Only ExportError is caught here; any other exception leaves the function without a box.
        QMessageBox::critical(window, "Export error", QString::fromStdString(e.what()));
        return;
    }
    // Reached only after the write succeeded.
    QMessageBox::information(window, "Export", QString::fromStdString("Data saved to " + name));
}

} // namespace wing
