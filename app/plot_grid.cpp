/*
 * Keeps the window's figure laid out as row 0 of the plot layout for an optional figure title and
 * row 1 for a grid of cells, each a nested two-row layout with a title text element above an axis
 * rect. The entries of cells_ and titles_ pair up by index. clear deletes the layout's elements,
 * so after it create_cells must run before any cell is titled, hidden or looked up. warm_up draws
 * on its own scratch figure and leaves this grid untouched.
 */
#include "app/plot_grid.h"

#include <qcustomplot.h>

#include "core/span_quantity.hpp"
#include "core/text_format.hpp"
#include "widgets/plot_style.h"

namespace wing {

PlotGrid::PlotGrid(QCustomPlot* figure) : figure_(figure) {
    // Clearing here also removes the axis rect a new QCustomPlot starts with.
    use_point_for_numbers(figure_);
    clear();
}

void PlotGrid::warm_up() {
    QCustomPlot scratch;
    scratch.resize(400, 300);
    const double x[] = {0.0, 1.0}, y[] = {0.0, 1.0};
    draw_span_line(scratch.axisRect(), twist_quantity(x, y), Qt::black, 3.0);
    scratch.plotLayout()->insertRow(0);
    scratch.plotLayout()->addElement(0, 0, make_title(&scratch, QString::fromStdString(speed_text(1.0)), 10));
    // The pixmap is thrown away; only the rendering matters.
    scratch.toPixmap(400, 300);
}

void PlotGrid::clear() {
    figure_->clearPlottables();
    figure_->plotLayout()->clear();
    // Drops the empty rows and columns that clear leaves, so later additions at (0,0) and (1,0)
    // start from a bare layout.
    figure_->plotLayout()->simplify();
    // The layout's clear deleted the elements these pointers named.
    cells_.clear();
    titles_.clear();
    figure_title_ = nullptr;
}

const QVector<QCPAxisRect*>& PlotGrid::create_cells(int rows, int cols) {
    // Row 0 of the figure's layout is kept for the figure title; the cells go in a grid below it.
    auto* grid = new QCPLayoutGrid;
    figure_->plotLayout()->addElement(1, 0, grid);
    // Until a title fills it, row 0 must not take a share of the height.
    figure_->plotLayout()->setRowStretchFactor(0, 0.001);
    grid->setRowSpacing(4);
    grid->setColumnSpacing(8);
    for (int i = 0; i < rows * cols; ++i) {
        auto* cell = new QCPLayoutGrid;
        // Row-major numbering: with 3 columns, cell 4 goes to row 1, column 1.
        grid->addElement(i / cols, i % cols, cell);
        cell->setRowSpacing(0);
        QCPTextElement* title = make_title(figure_, QString(), 10);
        auto* rect = new QCPAxisRect(figure_);
        cell->addElement(0, 0, title);
        cell->addElement(1, 0, rect);
        // With dragging and wheel zoom switched off, the mouse cannot move a cell's axes.
        rect->setRangeDrag(Qt::Orientations());
        rect->setRangeZoom(Qt::Orientations());
        cells_.append(rect);
        titles_.append(title);
    }
    return cells_;
}

// index must be below the cell count of the last create_cells; nothing checks it.
void PlotGrid::set_cell_title(int index, const QString& title) { titles_[index]->setText(title); }

void PlotGrid::hide_cells_from(int first) {
    for (int i = first; i < cells_.size(); ++i) {
        cells_[i]->setVisible(false);
        // Each axis is painted on its own, so hiding the rect alone would leave its frame and
        // ticks on screen.
        for (QCPAxis* axis : cells_[i]->axes()) axis->setVisible(false);
        titles_[i]->setVisible(false);
    }
}

void PlotGrid::set_figure_title(const QString& title) {
    // Made on the first call; later calls only replace its text.
    if (!figure_title_) {
        QFont font = figure_->font();
        font.setPointSizeF(13);
        font.setBold(true);
        figure_title_ = new QCPTextElement(figure_, title, font);
        figure_->plotLayout()->addElement(0, 0, figure_title_); // above the cells' grid in row 1
    }
    figure_title_->setText(title);
}

QString PlotGrid::figure_title() const { return figure_title_ ? figure_title_->text() : QString(); }

QString PlotGrid::cell_title(int index) const { return titles_[index]->text(); }

QCPAxisRect* PlotGrid::cell_at(const QPointF& pos) const {
    for (QCPAxisRect* rect : cells_)
        if (rect->visible() && rect->rect().contains(pos.toPoint())) return rect;
    return nullptr;
}

} // namespace wing
