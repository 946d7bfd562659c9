#include <QAccessible>
#include <QAccessibleActionInterface>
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
};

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
};

int main(int argc, char** argv) {
    WingApplication app(argc, argv);
    NavigationToolbarTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "navigation_toolbar_test.moc"
