#include "app/report_export.h"

#include <QApplication>
#include <QBuffer>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <algorithm>
#include <ctime>
#include <fmt/format.h>
#include <functional>
#include <memory>
#include <ostream>
#include <qcustomplot.h>
#include <vector>

#include "app/plot_grid.h"
#include "core/effectiveness_table.hpp"
#include "core/file_io.hpp"
#include "core/text_format.hpp"
#include "core/version.hpp"
#include "core/wing_file.hpp"
#include "solver/galerkin.hpp"
#include "widgets/fixed_font.h"
#include "widgets/plot_style.h"

namespace wing {
namespace {

QString qs(const std::string& text) { return QString::fromStdString(text); }

const QColor kCautionColour(176, 0, 32); // the red of the windows' status lines
const QColor kRuleColour(150, 150, 150);
const QColor kShadeColour(242, 242, 242);
// The analysis window's colours for the two models.
const QColor kTwoTermColour(31, 119, 180);
const QColor kConvergedColour("crimson");

constexpr qreal kPageMarginMm = 18;

// The faces of the document, in points; sized on the page by the writer's resolution.
struct Fonts {
    QFont title, front, heading, body, mono, table, table_header, footer;
};

// Letters set one by one, without ligatures: a PDF maps a ligature glyph ("ﬁ") back to one character
// of its own, and a search for "file" would not find "ﬁle". Qt sets no ligatures in a font with letter
// spacing; this one adds the smallest step it has (1/64 pixel), which no eye sees.
QFont without_ligatures(QFont font) {
    font.setLetterSpacing(QFont::AbsoluteSpacing, 1.0 / 64);
    return font;
}

// The same for every text of a plot: axis labels, tick labels, titles and the legend.
void plot_without_ligatures(QCustomPlot* plot) {
    for (QCPAxisRect* rect : plot->axisRects())
        for (QCPAxis* axis : rect->axes()) {
            axis->setLabelFont(without_ligatures(axis->labelFont()));
            axis->setTickLabelFont(without_ligatures(axis->tickLabelFont()));
        }
    for (QCPLayoutElement* element : plot->plotLayout()->elements(true))
        if (auto* title = element ? qobject_cast<QCPTextElement*>(element) : nullptr) title->setFont(without_ligatures(title->font()));
    if (QCPLegend* legend = plot->legend) { // the plot grid has none
        legend->setFont(without_ligatures(legend->font()));
        for (int i = 0; i < legend->itemCount(); ++i)
            if (auto* item = qobject_cast<QCPPlottableLegendItem*>(legend->item(i)))
                item->setFont(without_ligatures(item->font()));
    }
    for (int i = 0; i < plot->itemCount(); ++i)
        if (auto* text = qobject_cast<QCPItemText*>(plot->item(i))) text->setFont(without_ligatures(text->font()));
}

Fonts make_fonts() {
    const QString family = QApplication::font().family();
    auto face = [&](qreal points, bool bold = false) {
        QFont font(family);
        font.setPointSizeF(points);
        font.setBold(bold);
        return without_ligatures(font);
    };
    Fonts f{face(17, true), face(10), face(12.5, true), face(9.5), without_ligatures(fixed_pitch_font(8)), face(8.5),
            face(8.5, true), face(7.5)};
    return f;
}

// One piece of the flow: something of a known height that is painted at a place chosen later.
struct Piece {
    qreal height = 0;
    std::function<void(QCPPainter&, QPointF)> paint;
    bool gap = false;            // blank space: dropped at the top of a page
    bool keep_with_next = false; // a heading or a table's header: never the last thing on a page
    // For a row of a table: its header, painted again above the row when the row opens a page.
    std::shared_ptr<Piece> header;
};

struct Placed {
    int page;
    QPointF at;
    std::function<void(QCPPainter&, QPointF)> paint;
};

// Lays the pieces out from the top of the first page down, opening a page where the next one does not
// fit, and remembers where each goes.
class PageFlow {
public:
    explicit PageFlow(QSizeF body) : body_(body) {}

    void add(const std::vector<Piece>& pieces) {
        for (std::size_t i = 0; i < pieces.size(); ++i) {
            const Piece& p = pieces[i];
            if (p.gap) {
                if (y_ > 0) y_ += p.height;
                continue;
            }
            // A piece kept with the next needs room for the chain of pieces it holds on to (a heading,
            // the paragraph after it and the figure that paragraph introduces), unless that chain
            // could not fit on any page.
            qreal need = p.height;
            for (std::size_t j = i; pieces[j].keep_with_next;) {
                std::size_t k = j + 1;
                qreal between = 0;
                for (; k < pieces.size() && pieces[k].gap; ++k) between += pieces[k].height;
                if (k == pieces.size()) break;
                need += between + pieces[k].height;
                j = k;
            }
            if (need > body_.height()) need = p.height;
            if (y_ > 0 && y_ + need > body_.height()) {
                ++page_;
                y_ = 0;
                if (p.header) place(*p.header);
            }
            place(p);
        }
    }

    int pages() const { return page_ + 1; }
    const std::vector<Placed>& placed() const { return placed_; }

private:
    void place(const Piece& p) {
        placed_.push_back({page_, QPointF(0, y_), p.paint});
        y_ += p.height;
    }

    QSizeF body_;
    int page_ = 0;
    qreal y_ = 0;
    std::vector<Placed> placed_;
};

// Builds the pieces of the document at the writer's resolution.
class Composer {
public:
    Composer(const QPaintDevice* device, qreal width, qreal page_height)
        : device_(device), width_(width), page_height_(page_height), fonts_(make_fonts()) {}

    const Fonts& fonts() const { return fonts_; }
    const QPaintDevice* device() const { return device_; }

    // Points of the page in device units.
    qreal pt(qreal points) const { return points * device_->logicalDpiY() / 72.0; }

    Piece gap(qreal points) const { return Piece{pt(points), {}, true, false, nullptr}; }

    Piece text(const QString& text, const QFont& font, const QColor& colour = Qt::black, qreal indent = 0,
               int flags = Qt::TextWordWrap) const {
        const QFontMetricsF metrics(font, device_);
        const qreal w = width_ - indent;
        const QRectF bounds = metrics.boundingRect(QRectF(0, 0, w, 1e6), flags, text);
        const qreal h = std::max(bounds.height(), metrics.height());
        return Piece{h,
                     [=](QCPPainter& p, QPointF at) {
                         p.setFont(font);
                         p.setPen(colour);
                         p.drawText(QRectF(at.x() + indent, at.y(), w, h), flags, text);
                     },
                     false, false, nullptr};
    }

    void heading(std::vector<Piece>& out, const std::string& title) const {
        out.push_back(gap(10));
        Piece h = text(qs(title), fonts_.heading);
        h.keep_with_next = true;
        out.push_back(h);
        out.push_back(gap(3));
    }

    void paragraph(std::vector<Piece>& out, const ReportParagraph& p, bool keep_with_next) const {
        if (!p.caution) {
            out.push_back(text(qs(p.text), fonts_.body));
        } else {
            // A caution in the windows' red behind a bar of the same red, so that a reader sees it.
            Piece piece = text(qs(p.text), fonts_.body, kCautionColour, pt(8));
            const auto inner = piece.paint;
            const qreal h = piece.height, bar = pt(2);
            piece.paint = [=](QCPPainter& painter, QPointF at) {
                painter.fillRect(QRectF(at.x(), at.y(), bar, h), kCautionColour);
                inner(painter, at);
            };
            out.push_back(piece);
        }
        out.back().keep_with_next = keep_with_next;
        out.push_back(gap(4));
    }

    // File lines in the fixed-pitch face; a line too long for the page breaks anywhere.
    void lines(std::vector<Piece>& out, const ReportLines& l) const {
        const qreal pad = pt(4);
        for (std::size_t i = 0; i < l.lines.size(); ++i) {
            Piece piece = text(qs(l.lines[i]), fonts_.mono, Qt::black, pad, Qt::TextWrapAnywhere);
            const auto inner = piece.paint;
            const qreal h = piece.height;
            const qreal w = width_;
            piece.paint = [=](QCPPainter& painter, QPointF at) {
                painter.fillRect(QRectF(at.x(), at.y(), w, h), kShadeColour);
                inner(painter, at);
            };
            out.push_back(piece);
        }
        out.push_back(gap(4));
    }

    void table(std::vector<Piece>& out, const ReportTable& t) const {
        const std::size_t n = t.header.size();
        const qreal pad_x = pt(4), pad_y = pt(1.6);
        const QFontMetricsF cell(fonts_.table, device_), head(fonts_.table_header, device_);
        // Each column as wide as its widest text; when the table is wider than the page, the text
        // columns give up room and wrap, the numbers keep theirs.
        std::vector<qreal> widths(n, 0);
        for (std::size_t c = 0; c < n; ++c) {
            widths[c] = head.horizontalAdvance(qs(t.header[c]));
            for (const auto& row : t.rows) widths[c] = std::max(widths[c], cell.horizontalAdvance(qs(row[c])));
            widths[c] += 2 * pad_x + pt(1); // a little to spare: the page may set glyphs a shade wider
        }
        qreal total = 0, text_total = 0;
        for (std::size_t c = 0; c < n; ++c) {
            total += widths[c];
            if (!t.numeric[c]) text_total += widths[c];
        }
        if (total > width_ && text_total > 0) {
            const qreal room = std::max(width_ - (total - text_total), 0.25 * width_);
            for (std::size_t c = 0; c < n; ++c)
                if (!t.numeric[c]) widths[c] *= room / text_total;
        }
        total = 0;
        for (const qreal w : widths) total += w;

        auto row_piece = [=, this](const std::vector<std::string>& cells, bool header, bool shaded) {
            const QFont font = header ? fonts_.table_header : fonts_.table;
            const QFontMetricsF metrics(font, device_);
            qreal h = 0;
            std::vector<QString> texts;
            for (std::size_t c = 0; c < n; ++c) {
                texts.push_back(qs(cells[c]));
                const QRectF b = metrics.boundingRect(QRectF(0, 0, widths[c] - 2 * pad_x, 1e6), Qt::TextWordWrap, texts[c]);
                h = std::max(h, b.height());
            }
            h = std::max(h, metrics.height()) + 2 * pad_y;
            Piece piece{h,
                        [=, numeric = t.numeric](QCPPainter& p, QPointF at) {
                            if (shaded) p.fillRect(QRectF(at.x(), at.y(), total, h), kShadeColour);
                            p.setFont(font);
                            p.setPen(Qt::black);
                            qreal x = at.x();
                            for (std::size_t c = 0; c < n; ++c) {
                                const int align = (numeric[c] ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignTop;
                                p.drawText(QRectF(x + pad_x, at.y() + pad_y, widths[c] - 2 * pad_x, h - 2 * pad_y),
                                           align | Qt::TextWordWrap, texts[c]);
                                x += widths[c];
                            }
                            if (header) {
                                p.setPen(QPen(kRuleColour, 0));
                                p.drawLine(QPointF(at.x(), at.y() + h), QPointF(at.x() + total, at.y() + h));
                            }
                        },
                        false, header, nullptr};
            return piece;
        };
        auto header = std::make_shared<Piece>(row_piece(t.header, true, false));
        out.push_back(*header);
        for (std::size_t r = 0; r < t.rows.size(); ++r) {
            Piece row = row_piece(t.rows[r], false, r % 2 == 1);
            row.header = header;
            out.push_back(row);
        }
        out.push_back(gap(6));
    }

    // A plot drawn into the page as vectors: laid out at `logical` pixels (the screen's scale, where its
    // fonts are measured) and scaled to the page's width, or down to the page's height.
    void figure(std::vector<Piece>& out, QCustomPlot* plot, QSize logical) const {
        qreal scale = width_ / logical.width();
        scale = std::min(scale, 0.9 * page_height_ / logical.height());
        const qreal h = logical.height() * scale;
        out.push_back(Piece{h,
                            [=](QCPPainter& p, QPointF at) {
                                p.save();
                                p.translate(at);
                                p.scale(scale, scale);
                                plot->toPainter(&p, logical.width(), logical.height());
                                p.restore();
                            },
                            false, false, nullptr});
        out.push_back(gap(6));
    }

private:
    const QPaintDevice* device_;
    qreal width_;
    qreal page_height_;
    Fonts fonts_;
};

// The main window's plot grid: one cell per solved speed, titled by its speed, in the series' colours,
// under the window's figure title.
std::unique_ptr<QCustomPlot> twist_grid_plot(const TwistGridFigure& f, QSize logical) {
    auto plot = std::make_unique<QCustomPlot>();
    plot->setAccessibleName("Plots");
    plot->resize(logical);
    plot->setBackground(Qt::white);
    PlotGrid grid(plot.get());
    const auto& cells = grid.create_cells(f.series.shape.rows, f.series.shape.cols);
    for (std::size_t i = 0; i < f.series.curves.size(); ++i) {
        const SeriesCurve& curve = f.series.curves[i];
        draw_span_line(cells[int(i)], curve.twist, to_qcolor(curve.colour), 3.0);
        grid.set_cell_title(int(i), qs(speed_text(curve.v)));
    }
    grid.hide_cells_from(int(f.series.curves.size()));
    grid.set_figure_title(qs(f.title));
    plot_without_ligatures(plot.get());
    return plot;
}

// The analysis window's plot of η against speed: both curves, the reference V_D marked, η up to the
// report's axis top for a wing that diverges, fitted to the curves for one that does not.
std::unique_ptr<QCustomPlot> effectiveness_plot(const EffectivenessFigure& f, QSize logical) {
    auto plot = std::make_unique<QCustomPlot>();
    plot->setAccessibleName("Lift effectiveness against speed");
    plot->resize(logical);
    use_point_for_numbers(plot.get());
    plot->plotLayout()->insertRow(0);
    plot->plotLayout()->addElement(0, 0, make_title(plot.get(), "Lift effectiveness against speed", 11));
    QCPGraph* converged = add_styled_graph(plot.get(), "Converged", kConvergedColour, Qt::SolidLine);
    QCPGraph* two_term = add_styled_graph(plot.get(), "Two terms", kTwoTermColour, Qt::DashLine);
    set_graph_points(two_term, f.curves.speeds, f.curves.two_term, true);
    set_graph_points(converged, f.curves.speeds, f.curves.converged, true);
    plot->xAxis->setLabel("V [m/s]");
    plot->yAxis->setLabel(QString::fromUtf8("η [-]"));
    plot->axisRect()->setupFullAxesBox(true);
    show_grid(plot->axisRect());
    plot->legend->setVisible(true);
    double top = 1.0, bottom = 0.0;
    if (f.asymptote) {
        auto* line = new QCPItemStraightLine(plot.get());
        QPen dashed(Qt::gray, points_to_pixels(plot.get(), 1.2));
        dashed.setStyle(Qt::DotLine);
        line->setPen(dashed);
        line->point1->setCoords(*f.asymptote, 0);
        line->point2->setCoords(*f.asymptote, 1);
        auto* label = new QCPItemText(plot.get());
        label->setPositionAlignment(Qt::AlignRight | Qt::AlignBottom);
        label->position->setTypeX(QCPItemPosition::ptPlotCoords);
        label->position->setTypeY(QCPItemPosition::ptAxisRectRatio);
        label->position->setCoords(*f.asymptote, 1.0);
        label->setPadding(QMargins(4, 4, 4, 4));
        label->setText(qs("V_D = " + fixed_text(*f.asymptote, 0, 2) + " m/s"));
        top = f.axis_top;
        plot->xAxis->setRange(0, 1.05 * *f.asymptote);
        plot->axisRect()->insetLayout()->setInsetAlignment(0, Qt::AlignTop | Qt::AlignLeft);
    } else {
        for (const auto* curve : {&f.curves.two_term, &f.curves.converged})
            for (const double eta : *curve)
                if (std::isfinite(eta)) {
                    top = std::max(top, eta);
                    bottom = std::min(bottom, eta);
                }
        plot->xAxis->setRange(0, f.curves.speeds.back());
        plot->axisRect()->insetLayout()->setInsetAlignment(0, Qt::AlignBottom | Qt::AlignLeft);
    }
    const double air = 0.05 * (top - bottom);
    plot->yAxis->setRange(bottom - (bottom < 0 ? air : 0), top + air);
    plot_without_ligatures(plot.get());
    return plot;
}

} // namespace

QByteArray report_pdf(const AnalysisReport& report) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);

    // The plots are laid out at the screen's scale, where the plotting library measures their fonts;
    // the page is written at that resolution too, so a point is the same size in both.
    std::vector<std::unique_ptr<QCustomPlot>> plots;
    const int dpi = QCustomPlot().logicalDpiX();

    QPdfWriter writer(&buffer);
    writer.setResolution(dpi);
    writer.setCreator("3D Wing Divergence");
    writer.setTitle(qs(report.title));
    writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                     QMarginsF(kPageMarginMm, kPageMarginMm, kPageMarginMm, kPageMarginMm),
                                     QPageLayout::Millimeter));
    const QRectF paintable = writer.pageLayout().paintRectPixels(dpi);
    Composer compose(&writer, paintable.width(), paintable.height());
    const Fonts& fonts = compose.fonts();
    const qreal footer_height = QFontMetricsF(fonts.footer, &writer).height() + compose.pt(6);
    PageFlow flow(QSizeF(paintable.width(), paintable.height() - footer_height));

    std::vector<Piece> pieces;
    pieces.push_back(compose.text(qs(report.title), fonts.title));
    pieces.push_back(compose.gap(4));
    for (const std::string& line : report.front) pieces.push_back(compose.text(qs(line), fonts.front));
    // A plot is drawn a quarter larger than the page shows it, which sets its lettering a little smaller
    // than the text's, as a figure's is.
    const int logical_width = int(1.25 * paintable.width());
    for (const ReportSection& section : report.sections) {
        compose.heading(pieces, section.title);
        for (std::size_t b = 0; b < section.blocks.size(); ++b) {
            const ReportBlock& block = section.blocks[b];
            if (const auto* p = std::get_if<ReportParagraph>(&block)) {
                // A paragraph that introduces a table, lines or a figure stays on its page.
                const bool introduces = b + 1 < section.blocks.size() &&
                                        !std::holds_alternative<ReportParagraph>(section.blocks[b + 1]);
                compose.paragraph(pieces, *p, introduces);
            } else if (const auto* l = std::get_if<ReportLines>(&block)) {
                compose.lines(pieces, *l);
            } else if (const auto* t = std::get_if<ReportTable>(&block)) {
                compose.table(pieces, *t);
            } else if (const auto* g = std::get_if<TwistGridFigure>(&block)) {
                // The cells keep their shape from one row to four.
                const double aspect = std::min(1.2, 0.2 + 0.25 * g->series.shape.rows);
                const QSize logical(logical_width, int(aspect * logical_width));
                plots.push_back(twist_grid_plot(*g, logical));
                compose.figure(pieces, plots.back().get(), logical);
            } else if (const auto* e = std::get_if<EffectivenessFigure>(&block)) {
                const QSize logical(logical_width, int(0.5 * logical_width));
                plots.push_back(effectiveness_plot(*e, logical));
                compose.figure(pieces, plots.back().get(), logical);
            }
        }
    }
    flow.add(pieces);

    // θ in the plots' axis labels is the mathematical italic letter, which a PDF cannot map back to
    // text; the plain θ in an italic face takes its place while the pages are written.
    std::vector<std::unique_ptr<SearchableThetaLabels>> searchable;
    for (const auto& plot : plots) searchable.push_back(std::make_unique<SearchableThetaLabels>(plot.get()));

    QCPPainter painter;
    if (!painter.begin(&writer)) return {};
    painter.setMode(QCPPainter::pmVectorized);
    painter.setMode(QCPPainter::pmNoCaching);
    painter.setRenderHint(QPainter::Antialiasing);
    const QString footer_left = qs(fmt::format("3D Wing Divergence {} · {}", kVersion, report.title));
    for (int page = 0; page < flow.pages(); ++page) {
        if (page > 0) writer.newPage();
        for (const Placed& p : flow.placed())
            if (p.page == page) p.paint(painter, p.at);
        const QRectF footer(0, paintable.height() - footer_height + compose.pt(6), paintable.width(),
                            footer_height - compose.pt(6));
        painter.setPen(QPen(kRuleColour, 0));
        painter.drawLine(footer.topLeft() - QPointF(0, compose.pt(3)), footer.topRight() - QPointF(0, compose.pt(3)));
        painter.setFont(fonts.footer);
        painter.setPen(Qt::darkGray);
        const QString number = qs(fmt::format("page {} of {}", page + 1, flow.pages()));
        const qreal number_width = QFontMetricsF(fonts.footer, &writer).horizontalAdvance(number) + compose.pt(6);
        const QString left = QFontMetricsF(fonts.footer, &writer)
                                 .elidedText(footer_left, Qt::ElideMiddle, footer.width() - number_width);
        painter.drawText(footer, Qt::AlignLeft | Qt::AlignTop, left);
        painter.drawText(footer, Qt::AlignRight | Qt::AlignTop, number);
    }
    if (!painter.end()) return {};
    searchable.clear();
    buffer.close();
    return bytes;
}

std::optional<ReportFailure> export_report(const std::string& path, const ReportSource& source) {
    try {
        // The target is checked before anything is laid out; it is replaced only by a whole report.
        FileWriter file(path);
        const AnalysisReport report = analysis_report(source);
        const QByteArray bytes = report_pdf(report);
        if (bytes.isEmpty()) return ReportFailure{ReportFailure::Kind::output, "Could not write '" + path + "'."};
        file.write(std::string_view(bytes.constData(), std::size_t(bytes.size())));
        file.commit();
    } catch (const ReportRefused& e) {
        return ReportFailure{ReportFailure::Kind::refused, e.what()};
    } catch (const SolverError& e) {
        return ReportFailure{ReportFailure::Kind::solver, std::string("The solver cannot take this wing: ") + e.what()};
    } catch (const FileError& e) {
        return ReportFailure{ReportFailure::Kind::output, e.what()};
    }
    return std::nullopt;
}

QString ask_report_path(QWidget* parent, const QString& wing_file) {
    const QString start = wing_file.isEmpty()
                              ? QString("report.pdf")
                              : QFileInfo(wing_file).absolutePath() + "/" + QFileInfo(wing_file).completeBaseName() +
                                    "_report.pdf";
    QString path = QFileDialog::getSaveFileName(parent, "Export report", start, "PDF document (*.pdf)");
    if (!path.isEmpty() && QFileInfo(path).suffix().isEmpty()) path += ".pdf";
    return path;
}

int report_command(const std::string& wing_file, const std::string& output, std::ostream& err) {
    ReportSource source;
    try {
        source.texts = read_wing_file(wing_file);
    } catch (const WingFileError& e) {
        err << "wing-divergence: " << e.what() << std::endl;
        return 2;
    } catch (const FileError& e) {
        err << "wing-divergence: " << e.what() << std::endl;
        return 2;
    }
    // Writing the report over the wing it reports on would lose the wing.
    if (same_file(wing_file, output)) {
        err << "wing-divergence: " << output << " is the wing file itself; name another file after -o" << std::endl;
        return 2;
    }
    source.wing_name = QFileInfo(QString::fromLocal8Bit(wing_file.c_str())).fileName().toStdString();
    source.written = std::time(nullptr);
    const auto failure = export_report(output, source);
    if (!failure) return 0;
    err << "wing-divergence: " << failure->why << std::endl;
    switch (failure->kind) {
    case ReportFailure::Kind::refused: return 2;
    case ReportFailure::Kind::solver: return 3;
    case ReportFailure::Kind::output: return 4;
    }
    return 4;
}

} // namespace wing
