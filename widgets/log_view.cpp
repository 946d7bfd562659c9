#include "widgets/log_view.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyleHints>
#include <QStyleOptionSlider>
#include <QTextBoundaryFinder>
#include <QTextLayout>
#include <QTimer>
#include <algorithm>
#include <climits>

#include "widgets/fixed_font.h"

namespace wing {
namespace {

constexpr int kFrameMs = 16; // at most one repaint per frame of a 60 Hz screen
constexpr std::size_t kBlockBytes = std::size_t(1) << 20;
constexpr int kMargin = 4;
constexpr int kTop = 2; // the text of a row sits this far below the row's top
constexpr std::size_t kLinesPerMark = 256; // a few kB of marks for a million lines
constexpr int kAutoScrollMs = 50;          // while a drag holds the pointer above or below the text

LogView::AccessibilityListener accessibility_listener = nullptr;

std::size_t code_points(std::string_view s) {
    std::size_t n = 0;
    for (unsigned char c : s) n += (c & 0xC0) != 0x80;
    return n;
}

// Code points and UTF-16 code units of well-formed UTF-8 in one pass: an appended line is counted
// both ways, a million times in a long sweep.
std::pair<std::size_t, std::int64_t> code_points_and_units(std::string_view s) {
    std::size_t points = 0, beyond_bmp = 0;
    for (unsigned char c : s) {
        points += (c & 0xC0) != 0x80;
        beyond_bmp += c >= 0xF0;
    }
    return {points, std::int64_t(points + beyond_bmp)};
}

// UTF-16 code units of well-formed UTF-8: one per code point, two for those beyond the Basic
// Multilingual Plane (the ones with a four-byte encoding).
std::int64_t utf16_units(std::string_view s) {
    std::int64_t n = 0;
    for (unsigned char c : s) n += ((c & 0xC0) != 0x80) + (c >= 0xF0);
    return n;
}

QString from_utf8(std::string_view s) { return QString::fromUtf8(s.data(), qsizetype(s.size())); }

// The column, in UTF-16 code units, at which `piece` (a row of `line`) starts within the line.
std::int64_t column_of(std::string_view line, std::string_view piece) {
    return utf16_units(line.substr(0, std::size_t(piece.data() - line.data())));
}

int to_int(std::int64_t offset) { return int(std::clamp<std::int64_t>(offset, INT_MIN, INT_MAX)); }

// One row laid out as the painter draws it (one line, never wrapped), to find where its characters lie.
struct RowLayout {
    QTextLayout layout;
    QTextLine line;
    RowLayout(const QString& text, const QFont& font, QPaintDevice* device) : layout(text, font, device) {
        QTextOption option;
        option.setWrapMode(QTextOption::NoWrap);
        layout.setTextOption(option);
        layout.beginLayout();
        line = layout.createLine();
        line.setLineWidth(1e6);
        layout.endLayout();
    }
    qreal x_of(std::int64_t column) const { return line.cursorToX(int(column)); }
};

// The log's scroll bar. A sweep moves it every frame, but over a million rows its handle moves by a
// pixel only every few thousand: it is redrawn only when what it shows changes (the handle, or
// whether it stands at either end), which spares the GUI thread a whole scroll-bar paint per frame.
class LogScrollBar : public QScrollBar {
public:
    LogScrollBar() : QScrollBar(Qt::Vertical) {}

    // Page, range and value at once, judged by how the bar looks once all three are set: the
    // passing state in between (the value short of a new maximum) is never drawn.
    void set_all(int page, int maximum, int value) {
        batching_ = true;
        setPageStep(page);
        setRange(0, maximum);
        setValue(value);
        batching_ = false;
        if (look() != painted_) update();
    }

protected:
    void sliderChange(SliderChange change) override {
        if (batching_ || (change != SliderOrientationChange && look() == painted_)) return;
        QScrollBar::sliderChange(change);
    }
    void paintEvent(QPaintEvent* e) override {
        painted_ = look();
        QScrollBar::paintEvent(e);
    }

private:
    struct Look {
        QRect handle;
        bool at_minimum = false, at_maximum = false;
        bool operator==(const Look&) const = default;
    };
    Look look() const {
        QStyleOptionSlider option;
        initStyleOption(&option);
        return {style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, this),
                value() == minimum(), value() == maximum()};
    }
    Look painted_; // what the last paint showed: none yet
    bool batching_ = false;
};

} // namespace

// The log as one read-only text for assistive technology: its characters, caret and selection, by
// offsets in UTF-16 code units into the whole log with a line feed after every line.
class LogViewAccessible : public QAccessibleWidget, public QAccessibleTextInterface {
public:
    explicit LogViewAccessible(LogView* view) : QAccessibleWidget(view, QAccessible::EditableText) {}

    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        state.readOnly = true;
        state.multiLine = true;
        state.selectableText = true;
        state.focusable = true;
        return state;
    }

    using QAccessibleWidget::text;

    QString text(int start, int end) const override {
        return view()->text_between(view()->position_at(start), view()->position_at(end));
    }

    int characterCount() const override { return to_int(view()->character_count()); }

    int cursorPosition() const override { return to_int(view()->offset_of(view()->cursor_position())); }

    void setCursorPosition(int position) override {
        const auto place = view()->position_at(position);
        view()->set_selection(place, place);
    }

    int selectionCount() const override { return view()->has_selection() ? 1 : 0; }

    void selection(int index, int* start, int* end) const override {
        *start = *end = 0;
        if (index != 0 || !view()->has_selection()) return;
        const auto [from, to] = view()->selection();
        *start = to_int(view()->offset_of(from));
        *end = to_int(view()->offset_of(to));
    }

    // One selection at most: a new one replaces it.
    void addSelection(int start, int end) override { setSelection(0, start, end); }
    void setSelection(int index, int start, int end) override {
        if (index == 0) view()->set_selection(view()->position_at(start), view()->position_at(end));
    }
    void removeSelection(int index) override {
        if (index == 0) view()->set_selection(view()->cursor_position(), view()->cursor_position());
    }

    QString textAtOffset(int offset, QAccessible::TextBoundaryType boundary, int* start, int* end) const override {
        const std::int64_t count = view()->character_count();
        *start = *end = -1;
        if (offset < 0 || offset > count) return {};
        if (boundary == QAccessible::NoBoundary) {
            *start = 0;
            *end = to_int(count);
            return view()->text();
        }
        *start = *end = offset;
        if (offset == count) return {}; // the end of the text: nothing lies there
        const LogView::Position place = view()->position_at(offset);
        const QString line = view()->line_string(place.line);
        const std::int64_t line_start = offset - place.column;
        qsizetype from = place.column, to = place.column + 1; // the line end by itself
        switch (boundary) {
        case QAccessible::CharBoundary:
            if (from < line.size() && line.at(from).isHighSurrogate()) to = from + 2;
            break;
        case QAccessible::WordBoundary:
            if (from < line.size()) {
                const auto [begin, after] = view()->unit_at(place, LogView::Unit::word);
                from = begin.column;
                to = after.column;
            }
            break;
        default: // a line of the log is its sentence, paragraph and line, with its line end
            from = 0;
            to = line.size() + 1;
            break;
        }
        *start = to_int(line_start + from);
        *end = to_int(line_start + to);
        return to <= line.size() ? line.mid(from, to - from) : line.mid(from) + QLatin1Char('\n');
    }

    QString textBeforeOffset(int offset, QAccessible::TextBoundaryType boundary, int* start, int* end) const override {
        textAtOffset(offset, boundary, start, end);
        if (*start <= 0 || boundary == QAccessible::NoBoundary) {
            *start = *end = *start < 0 ? -1 : 0;
            return {};
        }
        return textAtOffset(*start - 1, boundary, start, end);
    }

    QString textAfterOffset(int offset, QAccessible::TextBoundaryType boundary, int* start, int* end) const override {
        textAtOffset(offset, boundary, start, end);
        if (*start < 0 || *end >= characterCount() || boundary == QAccessible::NoBoundary) {
            if (*start >= 0) *start = *end = characterCount();
            return {};
        }
        return textAtOffset(*end, boundary, start, end);
    }

    QRect characterRect(int offset) const override {
        const QRect rect = view()->character_rect(view()->position_at(offset));
        return QRect(view()->viewport()->mapToGlobal(rect.topLeft()), rect.size());
    }

    int offsetAtPoint(const QPoint& point) const override {
        const QPoint local = view()->viewport()->mapFromGlobal(point);
        if (!view()->viewport()->rect().contains(local)) return -1;
        return to_int(view()->offset_of(view()->position_at_point(local, true)));
    }

    void scrollToSubstring(int start, int) override { view()->scroll_to_line(view()->position_at(start).line); }

    QString attributes(int, int* start, int* end) const override {
        *start = 0; // one plain run: the whole text
        *end = characterCount();
        return {};
    }

private:
    LogView* view() const { return static_cast<LogView*>(widget()); }
};

namespace {

QAccessibleInterface* accessible_log_view(const QString&, QObject* object) {
    if (auto* view = qobject_cast<LogView*>(object)) return new LogViewAccessible(view);
    return nullptr;
}

// Installed before any log view exists, so that none is ever described as a plain scroll area.
void install_accessible_log_view() { QAccessible::installFactory(&accessible_log_view); }
Q_CONSTRUCTOR_FUNCTION(install_accessible_log_view)

} // namespace

LogView::LogView(QWidget* parent) : QAbstractScrollArea(parent) {
    setFont(fixed_pitch_font(10));
    setAccessibleName("Sweep log");
    setVerticalScrollBar(new LogScrollBar);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setBackgroundRole(QPalette::Base);
    viewport()->setAutoFillBackground(true);
    viewport()->setCursor(Qt::IBeamCursor);
    // Address space for a million lines up front: pages are only touched as lines arrive, and the
    // index is never copied while a long sweep logs.
    lines_.reserve(std::size_t(1) << 20);
    flush_timer_ = new QTimer(this);
    flush_timer_->setSingleShot(true);
    flush_timer_->setInterval(kFrameMs);
    connect(flush_timer_, &QTimer::timeout, this, &LogView::flush);
    scroll_timer_ = new QTimer(this);
    scroll_timer_->setInterval(kAutoScrollMs);
    connect(scroll_timer_, &QTimer::timeout, this, &LogView::auto_scroll);
    update_metrics();
}

void LogView::set_accessibility_listener(AccessibilityListener listener) { accessibility_listener = listener; }

std::string_view LogView::line_view(std::size_t i) const {
    const LineRef& ref = lines_[i];
    if (ref.length == 0) return {}; // an empty line owns no bytes, and maybe no block exists yet
    return std::string_view(blocks_[ref.block].get() + ref.offset, ref.length);
}

std::string LogView::line(std::size_t i) const { return std::string(line_view(i)); }

QString LogView::line_string(std::size_t i) const { return from_utf8(line_view(i)); }

std::int64_t LogView::line_length(std::size_t i) const { return utf16_units(line_view(i)); }

QString LogView::text() const {
    QString all;
    all.reserve(qsizetype(characters_));
    for (std::size_t i = 0; i < line_count(); ++i) {
        all += line_string(i);
        all += '\n';
    }
    return all;
}

// ---- places in the text -------------------------------------------------------------------------

LogView::Position LogView::clamped(Position place) const {
    if (place.line >= line_count()) return {line_count(), 0};
    place.column = std::clamp<std::int64_t>(place.column, 0, line_length(place.line));
    return place;
}

LogView::Position LogView::position_at(std::int64_t offset) const {
    if (offset <= 0 || lines_.empty()) return {};
    if (offset >= characters_) return {line_count(), 0};
    const std::size_t mark = std::size_t(std::upper_bound(marks_.begin(), marks_.end(), offset) - marks_.begin()) - 1;
    std::int64_t start = marks_[mark];
    for (std::size_t line = mark * kLinesPerMark;; ++line) {
        const std::int64_t length = line_length(line);
        if (offset <= start + length) return {line, offset - start};
        start += length + 1;
    }
}

std::int64_t LogView::offset_of(Position place) const {
    place = clamped(place);
    if (place.line >= line_count()) return characters_;
    const std::size_t mark = place.line / kLinesPerMark;
    std::int64_t start = marks_[mark];
    for (std::size_t line = mark * kLinesPerMark; line < place.line; ++line) start += line_length(line) + 1;
    return start + place.column;
}

QString LogView::text_between(Position from, Position to) const {
    from = clamped(from);
    to = clamped(to);
    QString between;
    if (!(from < to)) return between;
    between.reserve(qsizetype(offset_of(to) - offset_of(from)));
    for (std::size_t line = from.line; line < line_count(); ++line) {
        const QString text = line_string(line);
        const qsizetype begin = line == from.line ? qsizetype(from.column) : 0;
        if (line == to.line) {
            between += QStringView(text).mid(begin, qsizetype(to.column) - begin);
            break;
        }
        between += QStringView(text).mid(begin);
        between += '\n';
    }
    return between;
}

// ---- appending and layout -----------------------------------------------------------------------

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

std::vector<std::string_view> LogView::rows_of_line(std::string_view l) const {
    return row_before_.empty() ? std::vector<std::string_view>{l} : wrap(l, columns());
}

int LogView::rows_of(std::string_view l) const {
    const int cols = columns();
    return code_points(l) <= std::size_t(cols) ? 1 : int(wrap(l, cols).size());
}

std::size_t LogView::first_row_of(std::size_t line) const {
    if (row_before_.empty()) return std::min(line, total_rows_);
    return line < row_before_.size() ? row_before_[line] : total_rows_;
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
    // Places in the text are counted from the bytes, which holds for well-formed UTF-8 only (no
    // stray or missing continuation bytes, overlong forms or surrogates): any other bytes are stored
    // as the replacement characters that decoding would show for them.
    QByteArray repaired;
    if (!QByteArrayView(utf8.data(), qsizetype(utf8.size())).isValidUtf8()) {
        repaired = from_utf8(utf8).toUtf8();
        utf8 = std::string_view(repaired.constData(), std::size_t(repaired.size()));
    }
    if (lines_.size() % kLinesPerMark == 0) marks_.push_back(characters_);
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
    const auto [length, units] = code_points_and_units(utf8);
    characters_ += units + 1;
    const bool longer = length > longest_line_;
    longest_line_ = std::max(longest_line_, length);
    if (!row_before_.empty()) {
        row_before_.push_back(total_rows_);
        total_rows_ += rows_of(utf8);
    } else if (longer && longest_line_ > std::size_t(columns())) {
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
    flush_timer_->stop(); // when called directly, the frame that was due has nothing left to do
    const int page = std::max(1, viewport()->height() / line_height_);
    // The end stays in view after every line.
    const int last = int(std::max<std::ptrdiff_t>(0, std::ptrdiff_t(total_rows_) - page + 1));
    static_cast<LogScrollBar*>(verticalScrollBar())->set_all(page, last, last);
    viewport()->update();
    // Assistive technology hears of the new lines once a frame too, as one insertion at the end.
    if (announced_lines_ < line_count() && accessibility_listening()) {
        const Position from{announced_lines_, 0};
        QAccessibleTextInsertEvent event(this, to_int(offset_of(from)), text_between(from, {line_count(), 0}));
        event.setCursorPosition(to_int(offset_of(cursor_)));
        notify_accessibility(&event);
    }
    announced_lines_ = line_count();
}

bool LogView::accessibility_listening() const { return accessibility_listener || QAccessible::isActive(); }

void LogView::notify_accessibility(QAccessibleEvent* event) const {
    if (accessibility_listener) accessibility_listener(event);
    else QAccessible::updateAccessibility(event);
}

// ---- painting and geometry ----------------------------------------------------------------------

void LogView::paintEvent(QPaintEvent*) {
    QPainter painter(viewport());
    painter.setPen(palette().color(QPalette::Text));
    const std::size_t first_row = std::size_t(verticalScrollBar()->value());
    const int visible_rows = viewport()->height() / line_height_ + 2;
    const int ascent = fontMetrics().ascent();
    const auto [selected_from, selected_to] = selection();

    // The first line that has rows on screen.
    std::size_t line = first_row;
    std::size_t row = first_row;
    if (!row_before_.empty()) {
        line = std::size_t(std::upper_bound(row_before_.begin(), row_before_.end(), first_row) - row_before_.begin());
        line = line > 0 ? line - 1 : 0;
        row = line < row_before_.size() ? row_before_[line] : total_rows_;
    }
    for (int y = int(row - first_row) * line_height_; line < line_count() && y < visible_rows * line_height_; ++line) {
        const auto l = line_view(line);
        const auto pieces = rows_of_line(l);
        // The selected columns of this line; beyond its length when its line end is selected too.
        std::int64_t from = 0, to = 0;
        if (has_selection() && selected_from.line <= line && line <= selected_to.line) {
            from = line == selected_from.line ? selected_from.column : 0;
            to = line == selected_to.line ? selected_to.column : INT64_MAX;
        }
        for (const auto& piece : pieces) {
            if (y + line_height_ > 0) {
                const QString text = from_utf8(piece);
                const int baseline = y + kTop + ascent;
                const std::int64_t start = column_of(l, piece);
                const std::int64_t end = start + text.size();
                // Selected characters of this row, and whether the selection goes on past its end
                // (into the blanks of a wrap or the line end), which shows as one more blank.
                const std::int64_t a = std::max(from, start), b = std::min(to, end);
                const bool past_end = to > end && from <= end;
                if (a < b || past_end) {
                    const RowLayout layout(text, font(), viewport());
                    const qreal left = kMargin + layout.x_of(std::min(a, end) - start);
                    const qreal right = kMargin + layout.x_of(std::max(a, b) - start) + (past_end ? char_width_ : 0);
                    const QRectF band(QPointF(left, y + kTop), QPointF(right, y + kTop + line_height_));
                    painter.fillRect(band, palette().color(QPalette::Highlight));
                    painter.drawText(kMargin, baseline, text);
                    painter.save();
                    painter.setClipRect(band);
                    painter.setPen(palette().color(QPalette::HighlightedText));
                    painter.drawText(kMargin, baseline, text);
                    painter.restore();
                } else {
                    painter.drawText(kMargin, baseline, text);
                }
            }
            y += line_height_;
        }
    }
}

QRect LogView::character_rect(Position place) const {
    place = clamped(place);
    const int first_row = verticalScrollBar()->value();
    if (place.line >= line_count())
        return QRect(kMargin, kTop + int(std::int64_t(total_rows_) - first_row) * line_height_, char_width_, line_height_);
    const auto l = line_view(place.line);
    const auto pieces = rows_of_line(l);
    // The row that holds the column; a column in the blanks of a wrap lies at the end of the row before.
    std::size_t k = 0;
    std::int64_t start = 0, end = 0;
    for (; k < pieces.size(); ++k) {
        start = column_of(l, pieces[k]);
        end = start + utf16_units(pieces[k]);
        if (place.column <= end || k + 1 == pieces.size()) break;
    }
    const RowLayout layout(from_utf8(pieces[k]), font(), viewport());
    const std::int64_t column = std::clamp(place.column, start, end) - start;
    const qreal left = layout.x_of(column);
    const qreal width = column < end - start ? layout.x_of(column + 1) - left : char_width_;
    const std::int64_t row = std::int64_t(first_row_of(place.line) + k) - first_row;
    return QRect(kMargin + qRound(left), kTop + int(row * line_height_), std::max(1, qRound(width)), line_height_);
}

LogView::Position LogView::position_at_point(QPoint point, bool on_character) const {
    if (lines_.empty()) return {};
    const int y = point.y() - kTop;
    const std::int64_t row = std::int64_t(verticalScrollBar()->value()) + (y >= 0 ? y / line_height_ : -1 - (-y - 1) / line_height_);
    if (row < 0) return {};
    if (row >= std::int64_t(total_rows_)) return {line_count() - 1, line_length(line_count() - 1)};
    std::size_t line = std::size_t(row), k = 0;
    if (!row_before_.empty()) {
        line = std::size_t(std::upper_bound(row_before_.begin(), row_before_.end(), std::size_t(row)) - row_before_.begin()) - 1;
        k = std::size_t(row) - row_before_[line];
    }
    const auto l = line_view(line);
    const auto pieces = rows_of_line(l);
    const auto piece = pieces[std::min(k, pieces.size() - 1)];
    const std::int64_t start = column_of(l, piece);
    const RowLayout layout(from_utf8(piece), font(), viewport());
    const int column = layout.line.xToCursor(point.x() - kMargin, on_character ? QTextLine::CursorOnCharacter
                                                                                : QTextLine::CursorBetweenCharacters);
    return {line, start + std::max(0, column)};
}

void LogView::scroll_to_line(std::size_t line) {
    QScrollBar* bar = verticalScrollBar();
    bar->setValue(int(std::min<std::size_t>(first_row_of(line), std::size_t(bar->maximum()))));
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

// ---- selection ----------------------------------------------------------------------------------

std::pair<LogView::Position, LogView::Position> LogView::selection() const {
    return anchor_ < cursor_ ? std::pair{anchor_, cursor_} : std::pair{cursor_, anchor_};
}

QString LogView::selected_text() const {
    const auto [from, to] = selection();
    return text_between(from, to);
}

void LogView::set_selection(Position anchor, Position cursor) {
    anchor = clamped(anchor);
    cursor = clamped(cursor);
    if (anchor == anchor_ && cursor == cursor_) return;
    anchor_ = anchor;
    cursor_ = cursor;
    viewport()->update();
    if (accessibility_listening()) {
        const auto [from, to] = selection();
        QAccessibleTextSelectionEvent event(this, to_int(offset_of(from)), to_int(offset_of(to)));
        event.setCursorPosition(to_int(offset_of(cursor_)));
        notify_accessibility(&event);
    }
}

void LogView::select_all() { set_selection({0, 0}, {line_count(), 0}); }

void LogView::copy() const {
    if (has_selection()) QGuiApplication::clipboard()->setText(selected_text());
}

std::pair<LogView::Position, LogView::Position> LogView::unit_at(Position place, Unit unit) const {
    place = clamped(place);
    if (unit == Unit::character || place.line >= line_count()) return {place, place};
    if (unit == Unit::line) return {{place.line, 0}, {place.line, line_length(place.line)}};
    // A word as the Unicode rules find it: "1.00" is one word, "m/s" three; a run of blanks is one too.
    const QString text = line_string(place.line);
    if (text.isEmpty()) return {place, place};
    const qsizetype at = std::min<qsizetype>(qsizetype(place.column), text.size() - 1);
    QTextBoundaryFinder finder(QTextBoundaryFinder::Word, text);
    finder.setPosition(at);
    const qsizetype begin = finder.isAtBoundary() ? at : std::max<qsizetype>(0, finder.toPreviousBoundary());
    finder.setPosition(at);
    qsizetype end = finder.toNextBoundary();
    if (end < 0) end = text.size();
    return {{place.line, begin}, {place.line, end}};
}

void LogView::extend_selection_to(QPoint point) {
    const Position place = position_at_point(point, unit_ == Unit::word);
    if (unit_ == Unit::character) {
        set_selection(anchor_, place);
        return;
    }
    // By whole words or lines, keeping the first one selected on either side of it.
    const auto [begin, end] = unit_at(place, unit_);
    if (begin < first_unit_.first) set_selection(first_unit_.second, begin);
    else set_selection(first_unit_.first, std::max(end, first_unit_.second));
}

void LogView::mousePressEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton) {
        QAbstractScrollArea::mousePressEvent(e);
        return;
    }
    const QPoint point = e->position().toPoint();
    const QStyleHints* hints = QGuiApplication::styleHints();
    const bool third_click = since_double_click_.isValid() &&
                             since_double_click_.elapsed() < hints->mouseDoubleClickInterval() &&
                             (point - double_click_point_).manhattanLength() <= hints->startDragDistance();
    since_double_click_.invalidate();
    if (third_click) {
        unit_ = Unit::line;
        first_unit_ = unit_at(position_at_point(point), Unit::line);
        set_selection(first_unit_.first, first_unit_.second);
    } else if (e->modifiers() & Qt::ShiftModifier) {
        unit_ = Unit::character;
        set_selection(anchor_, position_at_point(point));
    } else {
        unit_ = Unit::character;
        const Position place = position_at_point(point);
        set_selection(place, place);
    }
    dragging_ = true;
    drag_point_ = point;
}

void LogView::mouseDoubleClickEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton) {
        QAbstractScrollArea::mouseDoubleClickEvent(e);
        return;
    }
    const QPoint point = e->position().toPoint();
    unit_ = Unit::word;
    first_unit_ = unit_at(position_at_point(point, true), Unit::word);
    set_selection(first_unit_.first, first_unit_.second);
    dragging_ = true;
    drag_point_ = point;
    // A third press soon after, at the same place, takes the whole line.
    since_double_click_.start();
    double_click_point_ = point;
}

void LogView::mouseMoveEvent(QMouseEvent* e) {
    if (!dragging_) {
        QAbstractScrollArea::mouseMoveEvent(e);
        return;
    }
    drag_point_ = e->position().toPoint();
    extend_selection_to(drag_point_);
    // Above or below the text the view scrolls on by itself, and the selection follows.
    const bool outside = drag_point_.y() < 0 || drag_point_.y() >= viewport()->height();
    if (outside && !scroll_timer_->isActive()) scroll_timer_->start();
    else if (!outside) scroll_timer_->stop();
}

void LogView::auto_scroll() {
    if (!dragging_) {
        scroll_timer_->stop();
        return;
    }
    QScrollBar* bar = verticalScrollBar();
    const int y = drag_point_.y();
    const int rows = 1 + (y < 0 ? -y : y - viewport()->height()) / line_height_;
    bar->setValue(bar->value() + (y < 0 ? -rows : rows));
    extend_selection_to(drag_point_);
}

void LogView::mouseReleaseEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton || !dragging_) {
        QAbstractScrollArea::mouseReleaseEvent(e);
        return;
    }
    dragging_ = false;
    scroll_timer_->stop();
    // Where the window system has a primary selection (X11), the selected text is pasted with the
    // middle button, as from any other text.
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (has_selection() && clipboard->supportsSelection()) clipboard->setText(selected_text(), QClipboard::Selection);
}

void LogView::contextMenuEvent(QContextMenuEvent* e) {
    QMenu menu(this);
    QAction* copy_action = menu.addAction("Copy", this, &LogView::copy);
    copy_action->setShortcut(QKeySequence::Copy);
    copy_action->setEnabled(has_selection());
    menu.addAction("Select all", this, &LogView::select_all)->setShortcut(QKeySequence::SelectAll);
    menu.addSeparator();
    menu.addAction("Copy the whole log", this, [this] { QGuiApplication::clipboard()->setText(text()); });
    menu.exec(e->globalPos());
}

void LogView::keyPressEvent(QKeyEvent* e) {
    if (e->matches(QKeySequence::Copy)) {
        copy();
        return;
    }
    if (e->matches(QKeySequence::SelectAll)) {
        select_all();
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
