#include "widgets/log_view.h"

#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QScrollBar>
#include <QTimer>
#include <algorithm>

#include "widgets/fixed_font.h"

namespace wing {
namespace {

constexpr int kFrameMs = 16; // at most one repaint per frame of a 60 Hz screen
constexpr std::size_t kBlockBytes = std::size_t(1) << 20;
constexpr int kMargin = 4;

std::size_t code_points(std::string_view s) {
    std::size_t n = 0;
    for (unsigned char c : s) n += (c & 0xC0) != 0x80;
    return n;
}

} // namespace

LogView::LogView(QWidget* parent) : QAbstractScrollArea(parent) {
    setFont(fixed_pitch_font(10));
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setBackgroundRole(QPalette::Base);
    viewport()->setAutoFillBackground(true);
    // Address space for a million lines up front: pages are only touched as lines arrive, and the
    // index is never copied while a long sweep logs.
    lines_.reserve(std::size_t(1) << 20);
    flush_timer_ = new QTimer(this);
    flush_timer_->setSingleShot(true);
    flush_timer_->setInterval(kFrameMs);
    connect(flush_timer_, &QTimer::timeout, this, &LogView::flush);
    update_metrics();
}

std::string_view LogView::line_view(std::size_t i) const {
    const LineRef& ref = lines_[i];
    if (ref.length == 0) return {}; // an empty line owns no bytes, and maybe no block exists yet
    return std::string_view(blocks_[ref.block].get() + ref.offset, ref.length);
}

std::string LogView::line(std::size_t i) const { return std::string(line_view(i)); }

QString LogView::text() const {
    QString all;
    for (std::size_t i = 0; i < line_count(); ++i) {
        const auto l = line_view(i);
        all += QString::fromUtf8(l.data(), qsizetype(l.size()));
        all += '\n';
    }
    return all;
}

int LogView::columns() const { return std::max(1, (viewport()->width() - 2 * kMargin) / char_width_); }

std::vector<std::string_view> LogView::wrap(std::string_view s, int cols) {
    std::vector<std::string_view> rows;
    cols = std::max(cols, 1);
    while (code_points(s) > std::size_t(cols)) {
        // Byte offset of the first code point that does not fit.
        std::size_t cut = 0;
        for (int n = 0; cut < s.size(); ++cut) {
            if ((static_cast<unsigned char>(s[cut]) & 0xC0) == 0x80) continue;
            if (n == cols) break;
            ++n;
        }
        // Break at the last blank that keeps the row within the width (the blank itself may be the
        // first character that does not fit); a word longer than a row is cut.
        const std::size_t space = s.substr(0, cut + 1).find_last_of(' ');
        const std::size_t end = (space == std::string_view::npos || space == 0) ? cut : space;
        rows.push_back(s.substr(0, end));
        s.remove_prefix(end);
        while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
    }
    rows.push_back(s);
    return rows;
}

int LogView::rows_of(std::string_view l) const {
    const int cols = columns();
    return code_points(l) <= std::size_t(cols) ? 1 : int(wrap(l, cols).size());
}

void LogView::rebuild_rows() {
    row_before_.clear();
    total_rows_ = line_count();
    if (longest_line_ <= std::size_t(columns())) return; // nothing wraps: one row per line
    row_before_.reserve(line_count());
    std::size_t rows = 0;
    for (std::size_t i = 0; i < line_count(); ++i) {
        row_before_.push_back(rows);
        rows += rows_of(line_view(i));
    }
    total_rows_ = rows;
}

void LogView::append_line(std::string_view utf8) {
    if (utf8.empty()) {
        lines_.push_back(LineRef{0, 0, 0});
    } else {
        if (utf8.size() > block_capacity_ - block_used_) {
            block_capacity_ = std::max(kBlockBytes, utf8.size());
            blocks_.push_back(std::make_unique_for_overwrite<char[]>(block_capacity_));
            block_used_ = 0;
        }
        std::copy(utf8.begin(), utf8.end(), blocks_.back().get() + block_used_);
        lines_.push_back(LineRef{std::uint32_t(blocks_.size() - 1), std::uint32_t(block_used_), std::uint32_t(utf8.size())});
        block_used_ += utf8.size();
    }
    const std::size_t length = code_points(utf8);
    longest_line_ = std::max(longest_line_, length);
    if (!row_before_.empty()) {
        row_before_.push_back(total_rows_);
        total_rows_ += rows_of(utf8);
    } else if (longest_line_ > std::size_t(columns())) {
        rebuild_rows(); // the first line that wraps: count rows line by line from now on
    } else {
        total_rows_ = line_count();
    }
    schedule_flush();
}

void LogView::schedule_flush() {
    if (!flush_timer_->isActive()) flush_timer_->start();
}

void LogView::flush() {
    const int page = std::max(1, viewport()->height() / line_height_);
    QScrollBar* bar = verticalScrollBar();
    bar->setPageStep(page);
    bar->setRange(0, int(std::max<std::ptrdiff_t>(0, std::ptrdiff_t(total_rows_) - page + 1)));
    bar->setValue(bar->maximum()); // the end stays in view after every line
    viewport()->update();
}

void LogView::paintEvent(QPaintEvent*) {
    QPainter painter(viewport());
    painter.setPen(palette().color(QPalette::Text));
    const std::size_t first_row = std::size_t(verticalScrollBar()->value());
    const int visible_rows = viewport()->height() / line_height_ + 2;
    const int ascent = fontMetrics().ascent();

    // The first line that has rows on screen.
    std::size_t line = first_row;
    std::size_t row = first_row;
    if (!row_before_.empty()) {
        line = std::size_t(std::upper_bound(row_before_.begin(), row_before_.end(), first_row) - row_before_.begin());
        line = line > 0 ? line - 1 : 0;
        row = line < row_before_.size() ? row_before_[line] : total_rows_;
    }
    const int cols = columns();
    for (int y = int(row - first_row) * line_height_; line < line_count() && y < visible_rows * line_height_; ++line) {
        const auto l = line_view(line);
        const auto pieces = row_before_.empty() ? std::vector<std::string_view>{l} : wrap(l, cols);
        for (const auto& piece : pieces) {
            if (y + line_height_ > 0)
                painter.drawText(kMargin, y + ascent + 2, QString::fromUtf8(piece.data(), qsizetype(piece.size())));
            y += line_height_;
        }
    }
}

void LogView::resizeEvent(QResizeEvent* e) {
    QAbstractScrollArea::resizeEvent(e);
    rebuild_rows();
    flush();
}

void LogView::update_metrics() {
    line_height_ = std::max(1, fontMetrics().lineSpacing());
    char_width_ = std::max(1, fontMetrics().horizontalAdvance(QLatin1Char('0')));
}

void LogView::changeEvent(QEvent* e) {
    QAbstractScrollArea::changeEvent(e);
    if (e->type() == QEvent::FontChange) update_metrics();
}

void LogView::contextMenuEvent(QContextMenuEvent* e) {
    QMenu menu(this);
    menu.addAction("Copy the whole log", this, [this] { QGuiApplication::clipboard()->setText(text()); });
    menu.exec(e->globalPos());
}

void LogView::keyPressEvent(QKeyEvent* e) {
    if (e->matches(QKeySequence::Copy)) {
        QGuiApplication::clipboard()->setText(text());
        return;
    }
    QScrollBar* bar = verticalScrollBar();
    switch (e->key()) {
    case Qt::Key_Home: bar->setValue(0); break;
    case Qt::Key_End: bar->setValue(bar->maximum()); break;
    case Qt::Key_PageUp: bar->triggerAction(QAbstractSlider::SliderPageStepSub); break;
    case Qt::Key_PageDown: bar->triggerAction(QAbstractSlider::SliderPageStepAdd); break;
    case Qt::Key_Up: bar->triggerAction(QAbstractSlider::SliderSingleStepSub); break;
    case Qt::Key_Down: bar->triggerAction(QAbstractSlider::SliderSingleStepAdd); break;
    default: QAbstractScrollArea::keyPressEvent(e); return;
    }
}

} // namespace wing
