#include <QClipboard>
#include <QGuiApplication>
#include <QtTest>
#include <string>
#include <vector>

#include "app/wing_application.h"
#include "widgets/log_view.h"

using namespace wing;

using Lines = std::vector<std::string>;
Q_DECLARE_METATYPE(Lines)

namespace {

// A view laid out and painted as on screen; grabbing it runs the paint event.
struct ShownLog {
    LogView view;
    explicit ShownLog(QSize size = {300, 120}) { view.resize(size); }
    void paint() { (void)view.grab(); }
};

} // namespace

class LogViewTest : public QObject {
    Q_OBJECT
private slots:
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
    }

    void wrapsLongLinesAtWords() {
        const auto rows = LogView::wrap("alpha beta gamma delta", 11);
        QCOMPARE(rows.size(), std::size_t(2));
        QCOMPARE(std::string(rows[0]), std::string("alpha beta"));
        QCOMPARE(std::string(rows[1]), std::string("gamma delta"));
        QCOMPARE(LogView::wrap("abcdefghij", 4).size(), std::size_t(3));
        QCOMPARE(std::string(LogView::wrap("θθθθ θθ", 4)[1]), std::string("θθ"));
        QCOMPARE(LogView::wrap("", 4).size(), std::size_t(1));
        LogView view;
        view.resize(200, 100);
        view.append_line(std::string(300, 'x'));
        view.append_line("short");
        QCOMPARE(view.line_count(), std::size_t(2));
        QCOMPARE(view.text(), QString::fromStdString(std::string(300, 'x') + "\nshort\n"));
        // Ctrl+C copies the whole log.
        QTest::keyClick(&view, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QGuiApplication::clipboard()->text(), view.text());
    }
};

int main(int argc, char** argv) {
    WingApplication app(argc, argv);
    LogViewTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "log_view_test.moc"
