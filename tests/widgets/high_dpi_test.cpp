// Plot windows on a screen of any pixel density: run once as it comes and once with
// QT_SCALE_FACTOR=2, where every logical pixel is two device pixels each way.

#include <QLabel>
#include <QToolButton>
#include <QtTest>
#include <qcustomplot.h>

#include "app/galerkin_app.h"
#include "app/galerkin_app_probe.h"
#include "app/wing_application.h"
#include "detail/logo_popup.h"
#include "detail/pop_out_window.h"
#include "divergence/divergence_graph_window.h"
#include "gui_support.h"
#include "widgets/navigation_toolbar.h"

using namespace wing;

namespace {

// A plot window of either kind, shown.
QWidget* open_plot_window(QWidget* owner, bool curve) {
    std::vector<double> x, y;
    for (int i = 0; i <= 10; ++i) {
        x.push_back(0.5 * i);
        y.push_back(-0.1 * i * i);
    }
    QWidget* window = curve ? static_cast<QWidget*>(new DivergenceGraphWindow(owner, x, y))
                            : new PopOutWindow(owner, twist_quantity(x, y), 300.0, Qt::blue);
    window->show();
    return window;
}

} // namespace

class HighDpiTest : public QObject {
    Q_OBJECT
private slots:
    // The variant run with QT_SCALE_FACTOR=2 must really be at twice the density, or it proves nothing.
    void initTestCase() {
        bool ok = false;
        const double factor = qEnvironmentVariable("QT_SCALE_FACTOR").toDouble(&ok);
        QWidget probe;
        probe.show();
        QVERIFY(QTest::qWaitForWindowExposed(&probe));
        QCOMPARE(probe.devicePixelRatioF(), ok ? factor : 1.0);
    }

    void plotsAreDrawnAtTheDevicePixelRatio_data() {
        QTest::addColumn<bool>("curve");
        QTest::newRow("pop-out") << false;
        QTest::newRow("curve window") << true;
    }

    // The plot's buffers have the screen's density when it opens, and follow it when it changes
    // (a window moved to a screen of another density): here a wrong ratio is set, as if the
    // window had been created on another screen, and the next paint puts it right.
    void plotsAreDrawnAtTheDevicePixelRatio() {
        QFETCH(bool, curve);
        QWidget owner;
        QWidget* window = open_plot_window(&owner, curve);
        QVERIFY(QTest::qWaitForWindowExposed(window));
        auto* plot = window->findChild<QCustomPlot*>();
        const double ratio = plot->devicePixelRatioF();
        QCOMPARE(plot->bufferDevicePixelRatio(), ratio);

        plot->setBufferDevicePixelRatio(ratio == 1 ? 2.0 : 1.0);
        plot->update();
        QTRY_COMPARE(plot->bufferDevicePixelRatio(), ratio);
        // And the picture on screen is drawn at that ratio: the widget's grab has every device pixel.
        const QPixmap shot = plot->grab();
        QCOMPARE(shot.devicePixelRatio(), ratio);
        QCOMPARE(shot.size(), plot->size() * ratio);
    }

    // Each tool button gets its icon drawn at the screen's density, not a bitmap stretched to it.
    void toolbarIconsAreDrawnAtTheScreensDensity() {
        QWidget owner;
        QWidget* window = open_plot_window(&owner, false);
        QVERIFY(QTest::qWaitForWindowExposed(window));
        auto* bar = window->findChild<NavigationToolbar*>();
        const double ratio = bar->devicePixelRatioF();
        int buttons = 0;
        for (QAction* action : bar->actions()) {
            auto* button = qobject_cast<QToolButton*>(bar->widgetForAction(action));
            if (!button || action->icon().isNull()) continue;
            const QPixmap drawn = action->icon().pixmap(button->iconSize(), ratio);
            QCOMPARE(drawn.size(), button->iconSize() * ratio);
            ++buttons;
        }
        QCOMPARE(buttons, 7);
    }

    // The logo viewer resamples to the device pixels of its 580 × 380 picture.
    void logoIsResampledToDevicePixels() {
        QWidget owner;
        auto* popup = new LogoPopup(&owner, (wing::test::source_resources() / "logo.png").string());
        popup->show();
        QVERIFY(QTest::qWaitForWindowExposed(popup));
        const double ratio = popup->devicePixelRatioF();
        QTRY_COMPARE(popup->label()->size(), QSize(590, 390));
        QTRY_COMPARE(popup->img().deviceIndependentSize(), QSizeF(580, 380));
        QCOMPARE(popup->img().size(), QSize(580, 380) * ratio);
        QCOMPARE(popup->label()->pixmap().devicePixelRatio(), ratio);
    }

    // The main window's thumbnail: 200 × 80 on the screen, drawn from the full logo at device pixels.
    void thumbnailIsDrawnAtDevicePixels() {
        wing::test::provide_logo(true);
        GalerkinApp app;
        const double ratio = app.devicePixelRatioF();
        auto* logo = app.findChild<QLabel*>("logo");
        QVERIFY(logo);
        QVERIFY(GalerkinAppProbe::img(app).has_value());
        QCOMPARE(GalerkinAppProbe::img(app)->size(), QSize(200, 80));
        QCOMPARE(logo->pixmap().deviceIndependentSize(), QSizeF(200, 80));
        QCOMPARE(logo->pixmap().size(), QSize(200, 80) * ratio);
    }
};

int main(int argc, char** argv) {
    WingApplication app(argc, argv);
    HighDpiTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "high_dpi_test.moc"
