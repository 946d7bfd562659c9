#pragma once
// File → Save plots as…: the grid of twist plots on screen, written as a PNG, PDF or SVG page with a
// caption below it that names the wing the grid was drawn from and that wing's divergence speed.

#include <QString>
#include <optional>
#include <string>

#include "core/wing_params.hpp"

class QCustomPlot;
class QWidget;

namespace wing {

class PlotGrid;

class FigureExport {
public:
    // The figure and its grid, as the window's plot pane holds them.
    FigureExport(QCustomPlot* figure, const PlotGrid& grid);

    // Asks for the file to write, with `parent` as the dialog's owner. A name typed without a suffix
    // takes the one of the chosen file type. Empty when the dialog was cancelled.
    static QString ask_path(QWidget* parent);

    // Writes the figure as it is on screen to `path`, the type chosen by the file's suffix, with the
    // caption of `drawn_from` (the inputs the grid was drawn from) below it; a PDF carries the caption in
    // its metadata too. Returns why it could not, or nothing once the file is written. The file it
    // names is replaced only by a complete drawing, so a failure leaves an older file whole.
    std::optional<std::string> save(const QString& path, const WingParams& drawn_from) const;

private:
    QCustomPlot* figure_;
    const PlotGrid& grid_;
};

} // namespace wing
