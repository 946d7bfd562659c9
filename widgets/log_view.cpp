/*
 * Paints a wrapped, append-only log kept in LogLines, and lets the user select from it.
 * append_line stores a line and starts a one-frame timer. flush then pins the scroll bar to the
 * end, repaints, and sends one accessibility insertion for the lines added since the last flush.
 * Rows are laid out only for what is painted or hit-tested: RowLayout maps columns to x and back,
 * and the scroll value counts rows, not lines. The mouse handlers move anchor_ and cursor_ by
 * characters, words or lines through set_selection, which repaints and announces the change.
 */
#include "widgets/log_view.h"

#include <QAccessible>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleHints>
#include <QTextBoundaryFinder>
#include <QTextLayout>
#include <QTimer>
#include <algorithm>
#include <climits>

#include "widgets/fixed_font.h"
#include "widgets/log_scroll_bar.h"
#include "widgets/log_view_accessible.h"

namespace wing {
namespace {

constexpr int kFrameMs = 16; // at most one repaint per frame of a 60 Hz screen
constexpr int kMargin = 4;
constexpr int kTop = 2; // the text of a row sits this far below the row's top
constexpr int kAutoScrollMs = 50;          // while a drag holds the pointer above or below the text

// The length is passed, so a view that is not null-terminated is read exactly to its end.
QString from_utf8(std::string_view s) { return QString::fromUtf8(s.data(), qsizetype(s.size())); }

// The column, in UTF-16 code units, at which `piece` (a row of `line`) starts within the line.
std::int64_t column_of(std::string_view line, std::string_view piece) {
    // piece must be a view into line itself, not a copy: the byte distance between their starts
    // gives the prefix whose UTF-16 length is the column. E.g. in "héllo world", a row starting
    // after "héllo " lies 7 bytes in and starts at column 6.
    return utf16_units(line.substr(0, std::size_t(piece.data() - line.data())));
}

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
        // A width far beyond any row keeps the one line whole, so cursorToX and xToCursor see
        // every character of the row.
        line.setLineWidth(1e6);
        layout.endLayout();
    }
    // Column 0 is the row's left edge; a column equal to the row's length gives its right end.
    qreal x_of(std::int64_t column) const { return line.cursorToX(int(column)); }
};

} // namespace

LogView::LogView(QWidget* parent) : QAbstractScrollArea(parent) {
    setFont(fixed_pitch_font(10));
    setAccessibleName("Sweep log");
    setVerticalScrollBar(new LogScrollBar);
    // Rows wrap to the viewport, so no horizontal bar is needed. Keeping the vertical one always
    // shown keeps the width, and so the wrapping, the same whether or not the log fills the view.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setBackgroundRole(QPalette::Base);
    viewport()->setAutoFillBackground(true);
    viewport()->setCursor(Qt::IBeamCursor);
    // Single-shot: the first append in a frame starts it, and later appends find it active, so a
    // burst of lines costs one flush.
    flush_timer_ = new QTimer(this);
    flush_timer_->setSingleShot(true);
    flush_timer_->setInterval(kFrameMs);
    connect(flush_timer_, &QTimer::timeout, this, &LogView::flush);
    // Unlike the flush timer, this one repeats for as long as a drag stays outside the viewport.
    scroll_timer_ = new QTimer(this);
    scroll_timer_->setInterval(kAutoScrollMs);
    connect(scroll_timer_, &QTimer::timeout, this, &LogView::auto_scroll);
    // The font was set just above, so the row height and character width are taken from it now.
    update_metrics();
}

QString LogView::line_string(std::size_t i) const { return from_utf8(lines_.line(i)); }

QString LogView::text() const {
    QString all;
    // characters() counts the line feeds too, so one reservation covers the whole result.
    all.reserve(qsizetype(lines_.characters()));
    for (std::size_t i = 0; i < line_count(); ++i) {
        all += line_string(i);
        all += '\n';
    }
    return all;
}

// ---- places in the text -------------------------------------------------------------------------

QString LogView::text_between(Position from, Position to) const {
    // Both places are clamped into the text first, so the column arithmetic below stays inside
    // each line.
    from = lines_.clamped(from);
    to = lines_.clamped(to);
    QString between;
    // Equal or reversed places give an empty string; callers pass them in text order.
    if (!(from < to)) return between;
    between.reserve(qsizetype(offset_of(to) - offset_of(from)));
    for (std::size_t line = from.line; line < line_count(); ++line) {
        const QString text = line_string(line);
        const qsizetype begin = line == from.line ? qsizetype(from.column) : 0;
        if (line == to.line) {
            // The end of the text, {line_count(), 0}, never matches a line here, so the loop ends
            // after the last line's feed.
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

void LogView::append_line(std::string_view utf8) {
    // The current column count goes with the line, so the store can count its rows at this width.
    lines_.append(utf8, columns());
    schedule_flush();
}

void LogView::schedule_flush() {
    // A running timer is never restarted, so a steady stream of lines cannot push the flush back
    // beyond one frame.
    if (!flush_timer_->isActive()) flush_timer_->start();
}

void LogView::flush() {
    flush_timer_->stop(); // when called directly, the frame that was due has nothing left to do
    // The rows that fit in the viewport, at least 1, so a viewport shorter than a row still
    // scrolls.
    const int page = std::max(1, viewport()->height() / line_height_);
    // The end stays in view after every line.
    const int last = int(std::max<std::ptrdiff_t>(0, std::ptrdiff_t(lines_.total_rows()) - page + 1));
    // E.g. 1000 rows at 40 a page give a maximum of 961; fewer rows than a page give 0. Setting
    // the value to the maximum pins the view to the end, and set_all repaints the bar only if its
    // look changed.
    static_cast<LogScrollBar*>(verticalScrollBar())->set_all(page, last, last);
    viewport()->update();
    // Assistive technology hears of the new lines once a frame too, as one insertion at the end.
    if (announced_lines_ < line_count() && log_accessibility_listening()) {
        const Position from{announced_lines_, 0};
        // The inserted text runs from the start of the first unannounced line to the end of the
        // text, each line with its feed.
        QAccessibleTextInsertEvent event(this, accessible_offset(offset_of(from)), text_between(from, {line_count(), 0}));
        event.setCursorPosition(accessible_offset(offset_of(cursor_)));
        notify_log_accessibility(&event);
    }
    // announced_lines_ advances whether or not an event went out. Lines that arrived while nothing
    // listened are not announced later, and a flush with no new lines sends nothing.
    announced_lines_ = line_count();
}

// ---- painting and geometry ----------------------------------------------------------------------

void LogView::paintEvent(QPaintEvent*) {
    QPainter painter(viewport());
    painter.setPen(palette().color(QPalette::Text));
    // The scroll value is a row index, not a line index.
    const std::size_t first_row = std::size_t(verticalScrollBar()->value());
    // The extra rows let the loop go past the last whole row, so a row cut off by the bottom edge
    // is still drawn.
    const int visible_rows = viewport()->height() / line_height_ + 2;
    const int ascent = fontMetrics().ascent();
    const auto [selected_from, selected_to] = selection();

    // The first line that has rows on screen.
    auto [line, row] = lines_.line_at_row(first_row);
    // y starts at 0 or above it. When the first visible row belongs to a wrapped line, that line's
    // earlier rows get negative y: they are skipped below but still advance y.
    for (int y = int(row - first_row) * line_height_; line < line_count() && y < visible_rows * line_height_; ++line) {
        const auto l = lines_.line(line);
        const auto pieces = rows_of_line(line);
        // The selected columns of this line; beyond its length when its line end is selected too.
        std::int64_t from = 0, to = 0;
        if (has_selection() && selected_from.line <= line && line <= selected_to.line) {
            from = line == selected_from.line ? selected_from.column : 0;
            // INT64_MAX stands for "through the line end", so a line wholly inside the selection
            // is highlighted on every row, plus its end blank.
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
                // E.g. a row covering columns 10 to 20, in a line selected from column 15 onward,
                // gives a = 15, b = 20 and past_end true. Columns 15 to 19 and one blank after
                // them are highlighted.
                const bool past_end = to > end && from <= end;
                if (a < b || past_end) {
                    const RowLayout layout(text, font(), viewport());
                    const qreal left = kMargin + layout.x_of(std::min(a, end) - start);
                    const qreal right = kMargin + layout.x_of(std::max(a, b) - start) + (past_end ? char_width_ : 0);
                    const QRectF band(QPointF(left, y + kTop), QPointF(right, y + kTop + line_height_));
                    painter.fillRect(band, palette().color(QPalette::Highlight));
                    // The text is drawn twice: first whole in the normal colour, then clipped to
                    // the band in the highlighted colour, so a band edge inside a glyph colours
                    // each part of it.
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
    place = lines_.clamped(place);
    const int first_row = verticalScrollBar()->value();
    // The end of the text gets a cell at the start of the row just below the last one.
    if (place.line >= line_count())
        return QRect(kMargin, kTop + int(std::int64_t(lines_.total_rows()) - first_row) * line_height_, char_width_, line_height_);
    const auto l = lines_.line(place.line);
    const auto pieces = rows_of_line(place.line);
    // The row that holds the column; a column in the blanks of a wrap lies at the end of the row before.
    std::size_t k = 0;
    std::int64_t start = 0, end = 0;
    for (; k < pieces.size(); ++k) {
        start = column_of(l, pieces[k]);
        end = start + utf16_units(pieces[k]);
        // E.g. for "alpha beta" drawn as rows "alpha" and "beta": column 5, the blank, stops at
        // the first row (end 5); column 6 goes on to the second row (start 6, end 10).
        if (place.column <= end || k + 1 == pieces.size()) break;
    }
    const RowLayout layout(from_utf8(pieces[k]), font(), viewport());
    const std::int64_t column = std::clamp(place.column, start, end) - start;
    const qreal left = layout.x_of(column);
    // At the row's end, whether line end or wrap blank, there is no next character to measure, so
    // the cell is one average character wide.
    const qreal width = column < end - start ? layout.x_of(column + 1) - left : char_width_;
    const std::int64_t row = std::int64_t(lines_.first_row_of(place.line) + k) - first_row;
    // At least one pixel wide, so a zero-width character still gets a visible cell.
    return QRect(kMargin + qRound(left), kTop + int(row * line_height_), std::max(1, qRound(width)), line_height_);
}

LogView::Position LogView::position_at_point(QPoint point, bool on_character) const {
    // An empty log has only the place {0, 0}.
    if (lines_.empty()) return {};
    const int y = point.y() - kTop;
    // This is floor division, so a point above the first visible row maps to a row before it. With
    // 16-pixel rows, y = −1 and y = −16 give value − 1, and y = −17 gives value − 2.
    const std::int64_t row = std::int64_t(verticalScrollBar()->value()) + (y >= 0 ? y / line_height_ : -1 - (-y - 1) / line_height_);
    if (row < 0) return {};
    // Below the last row, the result is the end of the last line, not the end-of-text place.
    if (row >= std::int64_t(lines_.total_rows())) return {line_count() - 1, lines_.line_units(line_count() - 1)};
    const auto [line, first_row] = lines_.line_at_row(std::size_t(row));
    const std::size_t k = std::size_t(row) - first_row;
    const auto l = lines_.line(line);
    const auto pieces = rows_of_line(line);
    const auto piece = pieces[std::min(k, pieces.size() - 1)];
    const std::int64_t start = column_of(l, piece);
    const RowLayout layout(from_utf8(piece), font(), viewport());
    // xToCursor measures from the row's left edge, hence the margin is subtracted.
    // CursorOnCharacter picks the character the x lies in; the other mode picks the nearest gap.
    const int column = layout.line.xToCursor(point.x() - kMargin, on_character ? QTextLine::CursorOnCharacter
                                                                                : QTextLine::CursorBetweenCharacters);
    return {line, start + std::max(0, column)};
}

void LogView::scroll_to_line(std::size_t line) {
    QScrollBar* bar = verticalScrollBar();
    // The value is capped at the maximum, so a line near the end scrolls only as far as the last
    // page allows.
    bar->setValue(int(std::min<std::size_t>(lines_.first_row_of(line), std::size_t(bar->maximum()))));
}

void LogView::resizeEvent(QResizeEvent* e) {
    QAbstractScrollArea::resizeEvent(e);
    // Rows depend on the width, so they are rebuilt before flush recomputes the scroll range;
    // flush also puts the view back at the end.
    lines_.rebuild_rows(columns());
    flush();
}

void LogView::update_metrics() {
    // At least 1, because painting, hit-testing and scrolling divide by these.
    line_height_ = std::max(1, fontMetrics().lineSpacing());
    char_width_ = std::max(1, fontMetrics().horizontalAdvance(QLatin1Char('0')));
}

void LogView::changeEvent(QEvent* e) {
    QAbstractScrollArea::changeEvent(e);
    // Keeps the row height and character width in step with setFont.
    if (e->type() == QEvent::FontChange) update_metrics();
}

// ---- selection ----------------------------------------------------------------------------------

std::pair<LogView::Position, LogView::Position> LogView::selection() const {
    // Ordered, so callers get text order whichever way the drag went.
    return anchor_ < cursor_ ? std::pair{anchor_, cursor_} : std::pair{cursor_, anchor_};
}

QString LogView::selected_text() const {
    const auto [from, to] = selection();
    return text_between(from, to);
}

void LogView::set_selection(Position anchor, Position cursor) {
    anchor = lines_.clamped(anchor);
    cursor = lines_.clamped(cursor);
    // When nothing changed there is no repaint and no event, since every drag move calls this.
    if (anchor == anchor_ && cursor == cursor_) return;
    anchor_ = anchor;
    cursor_ = cursor;
    viewport()->update();
    if (log_accessibility_listening()) {
        const auto [from, to] = selection();
        QAccessibleTextSelectionEvent event(this, accessible_offset(offset_of(from)), accessible_offset(offset_of(to)));
        event.setCursorPosition(accessible_offset(offset_of(cursor_)));
        notify_log_accessibility(&event);
    }
}

// {line_count(), 0} is the end of the text, so the last line's feed is selected too.
void LogView::select_all() { set_selection({0, 0}, {line_count(), 0}); }

void LogView::copy() const {
    if (has_selection()) QGuiApplication::clipboard()->setText(selected_text());
}

std::pair<LogView::Position, LogView::Position> LogView::unit_at(Position place, Unit unit) const {
    place = lines_.clamped(place);
    // Past the last line there is no word or line to take, so the place itself comes back as an
    // empty unit.
    if (unit == Unit::character || place.line >= line_count()) return {place, place};
    // A line unit ends at the line end, before its feed.
    if (unit == Unit::line) return {{place.line, 0}, {place.line, lines_.line_units(place.line)}};
    // A word as the Unicode rules find it: "1.00" is one word, "m/s" three; a run of blanks is one too.
    const QString text = line_string(place.line);
    if (text.isEmpty()) return {place, place};
    // A place past the line's last character takes the word that ends the line.
    const qsizetype at = std::min<qsizetype>(qsizetype(place.column), text.size() - 1);
    QTextBoundaryFinder finder(QTextBoundaryFinder::Word, text);
    finder.setPosition(at);
    // E.g. in "speed 1.00 m/s", column 8 lies inside "1.00": the boundary before it gives begin 6,
    // and the next boundary gives end 10.
    const qsizetype begin = finder.isAtBoundary() ? at : std::max<qsizetype>(0, finder.toPreviousBoundary());
    finder.setPosition(at);
    qsizetype end = finder.toNextBoundary();
    // −1 means no boundary follows, so the line end closes the word.
    if (end < 0) end = text.size();
    return {{place.line, begin}, {place.line, end}};
}

void LogView::extend_selection_to(QPoint point) {
    // Word drags hit-test on characters, as the double click did, so the word under the pointer is
    // taken.
    const Position place = position_at_point(point, unit_ == Unit::word);
    if (unit_ == Unit::character) {
        set_selection(anchor_, place);
        return;
    }
    // By whole words or lines, keeping the first one selected on either side of it.
    const auto [begin, end] = unit_at(place, unit_);
    // Dragging before the first unit anchors at its end; otherwise the anchor is its start and the
    // selection reaches at least its end. E.g. double-click "beta" (6 to 10), drag onto "alpha" (0
    // to 5): 10 back to 0.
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
    // A press counts as a third click only within the double-click interval after the double
    // click, and no farther from it than the drag distance.
    const bool third_click = since_double_click_.isValid() &&
                             since_double_click_.elapsed() < hints->mouseDoubleClickInterval() &&
                             (point - double_click_point_).manhattanLength() <= hints->startDragDistance();
    // Cleared on every press, so a fourth quick press starts a new character selection.
    since_double_click_.invalidate();
    if (third_click) {
        unit_ = Unit::line;
        first_unit_ = unit_at(position_at_point(point), Unit::line);
        set_selection(first_unit_.first, first_unit_.second);
    } else if (e->modifiers() & Qt::ShiftModifier) {
        unit_ = Unit::character;
        // Shift keeps the anchor, extending from where the last selection began.
        set_selection(anchor_, position_at_point(point));
    } else {
        unit_ = Unit::character;
        const Position place = position_at_point(point);
        set_selection(place, place);
    }
    // Every left press starts a drag, including a triple click, which then goes on by whole lines.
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
    // The hit-test is on characters, so the word under the pointer is taken, not the one beside
    // the nearest gap.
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
    // Kept for auto_scroll, which goes on extending the selection to this point while the pointer
    // stays still.
    drag_point_ = e->position().toPoint();
    extend_selection_to(drag_point_);
    // Above or below the text the view scrolls on by itself, and the selection follows.
    const bool outside = drag_point_.y() < 0 || drag_point_.y() >= viewport()->height();
    // Started only when idle, so steady movement outside the view does not keep putting off its
    // next tick.
    if (outside && !scroll_timer_->isActive()) scroll_timer_->start();
    else if (!outside) scroll_timer_->stop();
}

void LogView::auto_scroll() {
    // Once the drag has ended, a late tick only stops the timer.
    if (!dragging_) {
        scroll_timer_->stop();
        return;
    }
    QScrollBar* bar = verticalScrollBar();
    const int y = drag_point_.y();
    // The farther past the edge, the faster the scroll. E.g. 40 pixels below with 16-pixel rows
    // scrolls 1 + 40 / 16 = 3 rows each tick.
    const int rows = 1 + (y < 0 ? -y : y - viewport()->height()) / line_height_;
    bar->setValue(bar->value() + (y < 0 ? -rows : rows));
    // Extended again, because the same pointer point now lies over different text.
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
    // The whole log goes to the clipboard, whatever the selection.
    menu.addAction("Copy the whole log", this, [this] { QGuiApplication::clipboard()->setText(text()); });
    // exec returns only once the menu closes, so the menu on the stack outlives the run of its
    // actions.
    menu.exec(e->globalPos());
}

void LogView::keyPressEvent(QKeyEvent* e) {
    // Tested before the switch, since these are platform key sequences rather than single keys.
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
    // Navigation keys scroll the view only; the selection and caret stay where they are.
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
