#include <QLabel>
#include <QtTest>
#include <filesystem>

#include "app/wing_application.h"
#include "detail/logo_popup.h"
#include "gui_support.h"

using namespace wing;
using wing::test::StreamCapture;
namespace fs = std::filesystem;

namespace {

// The shipped logo (wide) and a tall one made here: the viewer stretches either to its label.
std::string logo_file(const QString& which) {
    if (which == "shipped") return (wing::test::source_resources() / "logo.png").string();
    QImage tall(40, 300, QImage::Format_RGB32);
    for (int y = 0; y < tall.height(); ++y)
        for (int x = 0; x < tall.width(); ++x) tall.setPixel(x, y, qRgb(x * 6, y % 256, 128));
    tall.save("tall.png");
    return "tall.png";
}

} // namespace

class LogoPopupTest : public QObject {
    Q_OBJECT
private slots:
    void stretchesToTheLabel_data() {
        QTest::addColumn<QString>("which");
        QTest::newRow("shipped") << "shipped";
        QTest::newRow("tall") << "tall";
    }

    void stretchesToTheLabel() {
        QFETCH(QString, which);
        QWidget owner;
        auto* popup = new LogoPopup(&owner, logo_file(which));
        popup->show();
        QVERIFY(QTest::qWaitForWindowExposed(popup));
        QCOMPARE(popup->windowTitle(), QString("Logo – enlarged"));
        QCOMPARE(popup->minimumSize(), QSize(300, 200));
        QTRY_COMPARE(popup->label()->size(), QSize(590, 390));
        QCOMPARE(popup->img().size(), QSize(580, 380));
        QCOMPARE(popup->label()->pixmap().size(), QSize(580, 380));
        QCOMPARE(popup->label()->cursor().shape(), Qt::PointingHandCursor);

        const int before = popup->size_notifications();
        popup->resize(1000, 500);
        QTRY_COMPARE(popup->img().size(), QSize(980, 480));
        QTest::qWait(30);
        // One size change of the window, one notification: the new image does not resize the label.
        QCOMPARE(popup->size_notifications(), before + 1);
        QCOMPARE(popup->label()->size(), QSize(990, 490));
    }

    void everyRescaleStartsFromTheFullImage() {
        QWidget owner;
        auto* popup = new LogoPopup(&owner, logo_file("shipped"));
        popup->show();
        QVERIFY(QTest::qWaitForWindowExposed(popup));
        QTRY_COMPARE(popup->img().size(), QSize(580, 380));
        const QImage first = popup->img();
        popup->resize(300, 200);
        QTRY_COMPARE(popup->img().size(), QSize(280, 180));
        popup->resize(600, 400);
        QTRY_COMPARE(popup->img().size(), QSize(580, 380));
        QCOMPARE(popup->img(), first);
    }

    void targetBelowOnePixelRescalesNothing() {
        QWidget owner;
        LogoPopup popup(&owner, logo_file("shipped"));
        const QImage shown = popup.img();
        StreamCapture err(std::cerr);
        popup._resize(QSize(10, 300));
        QCOMPARE(popup.img(), shown);
        QVERIFY(!err.text().empty());
        popup._resize(QSize(11, 11));
        QCOMPARE(popup.img().size(), QSize(1, 1));
    }

    void removedFileGivesAnEmptyTitledWindow() {
        QWidget owner;
        StreamCapture err(std::cerr);
        auto* popup = new LogoPopup(&owner, "no-such-logo.png");
        popup->show();
        QVERIFY(QTest::qWaitForWindowExposed(popup));
        QCOMPARE(popup->windowTitle(), QString("Logo – enlarged"));
        QCOMPARE(popup->size(), QSize(600, 400));
        QVERIFY(popup->label() == nullptr);
        QVERIFY(popup->findChildren<QLabel*>().isEmpty());
        QVERIFY2(err.text().find("no-such-logo.png") != std::string::npos, err.text().c_str());
    }

    void viewersAreIndependent() {
        QWidget owner;
        QPointer<LogoPopup> a = new LogoPopup(&owner, logo_file("shipped"));
        QPointer<LogoPopup> b = new LogoPopup(&owner, logo_file("shipped"));
        a->show();
        b->show();
        a->close();
        QTRY_VERIFY(!a);
        QVERIFY(b && b->isVisible());
    }
};

int main(int argc, char** argv) {
    WingApplication app(argc, argv);
    LogoPopupTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "logo_popup_test.moc"
