// The edge of an action: a failure is reported on standard error, in one line naming the action,
// before it could cross Qt; the other receivers of the same signal and the event loop go on.
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>
#include <stdexcept>

#include "app/wing_application.h"
#include "gui_support.h"
#include "widgets/clickable_label.h"
#include "widgets/guarded.h"

using namespace wing;
using wing::test::StreamCapture;

class GuardedTest : public QObject {
    Q_OBJECT
private slots:
    void failureIsReportedAtTheEdge_data() {
        QTest::addColumn<QString>("thrown"); // what the action throws
        QTest::addColumn<QString>("line");   // what standard error then holds
        QTest::newRow("standard exception") << "runtime_error" << "Unhandled failure in Boom: bad wing\n";
        QTest::newRow("allocation failure") << "bad_alloc" << "Unhandled failure in Boom: std::bad_alloc\n";
        QTest::newRow("anything else") << "int" << "Unhandled failure in Boom: a failure of unknown kind\n";
        QTest::newRow("nothing thrown") << "" << "";
    }

    void failureIsReportedAtTheEdge() {
        QFETCH(QString, thrown);
        QFETCH(QString, line);
        QPushButton button("Boom");
        int after = 0;
        QObject::connect(&button, &QPushButton::clicked, &button, guarded("Boom", [thrown] {
            if (thrown == "runtime_error") throw std::runtime_error("bad wing");
            if (thrown == "bad_alloc") throw std::bad_alloc();
            if (thrown == "int") throw 42;
        }));
        // A second receiver of the same press: an exception unwinding through the signal would skip it.
        QObject::connect(&button, &QPushButton::clicked, &button, [&after] { ++after; });
        StreamCapture err(std::cerr);
        QTest::mouseClick(&button, Qt::LeftButton);
        QCOMPARE(QString::fromStdString(err.text()), line);
        QCOMPARE(after, 1);
        // The loop goes on: a later press runs both receivers again.
        QTest::mouseClick(&button, Qt::LeftButton);
        QCOMPARE(after, 2);
    }

    // An action takes as many of the signal's arguments as it asks for.
    void actionReceivesTheSignalsArguments() {
        QLineEdit field;
        QString seen;
        int bare = 0;
        QObject::connect(&field, &QLineEdit::textChanged, &field, guarded("typing", [&seen](const QString& text) { seen = text; }));
        QObject::connect(&field, &QLineEdit::textChanged, &field, guarded("typing", [&bare] { ++bare; }));
        field.setText("4.774");
        QCOMPARE(seen, QString("4.774"));
        QCOMPARE(bare, 1);
    }

    // A left press is one press; so is the second press of a double click. Other buttons are not.
    void clickableLabelCountsLeftPresses() {
        QWidget window;
        auto* label = new ClickableLabel(&window);
        label->resize(50, 20);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        int presses = 0;
        QObject::connect(label, &ClickableLabel::pressed, [&presses] { ++presses; });
        QTest::mouseClick(label, Qt::LeftButton);
        QTest::mouseClick(label, Qt::RightButton);
        QTest::mouseClick(label, Qt::MiddleButton);
        QCOMPARE(presses, 1);
        QTest::mouseDClick(window.windowHandle(), Qt::LeftButton, {}, label->mapTo(&window, QPoint(5, 5)));
        QCOMPARE(presses, 3);
        QCOMPARE(label->cursor().shape(), Qt::PointingHandCursor);
    }
};

int main(int argc, char** argv) {
    WingApplication app(argc, argv);
    GuardedTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "guarded_test.moc"
