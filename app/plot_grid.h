#pragma once
// The figure of the main window: a figure title above a grid of plot cells, numbered row by row.
// Each cell is an axis rect with a title of its own; cells after the last plot are hidden.

#include <QString>
#include <QVector>

class QCustomPlot;
class QCPAxisRect;
class QCPLayoutGrid;
class QCPTextElement;
class QPointF;

namespace wing {

class PlotGrid {
public:
    explicit PlotGrid(QCustomPlot* figure);

    // Draws one throwaway plot off screen, with a cell title and the axis labels. The first plot a
    // process draws pays for loading fonts (the italic θ comes from a fallback face) and filling
    // glyph caches; run this while the user reads the introduction, so the first Calculate does not.
    static void warm_up();

    // Removes every cell and the figure title.
    void clear();
    // Creates rows × cols empty cells; returns them in row order.
    const QVector<QCPAxisRect*>& create_cells(int rows, int cols);
    void set_cell_title(int index, const QString& title);
    // Hides the cells from `first` on: they are neither drawn nor found by cell_at.
    void hide_cells_from(int first);
    void set_figure_title(const QString& title);

    // The visible cell whose plotting area (the framed data rectangle, without title, tick labels
    // and axis labels) contains pos, or nullptr.
    QCPAxisRect* cell_at(const QPointF& pos) const;

    const QVector<QCPAxisRect*>& cells() const { return cells_; }
    QString figure_title() const;
    QString cell_title(int index) const;

private:
    QCustomPlot* figure_;
    QVector<QCPAxisRect*> cells_;
    QVector<QCPTextElement*> titles_;
    QCPTextElement* figure_title_ = nullptr;
};

} // namespace wing
