#pragma once
// A read-only log for very many lines: the text is kept compactly as UTF-8 with one offset per line,
// only the visible rows are painted, and repainting is coalesced to the screen's rate however fast
// lines arrive. Long lines wrap at word boundaries. Each append scrolls to the end.

#include <QAbstractScrollArea>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class QTimer;

namespace wing {

class LogView : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit LogView(QWidget* parent = nullptr);

    // Appends one line (UTF-8, without its line end). Cheap: no layout, no paint until the next frame.
    void append_line(std::string_view utf8);

    std::size_t line_count() const { return lines_.size(); }
    std::string line(std::size_t i) const;
    QString text() const; // every line, each followed by a line feed

    // Lines of `utf8` wrapped at word boundaries to at most `columns` characters (code points).
    static std::vector<std::string_view> wrap(std::string_view utf8, int columns);

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void changeEvent(QEvent*) override;
    void keyPressEvent(QKeyEvent*) override;
    void contextMenuEvent(QContextMenuEvent*) override;

private:
    std::string_view line_view(std::size_t i) const;
    int rows_of(std::string_view line) const;
    void rebuild_rows();
    void schedule_flush();
    void flush();
    int columns() const;
    void update_metrics();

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
    int line_height_ = 1;
    int char_width_ = 1;
    QTimer* flush_timer_;
};

} // namespace wing
