#pragma once
// A read-only log for very many lines: the text is kept compactly as UTF-8 with one offset per line,
// only the visible rows are painted, and repainting is coalesced to the screen's rate however fast
// lines arrive. Long lines wrap at word boundaries. Each append scrolls to the end.
//
// The text can be selected with the mouse (drag, double-click a word, triple-click a line,
// shift-click to extend) and copied, and it is exposed to assistive technology as one read-only text
// in which every line ends with a line feed. Places in that text are counted in UTF-16 code units,
// as QString and the accessibility interfaces count them; the UTF-8 store is converted line by line
// as a place is asked for, so nothing is kept per line for it.

#include <QAbstractScrollArea>
#include <QElapsedTimer>
#include <QPoint>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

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
    std::string line(std::size_t i) const;
    QString text() const; // every line, each followed by a line feed

    // Lines of `utf8` wrapped at word boundaries to at most `columns` characters (code points).
    static std::vector<std::string_view> wrap(std::string_view utf8, int columns);

    // A place in the text: a line and a column in UTF-16 code units within it. The column of the
    // line's length is the place of its line end; line `line_count()`, column 0, is the end of the text.
    struct Position {
        std::size_t line;
        std::int64_t column;
        auto operator<=>(const Position&) const = default;
    };

    // The text as one string, each line followed by a line feed: its length in UTF-16 code units,
    // the place at an offset into it and back, and the text between two places.
    std::int64_t character_count() const { return characters_; }
    Position position_at(std::int64_t offset) const;
    std::int64_t offset_of(Position place) const;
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
    std::string_view line_view(std::size_t i) const;
    QString line_string(std::size_t i) const;
    std::int64_t line_length(std::size_t i) const; // in UTF-16 code units, without the line end
    Position clamped(Position place) const;
    int rows_of(std::string_view line) const;
    std::vector<std::string_view> rows_of_line(std::string_view line) const; // as drawn: wrapped or whole
    std::size_t first_row_of(std::size_t line) const;
    void rebuild_rows();
    void schedule_flush();
    void flush();
    int columns() const;
    void update_metrics();

    // Mouse selection: by characters, or by whole words or lines after a double or triple click, in
    // which case the first word or line stays selected whichever way the pointer goes.
    enum class Unit { character, word, line };
    std::pair<Position, Position> unit_at(Position place, Unit unit) const;
    void extend_selection_to(QPoint point);
    void auto_scroll();
    void selection_changed();
    void notify_accessibility(QAccessibleEvent* event) const;
    bool accessibility_listening() const;

    // The text lives in blocks of a mebibyte that are never moved, so a growing log never stalls
    // the GUI thread copying what it already holds; each line lies whole within one block, and an
    // empty line refers to none (the first line may be empty, before any block exists).
    struct LineRef {
        std::uint32_t block, offset, length;
    };
    std::vector<std::unique_ptr<char[]>> blocks_;
    std::size_t block_used_ = 0, block_capacity_ = 0;
    std::vector<LineRef> lines_;
    std::vector<std::size_t> row_before_; // rows above each line; empty while no line wraps
    std::size_t total_rows_ = 0;
    std::size_t longest_line_ = 0;       // in code points
    // Offsets in the text as one string: where every `kLinesPerMark`-th line starts, and the length of
    // the whole. A place is found from the nearest mark by converting at most that many lines.
    std::vector<std::int64_t> marks_;
    std::int64_t characters_ = 0;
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
