/*
 * Builds the right-hand pane as one grid layout whose cell (0,0) holds the introduction view and
 * then the figure. The banner is a child of the pane but is not in the layout. Shown state changes
 * only through show_intro, show_figure, cover and uncover, each of which hides or shows the
 * occupants directly. draw rebuilds the figure's PlotGrid from scratch and hands back the cell
 * pointers it drew into. Those pointers stay valid only until the next draw, whose clear deletes
 * the cells.
 */
#include "app/plot_pane.h"

#include <QGridLayout>
#include <QTextEdit>
#include <qcustomplot.h>

#include "app/plot_grid.h"
#include "app/window_style.h"
#include "core/text_format.hpp"
#include "widgets/busy_overlay.h"
#include "widgets/plot_style.h"

namespace wing {

PlotPane::PlotPane(const std::string& intro, QWidget* parent) : QFrame(parent) {
    setObjectName("right");
    setAutoFillBackground(true);
    QPalette pane = palette();
    pane.setColor(QPalette::Window, kPaneColour);
    setPalette(pane);
    auto* stack = new QGridLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);

    intro_view_ = new QTextEdit(this);
    intro_view_->setObjectName("intro");
    intro_view_->setAccessibleName("Introduction");
    intro_view_->setFont(arial(12));
    intro_view_->setFrameShape(QFrame::NoFrame);
    intro_view_->setLineWrapMode(QTextEdit::WidgetWidth);
    intro_view_->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    intro_view_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    intro_view_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    intro_view_->document()->setDocumentMargin(20); // 20 pixels inside on every side
    QPalette text_palette = intro_view_->palette();
    text_palette.setColor(QPalette::Base, kPaneColour);
    text_palette.setColor(QPalette::Window, kPaneColour);
    text_palette.setColor(QPalette::Text, Qt::black);
    intro_view_->setPalette(text_palette);
    // The text is set before the view becomes read-only.
    intro_view_->setPlainText(QString::fromStdString(intro));
    intro_view_->setReadOnly(true);
    stack->addWidget(intro_view_, 0, 0);

    banner_ = new BusyOverlay("CALCULATING...", arial(24, true), kPaneColour, this);
    banner_->setObjectName("busy");

    figure_ = new QCustomPlot(this);
    figure_->setObjectName("canvas");
    figure_->setAccessibleName("Plots");
    figure_->setBackground(kPaneColour);
    // Ten by seven inches on the screen's scale; the canvas then follows the pane's size.
    figure_->resize(int(10 * figure_->logicalDpiX()), int(7 * figure_->logicalDpiY()));
    figure_->setCursor(Qt::PointingHandCursor);
    // An Ignored size policy means the canvas's own size never widens the pane; the layout hands
    // it whatever room is left.
    figure_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    follow_device_pixel_ratio(figure_);
    // PlotGrid's constructor clears the figure, so the canvas starts with no axes.
    grid_ = std::make_unique<PlotGrid>(figure_);
    // Stays hidden until show_figure or uncover.
    figure_->hide();
    stack->addWidget(figure_, 0, 0);
}

PlotPane::~PlotPane() = default;

void PlotPane::show_intro(const std::string& intro) {
    intro_view_->show();
    // Read-only is switched off only while the text is replaced, then switched on again.
    intro_view_->setReadOnly(false);
    intro_view_->setPlainText(QString::fromStdString(intro));
    intro_view_->setReadOnly(true);
}

void PlotPane::show_figure() {
    intro_view_->hide();
    figure_->show();
}

void PlotPane::cover() {
    intro_view_->hide();
    figure_->hide();
    banner_->cover();
}

void PlotPane::uncover() {
    banner_->hide();
    figure_->show();
    // Repaints now rather than at the next event-loop pass, so the new grid is on screen even if
    // the thread is held again at once.
    figure_->replot(QCustomPlot::rpImmediateRefresh);
}

std::vector<AxesRecord> PlotPane::draw(const SolvedSeries& series) {
    // A rebuild instead of a reuse: a series may ask for a different shape each time.
    grid_->clear();
    const auto& cells = grid_->create_cells(series.shape.rows, series.shape.cols);
    std::vector<AxesRecord> records;
    for (std::size_t i = 0; i < series.curves.size(); ++i) {
        const SeriesCurve& curve = series.curves[i];
        // curves.size() must not exceed rows × cols. For example, 5 curves in a 2 × 3 shape fill
        // cells 0 to 4.
        draw_span_line(cells[i], curve.twist, to_qcolor(curve.colour), 3.0);
        grid_->set_cell_title(int(i), QString::fromStdString(speed_text(curve.v)));
        records.push_back(AxesRecord{cells[i], curve.v, curve.colour, curve.twist});
    }
    return records;
}

QCPAxisRect* PlotPane::cell_at(const QPointF& pos) const { return grid_->cell_at(pos); }

} // namespace wing
