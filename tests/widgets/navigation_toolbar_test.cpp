#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QFileDialog>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtTest>
#include <memory>
#include <qcustomplot.h>

#include "app/wing_application.h"
#include "widgets/navigation_toolbar.h"

using namespace wing;
using Mode = NavigationToolbar::Mode;

namespace {

// A plot with its toolbar below it, shown as in a plot window.
struct PlotWindow {
    QWidget window;
    QCustomPlot* plot = new QCustomPlot(&window);
    NavigationToolbar* toolbar = new NavigationToolbar(plot, &window);
    PlotWindow() {
        window.setWindowTitle("toolbar under test");
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(plot, 1);
        layout->addWidget(toolbar);
        window.resize(600, 400);
        window.show();
    }
    QAction* action(const QString& text) const {
        for (QAction* a : toolbar->actions())
            if (a->text() == text) return a;
        return nullptr;
    }
    QToolButton* button(const QString& text) const {
        return qobject_cast<QToolButton*>(toolbar->widgetForAction(action(text)));
    }
    // Shown and made the active window, which keys of the window's context need.
    bool activate() {
        window.activateWindow();
        return QTest::qWaitForWindowActive(&window);
    }
    double x_lower() const { return plot->xAxis->range().lower; }
};

const QStringList kTools{"Home", "Back", "Forward", "Pan", "Zoom", "Margins…", "Save…"};

// The ways a user ticks a checkable tool button; each must switch the mode as a click does.
enum class Way { mouse_click, keyboard_toggle, accessible_toggle, action_toggle };

void tick(PlotWindow& w, const QString& text, Way way) {
    QToolButton* button = w.button(text);
    QVERIFY(button);
    switch (way) {
    case Way::mouse_click: QTest::mouseClick(button, Qt::LeftButton); break;
    case Way::keyboard_toggle: button->toggle(); break; // what a keyboard or switch device does to it
    case Way::accessible_toggle: {
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(button);
        QVERIFY(iface && iface->actionInterface());
        QVERIFY(iface->actionInterface()->actionNames().contains(QAccessibleActionInterface::toggleAction()));
        iface->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
        break;
    }
    case Way::action_toggle: w.action(text)->toggle(); break;
    }
}

// The plot's interaction state must match the mode: dragging pans only in pan mode, a drawn
// rectangle zooms only in zoom mode.
void expect_mode(const PlotWindow& w, Mode mode) {
    QCOMPARE(int(w.toolbar->mode()), int(mode));
    QCOMPARE(w.action("Pan")->isChecked(), mode == Mode::pan);
    QCOMPARE(w.action("Zoom")->isChecked(), mode == Mode::zoom);
    QCOMPARE(w.button("Pan")->isChecked(), mode == Mode::pan);
    QCOMPARE(w.button("Zoom")->isChecked(), mode == Mode::zoom);
    QCOMPARE(w.plot->interactions().testFlag(QCP::iRangeDrag), mode == Mode::pan);
    QCOMPARE(int(w.plot->selectionRectMode()), int(mode == Mode::zoom ? QCP::srmZoom : QCP::srmNone));
}

} // namespace

Q_DECLARE_METATYPE(Way)

// What a key press is expected to do in a window standing on the third of four views.
enum class Effect { home, back, forward, pan, zoom, leave_pan, leave_zoom, nothing };
Q_DECLARE_METATYPE(Effect)

class NavigationToolbarTest : public QObject {
    Q_OBJECT
private slots:
    void everyWayOfTickingSwitchesTheMode_data() {
        QTest::addColumn<Way>("way");
        QTest::newRow("mouse click") << Way::mouse_click;
        QTest::newRow("keyboard toggle of the button") << Way::keyboard_toggle;
        QTest::newRow("accessibility Toggle action") << Way::accessible_toggle;
        QTest::newRow("toggle of the action") << Way::action_toggle;
    }

    void everyWayOfTickingSwitchesTheMode() {
        QFETCH(Way, way);
        PlotWindow w;
        QVERIFY(QTest::qWaitForWindowExposed(&w.window));
        expect_mode(w, Mode::none);
        tick(w, "Pan", way);
        expect_mode(w, Mode::pan);
        tick(w, "Zoom", way); // one mode at a time: zoom takes over from pan
        expect_mode(w, Mode::zoom);
        tick(w, "Zoom", way); // untick: no mode
        expect_mode(w, Mode::none);
        tick(w, "Pan", way);
        tick(w, "Pan", way);
        expect_mode(w, Mode::none);
    }

    void setModeTicksTheButtons() {
        PlotWindow w;
        w.toolbar->set_mode(Mode::zoom);
        expect_mode(w, Mode::zoom);
        w.toolbar->set_mode(Mode::pan);
        expect_mode(w, Mode::pan);
        w.toolbar->set_mode(Mode::none);
        expect_mode(w, Mode::none);
    }

    // Each toolbar shows the same icons: made once and shared, not drawn anew for every window,
    // so opening and closing windows leaves nothing behind in the pixmap cache.
    void iconsAreMadeOnceAndShared() {
        auto first = std::make_unique<PlotWindow>();
        QVERIFY(QTest::qWaitForWindowExposed(&first->window));
        (void)first->window.grab();
        int checked = 0;
        for (int round = 0; round < 3; ++round) {
            PlotWindow other;
            QVERIFY(QTest::qWaitForWindowExposed(&other.window));
            (void)other.window.grab();
            for (QAction* a : first->toolbar->actions()) {
                if (a->isSeparator() || a->text().isEmpty() || a->icon().isNull()) continue;
                QAction* same = other.action(a->text());
                QVERIFY2(same, qPrintable(a->text()));
                QVERIFY2(same->icon().cacheKey() == a->icon().cacheKey(), qPrintable(a->text()));
                ++checked;
            }
        }
        QCOMPARE(checked, 3 * 7); // home, back, forward, pan, zoom, margins, save
    }

    // Each key drives its tool. Four views visited and one step back: home, back and forward
    // each lead to a different view.
    void keysDriveTheTools_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<Effect>("effect");
        QTest::newRow("Home") << int(Qt::Key_Home) << Effect::home;
        QTest::newRow("H") << int(Qt::Key_H) << Effect::home;
        QTest::newRow("Left") << int(Qt::Key_Left) << Effect::back;
        QTest::newRow("Backspace") << int(Qt::Key_Backspace) << Effect::back;
        QTest::newRow("Right") << int(Qt::Key_Right) << Effect::forward;
        QTest::newRow("P") << int(Qt::Key_P) << Effect::pan;
        QTest::newRow("Z") << int(Qt::Key_Z) << Effect::zoom;
        QTest::newRow("Escape in pan") << int(Qt::Key_Escape) << Effect::leave_pan;
        QTest::newRow("Escape in zoom") << int(Qt::Key_Escape) << Effect::leave_zoom;
        QTest::newRow("Escape without a mode") << int(Qt::Key_Escape) << Effect::nothing;
        QTest::newRow("a key of no tool") << int(Qt::Key_Q) << Effect::nothing;
    }

    void keysDriveTheTools() {
        QFETCH(int, key);
        QFETCH(Effect, effect);
        PlotWindow w;
        QVERIFY(w.activate());
        const double home = w.x_lower();
        for (double lower : {10.0, 20.0, 30.0}) {
            w.plot->xAxis->setRange(lower, lower + 1);
            w.toolbar->push_current_view();
        }
        w.toolbar->back(); // on the view at 20
        if (effect == Effect::leave_pan) w.toolbar->set_mode(Mode::pan);
        if (effect == Effect::leave_zoom) w.toolbar->set_mode(Mode::zoom);

        QTest::keyClick(&w.window, Qt::Key(key));

        const double expected_lower = effect == Effect::home ? home
                                      : effect == Effect::back    ? 10.0
                                      : effect == Effect::forward ? 30.0
                                                                  : 20.0;
        QCOMPARE(w.x_lower(), expected_lower);
        expect_mode(w, effect == Effect::pan ? Mode::pan : effect == Effect::zoom ? Mode::zoom : Mode::none);
    }

    // Two plot windows have the same keys: each acts in the active window alone, and neither
    // makes the other's key ambiguous.
    void keysActInTheActiveWindowOnly() {
        PlotWindow first, second;
        QVERIFY(second.activate());
        QTest::keyClick(&second.window, Qt::Key_P);
        expect_mode(second, Mode::pan);
        expect_mode(first, Mode::none);
        QVERIFY(first.activate());
        QTest::keyClick(&first.window, Qt::Key_Z);
        expect_mode(first, Mode::zoom);
        expect_mode(second, Mode::pan);
        QTest::keyClick(&first.window, Qt::Key_Escape);
        expect_mode(first, Mode::none);
        expect_mode(second, Mode::pan);
    }

    void ctrlSOpensTheSaveDialog() {
        PlotWindow w;
        QVERIFY(w.activate());
        QString title;
        QTimer closer;
        connect(&closer, &QTimer::timeout, [&title] {
            if (auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) {
                title = dialog->windowTitle();
                dialog->reject();
            }
        });
        closer.start(5);
        QTest::keyClick(&w.window, Qt::Key_S, Qt::ControlModifier);
        QCOMPARE(title, QString("Save the figure"));
    }

    // A tooltip names every key of its tool, as the key is written on the keyboard.
    void tooltipsNameTheKeys_data() {
        QTest::addColumn<QString>("tool");
        QTest::addColumn<QStringList>("keys");
        QTest::newRow("Home") << "Home" << QStringList{"Home", "H"};
        QTest::newRow("Back") << "Back" << QStringList{"Left", "Backspace"};
        QTest::newRow("Forward") << "Forward" << QStringList{"Right"};
        QTest::newRow("Pan") << "Pan" << QStringList{"P", "Esc"};
        QTest::newRow("Zoom") << "Zoom" << QStringList{"Z", "Esc"};
        QTest::newRow("Save") << "Save…" << QStringList{"Ctrl+S"};
    }

    void tooltipsNameTheKeys() {
        QFETCH(QString, tool);
        QFETCH(QStringList, keys);
        PlotWindow w;
        const QString tip = w.button(tool)->toolTip();
        for (const QString& key : keys) {
            // A whole word: "P" in "Pan: drag the plot" does not count.
            const QRegularExpression word("(^|[ (,;])" + QRegularExpression::escape(key) + "($|[ ),;])");
            QVERIFY2(tip.contains(word), qPrintable(tool + ": " + tip));
        }
    }

    // Vector icons: drawn afresh at every pixel density, never a smaller bitmap stretched.
    void iconsAreDrawnAtTheDevicePixelRatio_data() {
        QTest::addColumn<double>("ratio");
        QTest::newRow("1") << 1.0;
        QTest::newRow("1.5") << 1.5;
        QTest::newRow("2") << 2.0;
        QTest::newRow("3") << 3.0;
    }

    void iconsAreDrawnAtTheDevicePixelRatio() {
        QFETCH(double, ratio);
        PlotWindow w;
        const QSize size = w.toolbar->iconSize();
        for (const QString& tool : kTools) {
            const QPixmap drawn = w.action(tool)->icon().pixmap(size, ratio);
            QCOMPARE(drawn.size(), size * ratio);
            QCOMPARE(drawn.devicePixelRatio(), ratio);
            // Something drawn, in the toolbar's ink.
            const QImage image = drawn.toImage();
            int inked = 0;
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x) inked += qAlpha(image.pixel(x, y)) > 128;
            QVERIFY2(inked > image.width(), qPrintable(tool));
        }
    }
};

int main(int argc, char** argv) {
    WingApplication app(argc, argv);
    NavigationToolbarTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "navigation_toolbar_test.moc"
