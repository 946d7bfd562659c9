#include "app/figure_export.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QPageLayout>
#include <QPdfWriter>
#include <QSvgGenerator>
#include <QTemporaryDir>
#include <cmath>
#include <qcustomplot.h>

#include "app/plot_grid.h"
#include "app/window_style.h"
#include "core/drawn_wing.hpp"
#include "core/file_io.hpp"
#include "widgets/plot_style.h"

namespace wing {

namespace {

// The caption below the grid on a saved page, laid out in lines that fit the page's width. Its
// font is sized in pixels, the unit of the page's coordinates, so it stands in the same proportion
// to the grid on a PNG, a PDF and an SVG page.
struct CaptionBlock {
    QFont font;
    QStringList lines;
    qreal margin = 8;
    qreal line_height = 0;
    qreal ascent = 0;
    int height() const { return int(std::ceil(2 * margin + line_height * qreal(lines.size()))); }
};

// Pieces joined by ", " and filled into lines greedily; a piece is never split across lines (a
// key stays with its value) unless it is wider than a whole line, which then breaks between words.
CaptionBlock lay_out_caption(const FigureCaption& caption, int width) {
    CaptionBlock block;
    block.font = QFont(QApplication::font().family());
    block.font.setPixelSize(12);
    const QFontMetricsF metrics(block.font);
    block.line_height = metrics.lineSpacing();
    block.ascent = metrics.ascent();
    // A little to spare: the page's device may set the glyphs a shade wider than the screen measures.
    const qreal room = 0.97 * (width - 2 * block.margin);

    auto fill = [&](const QStringList& pieces) {
        // A piece keeps the comma that follows it, so pieces and words alike are joined by a blank.
        QStringList tokens;
        for (qsizetype i = 0; i < pieces.size(); ++i) {
            const QString piece = pieces[i] + (i + 1 < pieces.size() ? "," : "");
            if (metrics.horizontalAdvance(piece) > room) tokens << piece.split(' ', Qt::SkipEmptyParts);
            else tokens << piece;
        }
        QString line;
        for (const QString& token : tokens) {
            const QString candidate = line.isEmpty() ? token : line + ' ' + token;
            if (!line.isEmpty() && metrics.horizontalAdvance(candidate) > room) {
                block.lines << line;
                line = token;
            } else {
                line = candidate;
            }
        }
        if (!line.isEmpty()) block.lines << line;
    };
    QStringList inputs;
    for (const std::string& input : caption.inputs) inputs << QString::fromStdString(input);
    if (!inputs.isEmpty()) inputs.first().prepend("Wing: ");
    fill(inputs);
    fill(QString::fromStdString(caption.divergence).split(", "));
    return block;
}

void draw_caption(QPainter& painter, const CaptionBlock& block, int top) {
    painter.save();
    painter.setFont(block.font);
    painter.setPen(Qt::black);
    qreal baseline = top + block.margin + block.ascent;
    for (const QString& line : block.lines) {
        painter.drawText(QPointF(block.margin, baseline), line);
        baseline += block.line_height;
    }
    painter.restore();
}

// The PDF's own description of itself, for search tools and document managers: its title, the
// caption as its description (subject) and the wing's numbers as keywords.
QByteArray xmp_metadata(const QString& title, const QString& subject, const QStringList& keywords) {
    auto esc = [](const QString& text) { return text.toHtmlEscaped(); };
    QString bag;
    for (const QString& keyword : keywords) bag += "<rdf:li>" + esc(keyword) + "</rdf:li>";
    const QString xmp =
        "<?xpacket begin=\"\xEF\xBB\xBF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>\n"
        "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\">\n"
        "<rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\n"
        "<rdf:Description rdf:about=\"\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\" "
        "xmlns:pdf=\"http://ns.adobe.com/pdf/1.3/\" xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\">\n"
        "<dc:format>application/pdf</dc:format>\n"
        "<dc:title><rdf:Alt><rdf:li xml:lang=\"x-default\">" + esc(title) + "</rdf:li></rdf:Alt></dc:title>\n"
        "<dc:description><rdf:Alt><rdf:li xml:lang=\"x-default\">" + esc(subject) +
        "</rdf:li></rdf:Alt></dc:description>\n"
        "<dc:subject><rdf:Bag>" + bag + "</rdf:Bag></dc:subject>\n"
        "<pdf:Keywords>" + esc(keywords.join("; ")) + "</pdf:Keywords>\n"
        "<pdf:Producer>3D Wing Divergence</pdf:Producer>\n"
        "<xmp:CreatorTool>3D Wing Divergence</xmp:CreatorTool>\n"
        "</rdf:Description>\n</rdf:RDF>\n</x:xmpmeta>\n<?xpacket end=\"w\"?>";
    return xmp.toUtf8();
}

} // namespace

FigureExport::FigureExport(QCustomPlot* figure, const PlotGrid& grid) : figure_(figure), grid_(grid) {}

QString FigureExport::ask_path(QWidget* parent) {
    QString filter;
    const QString filters = "PNG image (*.png);;PDF document (*.pdf);;SVG image (*.svg)";
    QString path = QFileDialog::getSaveFileName(parent, "Save plots as", "plots.png", filters, &filter);
    if (path.isEmpty()) return path;
    if (QFileInfo(path).suffix().isEmpty())
        path += filter.startsWith("PDF") ? ".pdf" : filter.startsWith("SVG") ? ".svg" : ".png";
    return path;
}

std::optional<std::string> FigureExport::save(const QString& path, const WingParams& drawn_from) const {
    const std::string name = path.toStdString();
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix != "png" && suffix != "pdf" && suffix != "svg")
        return "Cannot save '" + name + "': the name must end in .png, .pdf or .svg.";
    try {
        // The target is checked before anything is drawn; the file it names is replaced only by a
        // complete drawing, so a failure leaves an older file whole.
        FileWriter file(name);
        // The plotting library writes to a file name: draw into a scratch folder of our own, then
        // hand the bytes to the writer, which puts them in place in one step.
        const QTemporaryDir scratch;
        if (!scratch.isValid()) return "Could not write '" + name + "': " + scratch.errorString().toStdString();
        const QString drawn = scratch.filePath("plots." + suffix);
        // The page: the grid as it is on screen, at the size the user sees it, and below it the
        // caption of the form it was drawn from (not the form as it may have been edited since).
        const FigureCaption caption = figure_caption(drawn_from);
        const int width = figure_->width(), height = figure_->height();
        const CaptionBlock block = lay_out_caption(caption, width);
        const QSize page(width, height + block.height());
        const QString title = grid_.figure_title() + " (" + QString::fromStdString(caption.short_divergence) + ")";
        const QString caption_lines = QString::fromStdString(caption_text(caption));
        auto draw_page = [&](QCPPainter& painter) {
            figure_->toPainter(&painter, width, height);
            painter.fillRect(QRect(0, height, width, page.height() - height), kPaneColour);
            draw_caption(painter, block, height);
        };
        bool saved = false;
        if (suffix == "png") {
            QImage image(page, QImage::Format_ARGB32);
            image.fill(kPaneColour);
            QCPPainter painter(&image);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setRenderHint(QPainter::TextAntialiasing);
            draw_page(painter);
            painter.end();
            image.setText("Title", title);
            image.setText("Description", caption_lines);
            image.setText("Software", "3D Wing Divergence");
            saved = image.save(drawn, "PNG");
        } else if (suffix == "pdf") {
            const SearchableThetaLabels searchable(figure_); // θ stays findable in the file's text
            QPdfWriter writer(drawn);
            writer.setCreator("3D Wing Divergence");
            writer.setTitle(title);
            QStringList keywords{"3D Wing Divergence", QString::fromStdString(caption.short_divergence)};
            for (const std::string& input : caption.inputs) keywords << QString::fromStdString(input);
            writer.setDocumentXmpMetadata(xmp_metadata(title, caption_lines, keywords));
            // One page the size of the drawing, one point per pixel at the screen's density, as the
            // plotting library's own PDF export lays it out.
            writer.setResolution(figure_->logicalDpiX());
            writer.setPageLayout(QPageLayout(QPageSize(page, QPageSize::Point, QString(), QPageSize::ExactMatch),
                                             QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));
            QCPPainter painter;
            if (painter.begin(&writer)) {
                painter.setMode(QCPPainter::pmVectorized);
                painter.setMode(QCPPainter::pmNoCaching);
                painter.setWindow(QRect(QPoint(0, 0), page));
                draw_page(painter);
                saved = painter.end();
            }
        } else {
            QSvgGenerator svg;
            svg.setFileName(drawn);
            svg.setSize(page);
            svg.setViewBox(QRect(QPoint(0, 0), page));
            svg.setTitle(title);
            svg.setDescription(caption_lines);
            QCPPainter painter;
            if (painter.begin(&svg)) {
                draw_page(painter);
                saved = painter.end();
            }
        }
        QFile result(drawn);
        if (!saved || !result.open(QIODevice::ReadOnly) || result.size() == 0) return "Could not write '" + name + "'.";
        const QByteArray bytes = result.readAll();
        file.write(std::string_view(bytes.constData(), std::size_t(bytes.size())));
        file.commit();
    } catch (const FileError& e) {
        return std::string(e.what());
    }
    return std::nullopt;
}

} // namespace wing
