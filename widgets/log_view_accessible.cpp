/*
 * Presents a LogView to assistive technology as one read-only, multi-line text and routes events
 * about it. LogViewAccessible turns interface offsets into view places with position_at, and
 * places back into offsets with offset_of and accessible_offset. As a friend of the view, it
 * reaches line_string and unit_at. A factory installed at program start supplies this interface
 * for every LogView. Events go to a listener when one is set, else to QAccessible;
 * log_accessibility_listening lets the view skip building events that nobody would receive.
 */
#include "widgets/log_view_accessible.h"

#include <QAccessible>
#include <QAccessibleWidget>

#include "widgets/log_view.h"

namespace wing {
namespace {

LogView::AccessibilityListener accessibility_listener = nullptr;

} // namespace

// The log as one read-only text for assistive technology: its characters, caret and selection, by
// offsets in UTF-16 code units into the whole log with a line feed after every line.
class LogViewAccessible : public QAccessibleWidget, public QAccessibleTextInterface {
public:
    // EditableText is the role for text that has a caret; the state below marks it read-only.
    explicit LogViewAccessible(LogView* view) : QAccessibleWidget(view, QAccessible::EditableText) {}

    void* interface_cast(QAccessible::InterfaceType type) override {
        // Qt asks for the text interface through this cast; the base class answers every other
        // type.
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
        // Offsets become places first, so the text between them includes line feeds.
        return view()->text_between(view()->position_at(start), view()->position_at(end));
    }

    int characterCount() const override { return accessible_offset(view()->character_count()); }

    int cursorPosition() const override { return accessible_offset(view()->offset_of(view()->cursor_position())); }

    void setCursorPosition(int position) override {
        const auto place = view()->position_at(position);
        // Moving the caret collapses the selection onto it.
        view()->set_selection(place, place);
    }

    int selectionCount() const override { return view()->has_selection() ? 1 : 0; }

    void selection(int index, int* start, int* end) const override {
        *start = *end = 0;
        // Any other index, or no selection, reports the empty range 0 to 0.
        if (index != 0 || !view()->has_selection()) return;
        const auto [from, to] = view()->selection();
        *start = accessible_offset(view()->offset_of(from));
        *end = accessible_offset(view()->offset_of(to));
    }

    // One selection at most: a new one replaces it.
    void addSelection(int start, int end) override { setSelection(0, start, end); }
    void setSelection(int index, int start, int end) override {
        // Other indices are ignored, as there is one selection at most.
        if (index == 0) view()->set_selection(view()->position_at(start), view()->position_at(end));
    }
    void removeSelection(int index) override {
        // Collapses the selection onto the caret, which stays where it was.
        if (index == 0) view()->set_selection(view()->cursor_position(), view()->cursor_position());
    }

    QString textAtOffset(int offset, QAccessible::TextBoundaryType boundary, int* start, int* end) const override {
        const std::int64_t count = view()->character_count();
        *start = *end = -1;
        // An offset outside 0 to count gives start and end −1 and no text.
        if (offset < 0 || offset > count) return {};
        if (boundary == QAccessible::NoBoundary) {
            *start = 0;
            *end = accessible_offset(count);
            return view()->text();
        }
        *start = *end = offset;
        if (offset == count) return {}; // the end of the text: nothing lies there
        const LogView::Position place = view()->position_at(offset);
        const QString line = view()->line_string(place.line);
        // The line's first offset; columns count UTF-16 units, as offsets do.
        const std::int64_t line_start = offset - place.column;
        qsizetype from = place.column, to = place.column + 1; // the line end by itself
        switch (boundary) {
        case QAccessible::CharBoundary:
            // A surrogate pair is one character of two units: a high surrogate at column 3 gives 3
            // to 5.
            if (from < line.size() && line.at(from).isHighSurrogate()) to = from + 2;
            break;
        case QAccessible::WordBoundary:
            // On the line end itself, the word is the feed alone.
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
        *start = accessible_offset(line_start + from);
        *end = accessible_offset(line_start + to);
        // When the unit reaches past the line's text, the feed is included. E.g. the line unit of
        // "ok" is "ok" plus a feed, and end = start + 3.
        return to <= line.size() ? line.mid(from, to - from) : line.mid(from) + QLatin1Char('\n');
    }

    QString textBeforeOffset(int offset, QAccessible::TextBoundaryType boundary, int* start, int* end) const override {
        textAtOffset(offset, boundary, start, end);
        // At offset 0, or in a unit starting at 0, nothing lies before; an invalid offset keeps
        // −1.
        if (*start <= 0 || boundary == QAccessible::NoBoundary) {
            *start = *end = *start < 0 ? -1 : 0;
            return {};
        }
        // The unit before is the one holding the offset just before this unit's start.
        return textAtOffset(*start - 1, boundary, start, end);
    }

    QString textAfterOffset(int offset, QAccessible::TextBoundaryType boundary, int* start, int* end) const override {
        textAtOffset(offset, boundary, start, end);
        // At the last unit or past it, start and end become the character count and no text is
        // returned.
        if (*start < 0 || *end >= characterCount() || boundary == QAccessible::NoBoundary) {
            if (*start >= 0) *start = *end = characterCount();
            return {};
        }
        // The unit after is the one starting where this unit ends.
        return textAtOffset(*end, boundary, start, end);
    }

    QRect characterRect(int offset) const override {
        const QRect rect = view()->character_rect(view()->position_at(offset));
        // Converted from viewport to screen coordinates, as the interface expects.
        return QRect(view()->viewport()->mapToGlobal(rect.topLeft()), rect.size());
    }

    int offsetAtPoint(const QPoint& point) const override {
        const QPoint local = view()->viewport()->mapFromGlobal(point);
        // A point outside the viewport lies on no character.
        if (!view()->viewport()->rect().contains(local)) return -1;
        return accessible_offset(view()->offset_of(view()->position_at_point(local, true)));
    }

    // Only the start matters: the view scrolls to its line.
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
    // For any other object, nullptr lets Qt try its other factories.
    if (auto* view = qobject_cast<LogView*>(object)) return new LogViewAccessible(view);
    return nullptr;
}

// Installed before any log view exists, so that none is ever described as a plain scroll area.
void install_accessible_log_view() { QAccessible::installFactory(&accessible_log_view); }
// Q_CONSTRUCTOR_FUNCTION runs the installer during static initialization, before main.
Q_CONSTRUCTOR_FUNCTION(install_accessible_log_view)

} // namespace

void LogView::set_accessibility_listener(AccessibilityListener listener) { accessibility_listener = listener; }

// QAccessible::isActive is true only while an assistive technology is attached, so without one or
// a listener the view builds no events.
bool log_accessibility_listening() { return accessibility_listener || QAccessible::isActive(); }

void notify_log_accessibility(QAccessibleEvent* event) {
    // A set listener takes every event, and the toolkit then receives none.
    if (accessibility_listener) accessibility_listener(event);
    else QAccessible::updateAccessibility(event);
}

} // namespace wing
