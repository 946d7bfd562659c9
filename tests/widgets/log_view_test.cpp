#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QMenu>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTimer>
#include <QtTest>
#include <string>
#include <vector>

#include "app/wing_application.h"
#include "widgets/log_view.h"

using namespace wing;

using Lines = std::vector<std::string>;
using Place = LogView::Position;
Q_DECLARE_METATYPE(Lines)
Q_DECLARE_METATYPE(LogView::Position)

namespace {

// A view laid out and painted as on screen; grabbing it runs the paint event.
struct ShownLog {
    LogView view;
    explicit ShownLog(QSize size = {300, 120}) { view.resize(size); }
    void paint() { (void)view.grab(); }
};

// Lines as the sweep writes them: dashes, degree signs, θ and ≈, which take more bytes in UTF-8 than
// code units in UTF-16, and a wrapped line.
const Lines kSweepLines = {
    "Ready – press Start to sweep from 1 m/s upwards.",
    "Starting divergence-speed sweep …",
    "V =     1.00 m/s   tip θ =    -0.0123°",
    "V =     2.00 m/s   tip θ =    -0.0456°",
    "",
    "Divergence speed ≈ 2.50 m/s",
};

// The log as the user sees it, on screen, with a model of its text to check against.
struct VisibleLog {
    LogView view;
    QStringList lines;
    explicit VisibleLog(const Lines& content = kSweepLines, QSize size = {520, 240}) {
        view.resize(size);
        for (const auto& l : content) {
            view.append_line(l);
            lines << QString::fromStdString(l);
        }
        view.show();
        (void)QTest::qWaitForWindowExposed(&view);
    }
    QWidget* surface() { return view.viewport(); }
    // A point just inside the character at `place`: nearer to the gap before it than to any other.
    QPoint before(Place place) const {
        const QRect cell = view.character_rect(place);
        return {cell.left() + 1, cell.center().y()};
    }
    // The middle of the character at `place`.
    QPoint on(Place place) const { return view.character_rect(place).center(); }
    // The model's text between two places, each line followed by a line feed.
    QString between(Place from, Place to) const {
        QString all;
        qsizetype a = 0, b = 0;
        for (qsizetype i = 0; i <= lines.size(); ++i) {
            if (std::size_t(i) == from.line) a = all.size() + from.column;
            if (std::size_t(i) == to.line) b = all.size() + to.column;
            if (i < lines.size()) all += lines[i] + '\n';
        }
        return all.mid(std::min(a, b), std::abs(b - a));
    }
    void drag(Place from, Place to) {
        QTest::mousePress(surface(), Qt::LeftButton, {}, before(from));
        QTest::mouseMove(surface(), before(to));
        QTest::mouseRelease(surface(), Qt::LeftButton, {}, before(to));
    }
};

// The handle of a scroll bar as its state places it, and as it stood at the bar's last paint.
QRect handle_of(const QScrollBar* bar) {
    QStyleOptionSlider option;
    option.initFrom(bar);
    option.subControls = QStyle::SC_All;
    option.orientation = bar->orientation();
    option.minimum = bar->minimum();
    option.maximum = bar->maximum();
    option.sliderPosition = bar->sliderPosition();
    option.sliderValue = bar->value();
    option.singleStep = bar->singleStep();
    option.pageStep = bar->pageStep();
    return bar->style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, bar);
}
struct BarPaints : QObject {
    QScrollBar* bar;
    int paints = 0;
    QRect painted_handle;
    explicit BarPaints(QScrollBar* b) : bar(b) { bar->installEventFilter(this); }
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint) {
            ++paints;
            painted_handle = handle_of(bar);
        }
        return false;
    }
};

QString clipboard() { return QGuiApplication::clipboard()->text(); }

// Accessibility events as a listener sees them; copied, since the events themselves do not outlive
// their delivery.
struct HeardEvent {
    QAccessible::Event type;
    int position, cursor;
    QString text;
};
std::vector<HeardEvent> heard;
void listen(QAccessibleEvent* event) {
    HeardEvent e{event->type(), -1, -1, {}};
    if (event->type() == QAccessible::TextInserted) {
        const auto* insert = static_cast<QAccessibleTextInsertEvent*>(event);
        e.position = insert->changePosition();
        e.cursor = insert->cursorPosition();
        e.text = insert->textInserted();
    } else if (event->type() == QAccessible::TextSelectionChanged) {
        const auto* selection = static_cast<QAccessibleTextSelectionEvent*>(event);
        e.position = selection->selectionStart();
        e.cursor = selection->cursorPosition();
        e.text = QString::number(selection->selectionEnd());
    }
    heard.push_back(e);
}

QAccessibleTextInterface* text_interface(LogView& view) {
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(&view);
    return accessible ? accessible->textInterface() : nullptr;
}

// Opens the view's context menu, and while it is open triggers the entry named `entry`; returns the
// menu's entries as "text" or "text (disabled)".
QStringList run_context_menu(VisibleLog& log, const QString& entry) {
    QStringList seen;
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu) return;
        poll.stop();
        for (QAction* action : menu->actions()) {
            if (action->isSeparator()) continue;
            seen << action->text() + (action->isEnabled() ? "" : " (disabled)");
            if (action->text() == entry) action->trigger();
        }
        menu->close();
    });
    poll.start();
    const QPoint at = log.surface()->rect().center();
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, log.surface()->mapToGlobal(at));
    QCoreApplication::sendEvent(log.surface(), &event);
    return seen;
}

} // namespace

class LogViewTest : public QObject {
    Q_OBJECT
private slots:
    void cleanup() {
        LogView::set_accessibility_listener(nullptr);
        heard.clear();
    }

    // Empty lines are lines like any other, first or not, and the view paints over them.
    void keepsEveryLineAndPaintsThem_data() {
        QTest::addColumn<Lines>("lines");
        QTest::newRow("an empty first line") << Lines{"", "after"};
        QTest::newRow("only an empty line") << Lines{""};
        QTest::newRow("empty lines between text") << Lines{"one", "", "", "two"};
        QTest::newRow("an empty line after a wrapped one") << Lines{std::string(200, 'x'), ""};
        QTest::newRow("plain lines") << Lines{"V =     1.00 m/s", "θ °"};
    }

    void keepsEveryLineAndPaintsThem() {
        QFETCH(Lines, lines);
        ShownLog log;
        QString expected;
        for (const auto& l : lines) {
            log.view.append_line(l);
            log.paint(); // between appends too: each state must be paintable
            expected += QString::fromStdString(l) + '\n';
        }
        QCOMPARE(log.view.line_count(), lines.size());
        for (std::size_t i = 0; i < lines.size(); ++i) QCOMPARE(log.view.line(i), lines[i]);
        QCOMPARE(log.view.text(), expected);
        // A selection over everything paints too, wrapped rows and empty lines included.
        log.view.select_all();
        log.paint();
    }

    // Where a line wraps is the line store's (tests/core/log_lines_test.cpp); a wrapped line is still
    // one line of the text.
    void wrapsLongLinesAtWords() {
        LogView view;
        view.resize(200, 100);
        view.append_line(std::string(300, 'x'));
        view.append_line("short");
        QCOMPARE(view.line_count(), std::size_t(2));
        QCOMPARE(view.text(), QString::fromStdString(std::string(300, 'x') + "\nshort\n"));
    }

    // Press, drag and release selects exactly the text between the two places, in either direction
    // and across lines; Ctrl+C copies it.
    void dragSelectsAndCopies_data() {
        QTest::addColumn<Place>("from");
        QTest::addColumn<Place>("to");
        QTest::newRow("inside a line") << Place{2, 4} << Place{2, 16};
        QTest::newRow("backwards inside a line") << Place{2, 16} << Place{2, 4};
        QTest::newRow("over θ and °") << Place{2, 19} << Place{3, 5};
        QTest::newRow("across three lines, from the middle") << Place{0, 6} << Place{2, 3};
        QTest::newRow("backwards across an empty line") << Place{5, 10} << Place{3, 30};
        QTest::newRow("from a line's end into the next") << Place{1, 33} << Place{2, 1};
    }

    void dragSelectsAndCopies() {
        QFETCH(Place, from);
        QFETCH(Place, to);
        VisibleLog log;
        log.drag(from, to);
        const QString expected = log.between(from, to);
        QVERIFY(!expected.isEmpty());
        QCOMPARE(log.view.selected_text(), expected);
        QCOMPARE(log.view.cursor_position(), to);
        QGuiApplication::clipboard()->setText("stale");
        QTest::keyClick(&log.view, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(clipboard(), expected);
    }

    // A drag within a long line that wraps: its rows are one line, and the blank at the wrap is
    // selected too.
    void dragAcrossTheRowsOfAWrappedLine() {
        std::string longest;
        for (int i = 0; i < 40; ++i) longest += "step" + std::to_string(i) + " ";
        VisibleLog log({"first", longest, "last"});
        const Place from{1, 2}, to{1, qsizetype(longest.size()) - 8};
        QVERIFY(log.view.character_rect(to).top() > log.view.character_rect(from).top()); // it wraps
        log.drag(from, to);
        QCOMPARE(log.view.selected_text(), log.between(from, to));
    }

    // A double click takes the word under the pointer as the Unicode rules find words: a number with
    // its decimal point is one word, a sign or a unit symbol another.
    void doubleClickSelectsAWord_data() {
        QTest::addColumn<Place>("place");
        QTest::addColumn<QString>("word");
        QTest::newRow("a number, on its point") << Place{2, 9} << "1.00";
        QTest::newRow("a number, on a digit") << Place{2, 8} << "1.00";
        QTest::newRow("a word") << Place{2, 20} << "tip";
        QTest::newRow("θ") << Place{2, 23} << "θ";
        QTest::newRow("the digits after a minus") << Place{2, 33} << "0.0123";
        QTest::newRow("≈") << Place{5, 17} << "≈";
        QTest::newRow("one half of a hyphenated word") << Place{1, 13} << "divergence";
    }

    void doubleClickSelectsAWord() {
        QFETCH(Place, place);
        QFETCH(QString, word);
        VisibleLog log;
        QTest::mouseDClick(log.surface(), Qt::LeftButton, {}, log.on(place));
        QTest::mouseRelease(log.surface(), Qt::LeftButton, {}, log.on(place));
        QCOMPARE(log.view.selected_text(), word);
        QTest::keyClick(&log.view, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(clipboard(), word);
    }

    // A third click right after a double click takes the whole line, without its line end, and a
    // drag from there goes on by whole lines.
    void tripleClickSelectsALine() {
        VisibleLog log;
        const QPoint at = log.on({2, 9});
        QTest::mouseDClick(log.surface(), Qt::LeftButton, {}, at);
        QTest::mouseRelease(log.surface(), Qt::LeftButton, {}, at);
        QTest::mousePress(log.surface(), Qt::LeftButton, {}, at);
        QCOMPARE(log.view.selected_text(), log.lines[2]);
        QTest::mouseMove(log.surface(), log.on({3, 2}));
        QTest::mouseRelease(log.surface(), Qt::LeftButton, {}, log.on({3, 2}));
        QCOMPARE(log.view.selected_text(), log.lines[2] + '\n' + log.lines[3]);
    }

    // A shift-click moves the selection's free end and keeps where it started, on either side.
    void shiftClickExtends_data() {
        QTest::addColumn<Place>("start");
        QTest::addColumn<Place>("first");
        QTest::addColumn<Place>("second");
        QTest::newRow("further on") << Place{2, 4} << Place{2, 10} << Place{3, 12};
        QTest::newRow("back past the start") << Place{2, 4} << Place{3, 10} << Place{0, 5};
    }

    void shiftClickExtends() {
        QFETCH(Place, start);
        QFETCH(Place, first);
        QFETCH(Place, second);
        VisibleLog log;
        QTest::mouseClick(log.surface(), Qt::LeftButton, {}, log.before(start));
        QVERIFY(!log.view.has_selection());
        QTest::mouseClick(log.surface(), Qt::LeftButton, Qt::ShiftModifier, log.before(first));
        QCOMPARE(log.view.selected_text(), log.between(start, first));
        QTest::mouseClick(log.surface(), Qt::LeftButton, Qt::ShiftModifier, log.before(second));
        QCOMPARE(log.view.selected_text(), log.between(start, second));
    }

    // Ctrl+A then Ctrl+C copies the whole log; without a selection Ctrl+C leaves the clipboard alone.
    // Lines appended later leave the selection as it was, and the view still follows the end.
    void selectAllCopiesTheLogAndSurvivesAppends() {
        VisibleLog log;
        QGuiApplication::clipboard()->setText("stale");
        QTest::keyClick(&log.view, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(clipboard(), QString("stale"));
        QTest::keyClick(&log.view, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(&log.view, Qt::Key_C, Qt::ControlModifier);
        const QString before = log.view.text();
        QCOMPARE(clipboard(), before);
        for (int i = 0; i < 200; ++i) log.view.append_line("V = " + std::to_string(i) + " m/s   tip θ = 0.1°");
        QScrollBar* bar = log.view.verticalScrollBar();
        QTRY_VERIFY(bar->maximum() > 0 && bar->value() == bar->maximum());
        QCOMPARE(log.view.selected_text(), before);
        // A selection on screen stays highlighted after appends: paint it.
        log.view.set_selection({log.view.line_count() - 3, 2}, {log.view.line_count() - 1, 5});
        (void)log.view.grab();
    }

    // The context menu copies the selection, selects all, or copies the whole log whatever is selected.
    void contextMenu() {
        VisibleLog log;
        log.drag({2, 4}, {2, 16});
        const QString selected = log.view.selected_text();
        QGuiApplication::clipboard()->setText("stale");
        const QStringList entries = run_context_menu(log, "Copy the whole log");
        QCOMPARE(entries, (QStringList{"Copy", "Select all", "Copy the whole log"}));
        QCOMPARE(clipboard(), log.view.text());
        QCOMPARE(log.view.selected_text(), selected);
        run_context_menu(log, "Copy");
        QCOMPARE(clipboard(), selected);
        run_context_menu(log, "Select all");
        QCOMPARE(log.view.selected_text(), log.view.text());
        // Nothing selected: "Copy" has nothing to copy.
        QTest::mouseClick(log.surface(), Qt::LeftButton, {}, log.before({1, 1}));
        QVERIFY(run_context_menu(log, {}).contains("Copy (disabled)"));
    }

    // Dragging out below the text scrolls the view and the selection follows.
    void dragBelowTheTextScrolls() {
        Lines many;
        for (int i = 0; i < 300; ++i) many.push_back("line " + std::to_string(i));
        VisibleLog log(many, {300, 120});
        QScrollBar* bar = log.view.verticalScrollBar();
        QTRY_VERIFY(bar->maximum() > 0 && bar->value() == bar->maximum());
        QTest::keyClick(&log.view, Qt::Key_Home);
        QCOMPARE(bar->value(), 0);
        QTest::mousePress(log.surface(), Qt::LeftButton, {}, log.before({0, 0}));
        QTest::mouseMove(log.surface(), QPoint(20, log.surface()->height() + 30));
        QTRY_VERIFY_WITH_TIMEOUT(bar->value() > 20, 10000);
        QTest::mouseRelease(log.surface(), Qt::LeftButton, {}, QPoint(20, log.surface()->height() + 30));
        QVERIFY(log.view.cursor_position().line > 20);
        QVERIFY(log.view.selected_text().startsWith("line 0\nline 1\n"));
    }

    // Assistive technology sees one read-only text named "Sweep log", the whole log with a line feed
    // after every line.
    void accessibleDescription() {
        VisibleLog log;
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(&log.view);
        QVERIFY(accessible);
        QCOMPARE(accessible->role(), QAccessible::EditableText);
        QCOMPARE(accessible->text(QAccessible::Name), QString("Sweep log"));
        QVERIFY(accessible->state().readOnly);
        QVERIFY(accessible->state().multiLine);
        QAccessibleTextInterface* text = accessible->textInterface();
        QVERIFY(text);
        QCOMPARE(text->characterCount(), int(log.view.text().size()));
        QCOMPARE(text->text(0, text->characterCount()), log.view.text());
        int start = -1, end = -1;
        QCOMPARE(text->textAtOffset(5, QAccessible::NoBoundary, &start, &end), log.view.text());
        QCOMPARE(text->selectionCount(), 0);
    }

    // Every offset into the text, counted in UTF-16 code units as a QString counts them, finds the
    // same characters, line and range as the text itself: with characters of two and three UTF-8
    // bytes, characters beyond the Basic Multilingual Plane (two UTF-16 units), empty lines, bytes
    // that are no UTF-8, and more lines than one index mark covers.
    void accessibleOffsets_data() {
        QTest::addColumn<Lines>("lines");
        QTest::newRow("the sweep's lines") << kSweepLines;
        QTest::newRow("beyond the BMP") << Lines{"𝜃 = 1°", "a𝜃𝜃b", ""};
        QTest::newRow("no UTF-8") << Lines{"bad \xff byte", "cut \xe2\x82", "overlong \xc0\xaf", "surrogate \xed\xa0\x80 x"};
        QTest::newRow("empty lines only") << Lines{"", "", ""};
        Lines many;
        for (int i = 0; i < 700; ++i) many.push_back(std::string(std::size_t(i % 4), 'x') + (i % 3 ? "θ" : "𝜃") + (i % 5 ? "" : " –"));
        QTest::newRow("700 lines") << many;
    }

    void accessibleOffsets() {
        QFETCH(Lines, lines);
        LogView view;
        QString expected;
        for (const auto& l : lines) {
            view.append_line(l);
            expected += QString::fromUtf8(l.data(), qsizetype(l.size())) + '\n';
        }
        QAccessibleTextInterface* text = text_interface(view);
        QVERIFY(text);
        QCOMPARE(text->characterCount(), int(expected.size()));
        QCOMPARE(view.text(), expected);
        const int count = int(expected.size());
        for (int k = 0; k <= count; ++k) {
            if (k < count && expected.at(k).isLowSurrogate()) continue; // inside a character
            QCOMPARE(view.offset_of(view.position_at(k)), std::int64_t(k));
            QCOMPARE(text->text(k, std::min(k + 5, count)), expected.mid(k, 5));
            int start = -1, end = -1;
            const QString character = text->textAtOffset(k, QAccessible::CharBoundary, &start, &end);
            const int width = k < count && expected.at(k).isHighSurrogate() ? 2 : 1;
            QCOMPARE(character, expected.mid(k, width));
            QCOMPARE(start, k);
            QCOMPARE(end, std::min(k + width, count));
            const QString line = text->textAtOffset(k, QAccessible::LineBoundary, &start, &end);
            if (k == count) {
                QVERIFY(line.isEmpty());
                continue;
            }
            const int line_start = k == 0 ? 0 : int(expected.lastIndexOf('\n', k - 1)) + 1;
            const int line_end = int(expected.indexOf('\n', k)) + 1;
            QCOMPARE(start, line_start);
            QCOMPARE(end, line_end);
            QCOMPARE(line, expected.mid(line_start, line_end - line_start));
        }
    }

    // Words, and the units before and after an offset, for a screen reader that reads by word or line.
    void accessibleWordsAndNeighbours() {
        LogView view;
        for (const auto& l : kSweepLines) view.append_line(l);
        QAccessibleTextInterface* text = text_interface(view);
        const QString all = view.text();
        const int number = int(all.indexOf("1.00")) + 1;
        int start = -1, end = -1;
        QCOMPARE(text->textAtOffset(number, QAccessible::WordBoundary, &start, &end), QString("1.00"));
        QCOMPARE(start, number - 1);
        QCOMPARE(text->textAfterOffset(number, QAccessible::WordBoundary, &start, &end), QString(" "));
        const int third = int(all.indexOf("V =     1.00"));
        QCOMPARE(text->textBeforeOffset(third + 3, QAccessible::LineBoundary, &start, &end),
                 QString("Starting divergence-speed sweep …\n"));
        QCOMPARE(text->textAfterOffset(third + 3, QAccessible::LineBoundary, &start, &end),
                 QString("V =     2.00 m/s   tip θ =    -0.0456°\n"));
        QCOMPARE(text->textBeforeOffset(0, QAccessible::LineBoundary, &start, &end), QString());
        QCOMPARE(text->textAfterOffset(text->characterCount() - 1, QAccessible::CharBoundary, &start, &end), QString());
    }

    // A mouse selection is the accessible selection, in UTF-16 offsets after θ and the dashes, and the
    // caret is where the drag ended; a selection set through the interface is the view's selection.
    void accessibleSelection_data() {
        QTest::addColumn<Place>("from");
        QTest::addColumn<Place>("to");
        QTest::newRow("forwards over θ") << Place{2, 19} << Place{3, 30};
        QTest::newRow("backwards over ≈ and an empty line") << Place{5, 22} << Place{0, 8};
    }

    void accessibleSelection() {
        QFETCH(Place, from);
        QFETCH(Place, to);
        VisibleLog log;
        LogView::set_accessibility_listener(&listen);
        log.drag(from, to);
        QAccessibleTextInterface* text = text_interface(log.view);
        const QString all = log.view.text();
        const int from_offset = int(all.indexOf(log.lines[qsizetype(from.line)])) + int(from.column);
        const int to_offset = int(all.indexOf(log.lines[qsizetype(to.line)])) + int(to.column);
        QCOMPARE(text->selectionCount(), 1);
        int start = -1, end = -1;
        text->selection(0, &start, &end);
        QCOMPARE(start, std::min(from_offset, to_offset));
        QCOMPARE(end, std::max(from_offset, to_offset));
        QCOMPARE(text->text(start, end), log.view.selected_text());
        QCOMPARE(text->cursorPosition(), to_offset);
        // The last selection event told the same.
        QVERIFY(!heard.empty());
        QCOMPARE(heard.back().type, QAccessible::TextSelectionChanged);
        QCOMPARE(heard.back().position, start);
        QCOMPARE(heard.back().text.toInt(), end);
        QCOMPARE(heard.back().cursor, to_offset);

        text->setSelection(0, 2, 9);
        QCOMPARE(log.view.selected_text(), all.mid(2, 7));
        text->removeSelection(0);
        QCOMPARE(text->selectionCount(), 0);
    }

    // Where assistive technology is told a character lies is where a pointer finds it.
    void accessibleGeometry() {
        VisibleLog log;
        QAccessibleTextInterface* text = text_interface(log.view);
        const QString all = log.view.text();
        for (const QString& needle : {QString("θ"), QString("≈"), QString("2.50"), QString("upwards")}) {
            const int offset = int(all.indexOf(needle));
            const QRect cell = text->characterRect(offset);
            QVERIFY(cell.isValid());
            QCOMPARE(text->offsetAtPoint(cell.center()), offset);
        }
        QCOMPARE(text->offsetAtPoint(log.surface()->mapToGlobal(QPoint(-5, -5))), -1);
    }

    // New lines are announced as insertions at the end of the text, in UTF-16 offsets, with a line
    // feed after each.
    // The scroll bar is redrawn only when it would look different. Whenever lines arrive its handle
    // must be drawn where the bar's state puts it, at the end; lines that leave the handle where it
    // was (a few more in a long log) cost no paint of the bar.
    void scrollBarShowsTheEnd_data() {
        QTest::addColumn<int>("before");
        QTest::addColumn<int>("added");
        QTest::addColumn<bool>("handle_moves");
        QTest::newRow("the first lines that overflow") << 0 << 40 << true;
        QTest::newRow("a short log doubled") << 40 << 40 << true;
        QTest::newRow("one line more in a long log") << 200'000 << 1 << false;
    }

    void scrollBarShowsTheEnd() {
        QFETCH(int, before);
        QFETCH(int, added);
        QFETCH(bool, handle_moves);
        VisibleLog log(Lines{});
        QScrollBar* bar = log.view.verticalScrollBar();
        BarPaints watch(bar);
        // Appends, then waits until the frame has set the bar to the end and drawn what that changed.
        auto append = [&](int count, const char* line) {
            for (int i = 0; i < count; ++i) log.view.append_line(line);
            const int end = std::max(0, int(log.view.line_count()) - bar->pageStep() + 1);
            QTRY_COMPARE(bar->maximum(), end);
            QCOMPARE(bar->value(), end);
            QTest::qWait(50); // a few more frames
        };
        append(before, "V =     1.00 m/s   tip θ =    -0.0123°");
        const QRect handle_before = handle_of(bar);
        const int paints_before = watch.paints;
        append(added, "line");
        QCOMPARE(handle_of(bar) != handle_before, handle_moves);
        if (handle_moves) QVERIFY(watch.paints > paints_before);
        else QCOMPARE(watch.paints, paints_before);
        QCOMPARE(watch.painted_handle, handle_of(bar));
    }

    void announcesAppendedLines() {
        LogView view;
        view.append_line("Ready – press Start");
        LogView::set_accessibility_listener(&listen);
        QTRY_VERIFY(!heard.empty()); // the first line, once the frame is drawn
        heard.clear();
        const int before = int(view.character_count());
        view.append_line("V =     1.00 m/s   tip θ =    -0.0123°");
        view.append_line("Divergence speed ≈ 𝜃");
        QTRY_VERIFY(!heard.empty());
        QTest::qWait(50); // a later frame, if the lines were told in two
        QString told;
        int position = before;
        for (const auto& e : heard) {
            QCOMPARE(e.type, QAccessible::TextInserted);
            QCOMPARE(e.position, position);
            position += int(e.text.size());
            told += e.text;
        }
        QCOMPARE(told, QString("V =     1.00 m/s   tip θ =    -0.0123°\nDivergence speed ≈ 𝜃\n"));
        QCOMPARE(position, int(view.character_count()));
    }
};

int main(int argc, char** argv) {
    WingApplication app(argc, argv);
    LogViewTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "log_view_test.moc"
