#pragma once
// A read-only log for very many lines: the text is kept in a compact line store (core/log_lines),
// only the visible rows are painted, and repainting is coalesced to the screen's rate however fast
// lines arrive. Long lines wrap at word boundaries. Each append scrolls to the end.
//
// The text can be selected with the mouse (drag, double-click a word, triple-click a line,
// shift-click to extend) and copied, and it is exposed to assistive technology as one read-only text
// in which every line ends with a line feed (widgets/log_view_accessible). Places in that text are
// counted in UTF-16 code units, as QString and the accessibility interfaces count them.

#include <QAbstractScrollArea>
#include <QElapsedTimer>
#include <QPoint>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/log_lines.hpp"

class QAccessibleEvent;
class QTimer;

namespace wing {

class LogView : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit LogView(QWidget* parent = nullptr);

    // Appends one line (UTF-8, without its line end). Cheap: no layout, no paint until the next frame.
    // Bytes that are not well-formed UTF-8 are kept as replacement characters.
    void append_line(std::string_view utf8);

    std::size_t line_count() const { return lines_.size(); }
    std::string line(std::size_t i) const { return std::string(lines_.line(i)); }
    QString text() const; // every line, each followed by a line feed

    // A place in the text: a line and a column in UTF-16 code units within it. The column of the
    // line's length is the place of its line end; line `line_count()`, column 0, is the end of the text.
    using Position = LogPosition;

    // The text as one string, each line followed by a line feed: its length in UTF-16 code units,
    // the place at an offset into it and back, and the text between two places.
    std::int64_t character_count() const { return lines_.characters(); }
    Position position_at(std::int64_t offset) const { return lines_.position_at(offset); }
    std::int64_t offset_of(Position place) const { return lines_.offset_of(place); }
    QString text_between(Position from, Position to) const;

    // The selection runs from the anchor (where it was started) to the cursor (where it was extended
    // to); it is empty when both are the same place, and the cursor is the caret.
    void set_selection(Position anchor, Position cursor);
    std::pair<Position, Position> selection() const; // in text order
    Position cursor_position() const { return cursor_; }
    bool has_selection() const { return anchor_ != cursor_; }
    QString selected_text() const;
    void select_all();
    void copy() const; // the selection to the clipboard

    // Where a place is drawn, in viewport coordinates (one character cell), and the place nearest a
    // point of the viewport (with `on_character`, the character under it instead of the gap between
    // two characters).
    QRect character_rect(Position place) const;
    Position position_at_point(QPoint point, bool on_character = false) const;
    void scroll_to_line(std::size_t line);

    // Accessibility events go to the toolkit, and only while an assistive technology listens, so a
    // sweep pays nothing for them otherwise. A listener set here receives them instead, always (tests
    // watch the events so, without a screen reader); nullptr restores the toolkit.
    using AccessibilityListener = void (*)(QAccessibleEvent*);
    static void set_accessibility_listener(AccessibilityListener listener);

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void changeEvent(QEvent*) override;
    void keyPressEvent(QKeyEvent*) override;
    void contextMenuEvent(QContextMenuEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    void mouseDoubleClickEvent(QMouseEvent*) override;

private:
    QString line_string(std::size_t i) const;
    std::vector<std::string_view> rows_of_line(std::size_t i) const { return lines_.rows_of_line(i, columns()); }
    void schedule_flush();
    void flush();
    int columns() const; // the characters a row holds at the viewport's width
    void update_metrics();

    // Mouse selection: by characters, or by whole words or lines after a double or triple click, in
    // which case the first word or line stays selected whichever way the pointer goes.
    enum class Unit { character, word, line };
    std::pair<Position, Position> unit_at(Position place, Unit unit) const;
    void extend_selection_to(QPoint point);
    void auto_scroll();

    LogLines lines_;
    std::size_t announced_lines_ = 0; // lines that assistive technology has been told of
    int line_height_ = 1;
    int char_width_ = 1;
    QTimer* flush_timer_;

    Position anchor_{}, cursor_{};
    Unit unit_ = Unit::character;
    std::pair<Position, Position> first_unit_; // the word or line that a double or triple click took
    bool dragging_ = false;
    QPoint drag_point_;
    QTimer* scroll_timer_;
    QElapsedTimer since_double_click_;
    QPoint double_click_point_;

    friend class LogViewAccessible;
};

} // namespace wing
