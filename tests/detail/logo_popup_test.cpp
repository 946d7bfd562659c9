/*
 * Tests the enlarged-logo viewer LogoPopup and the application's logo thumbnail under Qt. Helper
 * functions build a tall test image and damaged copies of the shipped PNG, and StderrCapture
 * redirects file descriptor 2, where the image library writes directly. The viewer tests check its
 * size rules: the label is the window less 10 pixels each way and the image the label less 10,
 * with each rescale taken from the full image. The failure tests cover a missing, damaged or
 * unreadable file, which must leave no label and print one short reason. The folding of the
 * library's error buffer into that reason is tested on its own. main builds a WingApplication
 * before running the slots.
 */
#include <QLabel>
#include <QtTest>
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <unistd.h>

#include "app/galerkin_app.h"
#include "app/galerkin_app_probe.h"
#include "app/wing_application.h"
#include "detail/logo_popup.h"
#include "gui_support.h"
#include "widgets/lanczos_image.h"

using namespace wing;
using wing::test::StreamCapture;
namespace fs = std::filesystem;

namespace {

// The shipped logo (wide) and a tall one made here: the viewer stretches either to its label.
std::string logo_file(const QString& which) {
    // The tall image is written into the current directory; its colours vary with x and y, so a
    // scaled copy is not one flat colour.
    if (which == "shipped") return (wing::test::source_resources() / "logo.png").string();
    QImage tall(40, 300, QImage::Format_RGB32);
    for (int y = 0; y < tall.height(); ++y)
        for (int x = 0; x < tall.width(); ++x) tall.setPixel(x, y, qRgb(x * 6, y % 256, 128));
    tall.save("tall.png");
    return "tall.png";
}

// Writes a damaged copy of the shipped logo to `name`: cut to a third or to 90 % of its bytes, or
// with one bit flipped inside the first image-data chunk, whose checksum then no longer matches.
void write_damaged_logo(const QString& how, const std::string& name) {
    std::ifstream in(wing::test::source_resources() / "logo.png", std::ios::binary);
    std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    QVERIFY(bytes.size() > 1000);
    if (how == "third") {
        bytes.resize(bytes.size() / 3);
    } else if (how == "ninety_percent") {
        bytes.resize(bytes.size() * 9 / 10);
    } else {
        // A PNG chunk is a 4-byte big-endian length, the 4-byte type, the data and a CRC. Reading
        // the four bytes before "IDAT" as the length and flipping a bit at type + 4 + length / 2
        // hits the middle of the data, so the chunk's CRC no longer matches. For a length of 8192,
        // the flipped byte is type + 4 + 4096.
        const std::size_t type = bytes.find("IDAT");
        QVERIFY(type != std::string::npos && type >= 4);
        std::size_t length = 0;
        for (std::size_t i = type - 4; i < type; ++i) length = length * 256 + static_cast<unsigned char>(bytes[i]);
        bytes[type + 4 + length / 2] ^= 0x01;
    }
    fs::remove(name);
    std::ofstream(name, std::ios::binary) << bytes;
}

// The same three damages feed both the thumbnail test and the viewer test.
void damaged_logo_rows() {
    QTest::addColumn<QString>("how");
    QTest::newRow("cut to a third") << "third";
    QTest::newRow("cut to 90 %") << "ninety_percent";
    QTest::newRow("checksum error") << "flipped_bit";
}

// Captures what is written to the standard error file descriptor while it lives: the image
// library writes its warnings there directly, past std::cerr.
class StderrCapture {
public:
    // Flushing stderr first sends earlier buffered output to the real descriptor. dup(2) keeps a
    // copy of it, so the destructor can put it back after dup2 has pointed 2 at the temporary
    // file.
    StderrCapture() : file_(std::tmpfile()), saved_(::dup(2)) {
        std::fflush(stderr);
        ::dup2(::fileno(file_), 2);
    }
    ~StderrCapture() {
        // Reverse order of the constructor: flush into the file, restore descriptor 2, close the
        // saved copy, then close the file.
        std::fflush(stderr);
        ::dup2(saved_, 2);
        ::close(saved_);
        std::fclose(file_);
    }
    std::string text() const {
        // Both the C++ stream and the C stream are flushed before the file is rewound, or text
        // still in their buffers would be missed.
        std::cerr.flush();
        std::fflush(stderr);
        std::string out;
        std::rewind(file_);
        for (int c; (c = std::fgetc(file_)) != EOF;) out.push_back(char(c));
        return out;
    }

private:
    std::FILE* file_;
    int saved_;
};

int line_count(const std::string& text) { return int(std::count(text.begin(), text.end(), '\n')); }

// The thumbnail's failure line: "Image not loaded: " and one short reason, nothing else.
void verify_one_failure_line(const std::string& printed) {
    // A prefix test, then exactly one LF and it is the last byte, and under 200 bytes, so no
    // library dump can hide after the reason.
    QVERIFY2(printed.rfind("Image not loaded: ", 0) == 0, printed.c_str());
    QVERIFY2(line_count(printed) == 1 && printed.back() == '\n', printed.c_str());
    QVERIFY2(printed.size() < 200, printed.c_str());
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
        // The default window is 600×400, so the label is 590×390 and the image 580×380. Both the
        // wide logo and the 40×300 tall one give the same image size: the image is stretched, not
        // fitted to its aspect.
        QCOMPARE(popup->minimumSize(), QSize(300, 200));
        QTRY_COMPARE(popup->label()->size(), QSize(590, 390));
        QCOMPARE(popup->img().size(), QSize(580, 380));
        QCOMPARE(popup->label()->pixmap().size(), QSize(580, 380));
        QCOMPARE(popup->label()->cursor().shape(), Qt::PointingHandCursor);

        const int before = popup->size_notifications();
        popup->resize(1000, 500);
        QTRY_COMPARE(popup->img().size(), QSize(980, 480));
        QTRY_COMPARE(popup->label()->size(), QSize(990, 490));
        // Let any feedback of the new image into the layout happen before counting.
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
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
        // Shrinking to 280×180 and growing back must give the very first image; scaling up the
        // shrunken copy would have lost detail and would differ.
        QCOMPARE(popup->img(), first);
    }

    void targetBelowOnePixelRescalesNothing() {
        QWidget owner;
        LogoPopup popup(&owner, logo_file("shipped"));
        const QImage shown = popup.img();
        StreamCapture err(std::cerr);
        // A 10-pixel-wide label leaves a 0-pixel-wide target, so nothing is rescaled, the old
        // image stays and a message goes to std::cerr; 11×11 gives the smallest image, 1×1.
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
        // With no file the window still has its title and default size, but no label is created at
        // all, and the message names the file.
        QCOMPARE(popup->size(), QSize(600, 400));
        QVERIFY(popup->label() == nullptr);
        QVERIFY(popup->findChildren<QLabel*>().isEmpty());
        QVERIFY2(err.text().find("no-such-logo.png") != std::string::npos, err.text().c_str());
    }

    // A damaged file is no decodable image: no half logo, one line, no flood of library warnings.
    void damagedLogoIsNotLoaded_data() { damaged_logo_rows(); }
    void damagedLogoIsNotLoaded() {
        QFETCH(QString, how);
        // The damaged copy is written as logo.png in the current directory, and the application's
        // output is expected to name logo.png.
        write_damaged_logo(how, "logo.png");
        StderrCapture err;
        StreamCapture out(std::cout);
        GalerkinApp app;
        verify_one_failure_line(out.text());
        QVERIFY2(out.text().find("logo.png") != std::string::npos, out.text().c_str());
        QVERIFY(!GalerkinAppProbe::img(app).has_value());
        QVERIFY(app.logo_label() == nullptr);
        QCOMPARE(GalerkinAppProbe::start_row(app), 1);
        // The image library's warnings, hundreds of lines for one damaged file, stay off the stream.
        QVERIFY2(err.text().find("VIPS") == std::string::npos, err.text().c_str());
        fs::remove("logo.png");
    }

    void damagedLogoGivesAnEmptyViewer_data() { damaged_logo_rows(); }
    // The viewer prints "Logo not loaded: " to standard error, while the application's thumbnail
    // prints "Image not loaded: " to standard output.
    void damagedLogoGivesAnEmptyViewer() {
        QFETCH(QString, how);
        write_damaged_logo(how, "damaged.png");
        QWidget owner;
        StderrCapture err;
        LogoPopup popup(&owner, "damaged.png");
        QCOMPARE(popup.windowTitle(), QString("Logo – enlarged"));
        QVERIFY(popup.label() == nullptr);
        QVERIFY(popup.img().isNull());
        const std::string printed = err.text();
        QVERIFY2(printed.rfind("Logo not loaded: ", 0) == 0 && line_count(printed) == 1, printed.c_str());
        QVERIFY2(printed.find("damaged.png") != std::string::npos, printed.c_str());
    }

    // The image library repeats its complaint once for every loader it tried, and a system error
    // comes as a second line of its own: the reason shown is the first complaint, on one line.
    void errorBufferFoldsToOneReason_data() {
        QTest::addColumn<QString>("buffer");
        QTest::addColumn<QString>("reason");
        QString repeated;
        for (int i = 0; i < 10; ++i)
            repeated += "/home/u/my: logos/logo.png: unable to open for read\nunix error: Permission denied\n";
        // Ten repeats of a failed open followed by a system error fold to one reason: the text
        // before "unable to open for read" keeps its path, and the system error is appended after
        // ": ".
        QTest::newRow("system error per loader") << repeated << "/home/u/my: logos/logo.png: Permission denied";
        QTest::newRow("one line") << "vipspng: libpng read error\n" << "vipspng: libpng read error";
        QTest::newRow("two complaints") << "VipsForeignLoad: \"x.png\" is not a known file format\nsecond\n"
                                        << "VipsForeignLoad: \"x.png\" is not a known file format";
        // Blank lines are skipped, and blanks and the CR around the first complaint are dropped;
        // an empty buffer gives the fixed reason "the image could not be decoded".
        QTest::newRow("blank lines first") << "\n  \n  first complaint \r\nsecond" << "first complaint";
        QTest::newRow("system error without a name") << "unable to open\nunix error: Is a directory"
                                                     << "unable to open: Is a directory";
        QTest::newRow("empty") << "" << "the image could not be decoded";
    }
    void errorBufferFoldsToOneReason() {
        QFETCH(QString, buffer);
        QFETCH(QString, reason);
        QCOMPARE(QString::fromStdString(image_failure_reason(buffer.toStdString())), reason);
    }

    void unreadableLogoGivesOneReason() {
        if (::geteuid() == 0) QSKIP("the superuser reads a file whatever its mode");
        wing::test::provide_logo(true);
        // With no permission bits the file exists but cannot be opened; the superuser would read
        // it anyway, hence the skip above.
        fs::permissions("logo.png", fs::perms::none);
        StreamCapture out(std::cout);
        {
            // The application lives in its own scope, so it is gone before the file's mode is
            // restored and the file is removed.
            GalerkinApp app;
            QVERIFY(app.logo_label() == nullptr);
        }
        fs::permissions("logo.png", fs::perms::owner_read | fs::perms::owner_write);
        fs::remove("logo.png");
        verify_one_failure_line(out.text());
        // The reason carries the absolute path built from the current directory, followed by the
        // system error.
        QCOMPARE(QString::fromStdString(out.text()),
                 QString::fromStdString("Image not loaded: " + (fs::current_path() / "logo.png").string() +
                                        ": Permission denied\n"));
    }

    void viewersAreIndependent() {
        QWidget owner;
        QPointer<LogoPopup> a = new LogoPopup(&owner, logo_file("shipped"));
        QPointer<LogoPopup> b = new LogoPopup(&owner, logo_file("shipped"));
        a->show();
        b->show();
        a->close();
        // QPointer becomes null once the closed viewer is deleted; the other viewer must stay
        // alive and visible.
        QTRY_VERIFY(!a);
        QVERIFY(b && b->isVisible());
    }
};

int main(int argc, char** argv) {
    // WingApplication is created before any widget, and qExec runs each private slot, its _data
    // slot first when it has one.
    WingApplication app(argc, argv);
    LogoPopupTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "logo_popup_test.moc"
