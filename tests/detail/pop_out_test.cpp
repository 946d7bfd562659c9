#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProcess>
#include <QStandardPaths>
#include <QPushButton>
#include <QtTest>
#include <filesystem>
#include <fstream>
#include <fmt/format.h>
#include <qcustomplot.h>

#include "app/galerkin_app.h"
#include "tests/file_bytes.h"
#include "app/galerkin_app_probe.h"
#include "app/wing_application.h"
#include "detail/data_popup.h"
#include "detail/pop_out_window.h"
#include "divergence/divergence_graph_window.h"
#include "gui_support.h"
#include "solver/galerkin.hpp"
#include "widgets/navigation_toolbar.h"
#include "widgets/fixed_font.h"
#include "widgets/plot_style.h"

using namespace wing;
using wing::test::BoxWatcher;
namespace fs = std::filesystem;

namespace {

using wing::test::slurp;

TwistSeries worked_example() {
    return galerkin_solution({.ag = 4.774, .Cmac = -0.04, .b2 = 5.0, .e = 0.25, .V = 300,
                              .rho = 1.225, .G = 30e9, .t = 0.001, .alpha_deg = 4.0, .l0 = 0.8, .l1 = 0.06, .k = 0.0257});
}



struct Ranges {
    QCPRange x, y;
    bool operator==(const Ranges& o) const { return x == o.x && y == o.y; }
};
Ranges ranges(QCustomPlot* plot) { return {plot->xAxis->range(), plot->yAxis->range()}; }

// A left-button drag across the canvas, as the window system delivers it.
void drag(QCustomPlot* plot, QPoint from, QPoint to) {
    QWindow* window = plot->window()->windowHandle();
    const QPoint a = plot->mapTo(plot->window(), from), b = plot->mapTo(plot->window(), to);
    QTest::mousePress(window, Qt::LeftButton, {}, a);
    for (int i = 1; i <= 5; ++i) QTest::mouseMove(window, a + (b - a) * i / 5);
    QTest::mouseRelease(window, Qt::LeftButton, {}, b);
    // The toolbar records the view in a call it queues on the release. Queued calls run in order,
    // so once a marker queued now has run, the view has been recorded.
    bool handled = false;
    QMetaObject::invokeMethod(plot, [&handled] { handled = true; }, Qt::QueuedConnection);
    QTRY_VERIFY(handled);
}

// The pointer moved over the canvas without a button, as the window system delivers it.
void hover(QCustomPlot* plot, QPoint at) {
    QTest::mouseMove(plot->window()->windowHandle(), plot->mapTo(plot->window(), at));
}

// The read-out's two numbers with the count of their decimals; false if the text is not
// "<x name> = <number> <x unit>   θ = <number>°".
struct Reading {
    double x = 0, y = 0;
    int x_decimals = 0, y_decimals = 0;
};
bool parse_reading(const QString& text, const QString& x_name, const QString& x_unit, Reading& r) {
    const QString number = QString::fromUtf8("(\u2212?\\d+(?:\\.(\\d+))?)");
    const QRegularExpression re("^" + QRegularExpression::escape(x_name) + " = " + number + " " +
                                QRegularExpression::escape(x_unit) + "   θ = " + number + "°$");
    const QRegularExpressionMatch m = re.match(text);
    if (!m.hasMatch()) return false;
    const auto value = [](QString t) { return t.replace(QChar(0x2212), '-').toDouble(); };
    r = {value(m.captured(1)), value(m.captured(3)), int(m.captured(2).size()), int(m.captured(4).size())};
    return true;
}

// Columns of numbers line up only if every glyph the table and the log use has one advance: digits,
// point, minus, blank, the letters of the headers, θ and °. A wide and a narrow letter catch a
// proportional face.
void verify_equal_advances(const QFont& font) {
    const QFontMetricsF metrics(font);
    const QString glyphs = QString::fromUtf8("iW0.-θ° 1m|Vy[]=");
    const qreal advance = metrics.horizontalAdvance(glyphs.left(1));
    QVERIFY(advance > 0);
    for (const QChar c : glyphs)
        QVERIFY2(qAbs(metrics.horizontalAdvance(QString(c)) - advance) < 1e-3,
                 qPrintable(QString("'%1' in %2: %3 against %4")
                                .arg(c)
                                .arg(QFontInfo(font).family())
                                .arg(metrics.horizontalAdvance(QString(c)))
                                .arg(advance)));
}

} // namespace

// Answers the save dialog with `path` and acknowledges every message box, remembering each box's
// title and the window it belongs to (its parent).
class BoxOwners {
public:
    explicit BoxOwners(QString path) : path_(std::move(path)) {
        timer_.setInterval(5);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            QWidget* modal = QApplication::activeModalWidget();
            if (auto* dialog = qobject_cast<QFileDialog*>(modal)) {
                dialog->selectFile(path_);
                static_cast<QDialog*>(dialog)->accept();
            } else if (auto* box = qobject_cast<QMessageBox*>(modal)) {
                seen.push_back({box->windowTitle(), box->parentWidget()});
                box->done(QMessageBox::Ok);
            }
        });
        timer_.start();
    }
    std::vector<std::pair<QString, QWidget*>> seen;

private:
    QString path_;
    QTimer timer_;
};

class PopOutTest : public QObject {
    Q_OBJECT
private slots:
    void popOutShowsTheRecord() {
        QWidget owner;
        const auto r = worked_example();
        const QColor colour = to_qcolor(green_to_red(0.4));
        auto* popout = new PopOutWindow(&owner, twist_quantity(r), 300.0, colour);
        popout->show();
        QVERIFY(QTest::qWaitForWindowExposed(popout));
        QCOMPARE(popout->windowTitle(), QString("Graph  –  V = 300.0 m/s"));
        QCOMPARE(popout->size(), QSize(700, 500));
        QCOMPARE(popout->minimumSize(), QSize(500, 400));
        QVERIFY(popout->isWindow());
        QCOMPARE(popout->canvas()->cursor().shape(), Qt::PointingHandCursor);
        QCOMPARE(popout->canvas()->graphCount(), 1);
        QCPGraph* g = popout->canvas()->graph(0);
        QCOMPARE(g->pen().color(), colour);
        QCOMPARE(g->pen().widthF(), points_to_pixels(popout->canvas(), 3.0));
        QCOMPARE(g->scatterStyle().shape(), QCPScatterStyle::ssNone);
        QCOMPARE(g->data()->size(), 11);
        QCOMPARE(popout->canvas()->xAxis->label(), QString("y [m]"));
        QCOMPARE(popout->canvas()->yAxis->label(), kThetaLabel);
        auto* title = qobject_cast<QCPTextElement*>(popout->canvas()->plotLayout()->element(0, 0));
        QVERIFY(title);
        QCOMPARE(title->text(), QString("V = 300.0 m/s"));
        // Top to bottom: canvas, Data button, toolbar along the bottom edge across the width.
        QVERIFY(popout->canvas()->geometry().bottom() < popout->data_button()->geometry().top());
        QVERIFY(popout->data_button()->geometry().bottom() < popout->toolbar()->geometry().top());
        QCOMPARE(popout->toolbar()->geometry().bottom(), popout->height() - 1);
        QCOMPARE(popout->toolbar()->width(), popout->width());
        // The canvas follows the window's size.
        const QSize before = popout->canvas()->size();
        popout->resize(900, 700);
        QTRY_COMPARE(popout->canvas()->size(), before + QSize(200, 200));
    }

    void dataTableLines() {
        QWidget owner;
        const auto r = worked_example();
        auto* popout = new PopOutWindow(&owner, twist_quantity(r), 300.0, Qt::red);
        QTest::mouseClick(popout->data_button(), Qt::LeftButton);
        QTest::mouseClick(popout->data_button(), Qt::LeftButton);
        const auto tables = popout->findChildren<DataPopup*>();
        QCOMPARE(tables.size(), 2);
        DataPopup* table = tables[0];
        QCOMPARE(table->windowTitle(), QString("Data table  –  V = 300.0 m/s"));
        QCOMPARE(table->size(), QSize(500, 400));
        QCOMPARE(table->minimumSize(), QSize(400, 300));
        QVERIFY(table->text_view()->isReadOnly());
        QCOMPARE(table->text_view()->lineWrapMode(), QPlainTextEdit::NoWrap);
        verify_equal_advances(table->text_view()->font());
        if (QTest::currentTestFailed()) return;
        const QStringList lines = table->text_view()->toPlainText().split('\n');
        QCOMPARE(lines.size(), 2 + 11 + 1); // the last line break leaves an empty last piece
        QCOMPARE(lines[0], QString::fromUtf8("       y [m]        θ [°]"));
        QCOMPARE(lines[1], QString(26, '-'));
        for (int i = 0; i < 11; ++i)
            QCOMPARE(lines[2 + i], QString::fromStdString(fmt::format("{:12.4f} {:12.4f}", r.x[i], r.y[i])));
        QCOMPARE(lines[12].left(12), QString("      5.0000"));
    }

    // The table's and the sweep log's face: chosen for equal advances, whatever fontconfig makes of
    // the generic monospace name.
    void fixedFontLinesColumnsUp_data() {
        QTest::addColumn<int>("points");
        QTest::newRow("10 pt") << 10;
        QTest::newRow("8 pt") << 8;
        QTest::newRow("14 pt") << 14;
    }

    void fixedFontLinesColumnsUp() {
        QFETCH(int, points);
        const QFont font = fixed_pitch_font(points);
        QCOMPARE(font.pointSize(), points);
        verify_equal_advances(font);
        if (QTest::currentTestFailed()) return;
        // Where the install script's faces are present, one of them is used.
        const QStringList installed{"DejaVu Sans Mono", "Liberation Mono"};
        if (std::any_of(installed.begin(), installed.end(), [](const QString& f) { return QFontDatabase::hasFamily(f); })) {
            const QString family = QFontInfo(font).family();
            QVERIFY2(family == "Consolas" || installed.contains(family), qPrintable(family));
        }
    }

    // The pop-out's (and the curve window's) tick labels carry a decimal point whatever the locale.
    void tickLabelsUseAPointUnderAGermanLocale_data() {
        QTest::addColumn<double>("scale");
        QTest::newRow("hundredths") << 0.05;
        QTest::newRow("exponent labels") << 2.5e-9;
    }

    void tickLabelsUseAPointUnderAGermanLocale() {
        QFETCH(double, scale);
        wing::test::GermanDefaultLocale german;
        QVERIFY2(german.writes_decimal_comma(), "no German locale: the tick labels would prove nothing");
        QWidget owner;
        std::vector<double> x, y;
        for (int i = 0; i <= 10; ++i) {
            x.push_back(0.25 * i);
            y.push_back(-scale * i / 10);
        }
        auto* popout = new PopOutWindow(&owner, twist_quantity(x, y), 0.5, Qt::red);
        popout->show();
        QVERIFY(QTest::qWaitForWindowExposed(popout));
        popout->canvas()->replot(QCustomPlot::rpImmediateRefresh);
        QStringList labels;
        for (QCPAxis* axis : {popout->canvas()->xAxis, popout->canvas()->yAxis})
            for (const QString& label : axis->tickVectorLabels()) labels << label;
        QVERIFY2(std::any_of(labels.begin(), labels.end(), [](const QString& l) { return l.contains('.'); }),
                 qPrintable(labels.join(" | ")));
        QVERIFY2(std::any_of(labels.begin(), labels.end(), [](const QString& l) { return l.startsWith('-'); }),
                 qPrintable(labels.join(" | ")));
        for (const QString& label : labels) QVERIFY2(!label.contains(',') && !label.contains('E'), qPrintable(label));
    }

    void exportWritesTheFileByteForByte() {
        QWidget owner;
        const auto r = worked_example();
        DataPopup table(&owner, twist_quantity(r), 300.0);
        table.show();
        fs::remove("Speed_300.0_[m_s].csv");
        std::ofstream("Speed_300.0_[m_s].csv") << std::string(5000, 'x'); // truncated without asking
        BoxWatcher watcher;
        QTest::mouseClick(table.export_button(), Qt::LeftButton);
        QCOMPARE(watcher.boxes.size(), std::size_t(1));
        QCOMPARE(watcher.boxes[0].title, QString("Export"));
        QCOMPARE(watcher.boxes[0].icon, QMessageBox::Information);
        QCOMPARE(watcher.boxes[0].text, QString("Data saved to Speed_300.0_[m_s].csv"));
        const std::string bytes = slurp("Speed_300.0_[m_s].csv");
        std::string expected = "Speed 300.0 [m/s]\r\ny [m],\xce\xb8 [\xc2\xb0]\r\n";
        for (int i = 0; i < 11; ++i) expected += fmt::format("{:.6f},{:.6f}\r\n", r.x[i], r.y[i]);
        QCOMPARE(bytes, expected);
        QCOMPARE(bytes.substr(0, 18), std::string("Speed 300.0 [m/s]\r"));
        QVERIFY(table.isVisible()); // the table stays open
    }

    void exportNamesTiesToEven() {
        QWidget owner;
        const double x[] = {0, 1}, y[] = {0, -1e-9};
        DataPopup table(&owner, twist_quantity({x, x + 2}, {y, y + 2}), 0.25);
        QCOMPARE(table.windowTitle(), QString("Data table  –  V = 0.2 m/s"));
        BoxWatcher watcher;
        table.export_csv();
        QCOMPARE(watcher.boxes.at(0).text, QString("Data saved to Speed_0.2_[m_s].csv"));
        QCOMPARE(slurp("Speed_0.2_[m_s].csv"),
                 std::string("Speed 0.2 [m/s]\r\ny [m],θ [°]\r\n0.000000,0.000000\r\n1.000000,-0.000000\r\n"));
    }

    void exportErrorWhereNoFileCanBeCreated() {
        QWidget owner;
        const double x[] = {0}, y[] = {0};
        DataPopup table(&owner, twist_quantity({x, x + 1}, {y, y + 1}), 12.0);
        table.show();
        // A working directory that no longer exists: nothing can be created in it, even by root.
        const fs::path home = fs::current_path();
        const fs::path gone = fs::temp_directory_path() / ("wing_gone_" + std::to_string(::getpid()));
        fs::create_directories(gone);
        fs::current_path(gone);
        fs::remove(gone);
        BoxWatcher watcher;
        table.export_csv();
        fs::current_path(home);
        QCOMPARE(watcher.boxes.size(), std::size_t(1));
        QCOMPARE(watcher.boxes[0].title, QString("Export error"));
        QCOMPARE(watcher.boxes[0].icon, QMessageBox::Critical);
        QVERIFY2(watcher.boxes[0].text.contains("Speed_12.0_[m_s].csv") &&
                     watcher.boxes[0].text.contains("No such file or directory"),
                 qPrintable(watcher.boxes[0].text));
        QVERIFY(!fs::exists(gone));
        QVERIFY(table.isVisible());
    }

    // A box about the data table's export, or about the pop-out's saved figure, belongs to that
    // window, so the window system keeps it over that window rather than raising the main window.
    void boxesBelongToTheirWindow_data() {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("title");
        QTest::newRow("export") << "export" << "Export";
        QTest::newRow("export failing") << "export failing" << "Export error";
        QTest::newRow("figure not saved") << "save" << "Save error";
    }
    void boxesBelongToTheirWindow() {
        QFETCH(QString, action);
        QFETCH(QString, title);
        wing::test::provide_logo(false);
        GalerkinApp* app = [] {
            const wing::test::StreamCapture quiet(std::cout);
            return new GalerkinApp;
        }();
        std::unique_ptr<GalerkinApp> owner(app);
        app->show();
        auto* popout = new PopOutWindow(app, twist_quantity(worked_example()), 300.0, Qt::blue);
        popout->show();
        popout->open_data_table();
        auto* table = popout->findChild<DataPopup*>();
        QVERIFY(QTest::qWaitForWindowExposed(table));

        BoxOwners boxes("figure.unknown"); // a type the figure cannot be saved as
        const fs::path home = fs::current_path();
        const fs::path gone = fs::temp_directory_path() / ("wing_gone_" + std::to_string(::getpid()));
        if (action == "export failing") { // no file can be created in a folder that is gone
            fs::create_directories(gone);
            fs::current_path(gone);
            fs::remove(gone);
        }
        if (action.startsWith("export")) table->export_csv();
        else popout->toolbar()->save_figure();
        fs::current_path(home);

        QCOMPARE(boxes.seen.size(), std::size_t(1));
        QCOMPARE(boxes.seen[0].first, title);
        QWidget* expected = action == "save" ? static_cast<QWidget*>(popout) : table;
        QCOMPARE(boxes.seen[0].second, expected);
    }

    void windowsKeepTheirDataAfterANewCalculate() {
        auto* app = new GalerkinApp;
        app->show();
        QVERIFY(QTest::qWaitForWindowExposed(app));
        app->entry("graphs")->setText("2");
        app->calculate();
        // Once the pane's layout has placed the canvas, a replot lays the cells out at that size.
        QTRY_VERIFY(GalerkinAppProbe::fig(*app)->isVisible());
        QTRY_COMPARE(GalerkinAppProbe::fig(*app)->geometry(), GalerkinAppProbe::fig(*app)->parentWidget()->layout()->contentsRect());
        GalerkinAppProbe::fig(*app)->replot();
        const QPoint inside = GalerkinAppProbe::axes_data(*app)[1].ax->rect().center();
        QTest::mousePress(GalerkinAppProbe::fig(*app), Qt::LeftButton, {}, inside);
        auto* popout = app->findChild<PopOutWindow*>();
        QVERIFY(popout);
        popout->open_data_table();
        auto* table = popout->findChild<DataPopup*>();
        const auto y_before = table->quantity.values;
        const QString text_before = table->text_view()->toPlainText();
        app->entry("alpha_deg")->setText("8.0");
        app->entry("graphs")->setText("2");
        app->calculate();
        QVERIFY(GalerkinAppProbe::axes_data(*app)[1].twist.values != y_before);
        QCOMPARE(popout->quantity().values, y_before);
        QCOMPARE(table->quantity.values, y_before);
        QCOMPARE(table->text_view()->toPlainText(), text_before);
        QCOMPARE(popout->canvas()->graph(0)->data()->at(10)->value, y_before[10]);

        // Ownership: closing a pop-out closes its tables; closing the main window closes the rest.
        QPointer<DataPopup> t1 = table;
        QPointer<PopOutWindow> p1 = popout;
        QTest::mousePress(GalerkinAppProbe::fig(*app), Qt::LeftButton, {}, inside);
        QPointer<PopOutWindow> p2 = app->findChildren<PopOutWindow*>().last();
        QVERIFY(p2 && p2 != p1);
        p2->open_data_table();
        QPointer<DataPopup> t2 = p2->findChild<DataPopup*>();
        p1->close();
        QTRY_VERIFY(!p1);
        QVERIFY(!t1);
        QVERIFY(p2 && t2);
        app->close();
        delete app;
        QVERIFY(!p2);
        QVERIFY(!t2);
    }

    // The read-out names the axes as their labels do, and shows as many decimals as the visible
    // span needs to tell neighbouring pixels apart: few on the first view, many when zoomed in.
    void readoutFollowsTheAxesAndTheirSpan_data() {
        QTest::addColumn<bool>("curve");
        QTest::addColumn<bool>("zoomed");
        QTest::addColumn<int>("fewest_x_decimals");
        QTest::addColumn<int>("fewest_y_decimals");
        QTest::newRow("pop-out, first view") << false << false << 2 << 2;
        QTest::newRow("pop-out, zoomed in on tiny spans") << false << true << 7 << 8;
        QTest::newRow("curve window, first view") << true << false << 0 << 2;
        QTest::newRow("curve window, zoomed in") << true << true << 7 << 8;
    }

    void readoutFollowsTheAxesAndTheirSpan() {
        QFETCH(bool, curve);
        QFETCH(bool, zoomed);
        QFETCH(int, fewest_x_decimals);
        QFETCH(int, fewest_y_decimals);
        QWidget owner;
        const auto r = worked_example();
        std::vector<double> speeds, tips;
        for (int v = 1; v <= 324; ++v) {
            speeds.push_back(v);
            tips.push_back(3.0 - v / 100.0);
        }
        QWidget* window = curve ? static_cast<QWidget*>(new DivergenceGraphWindow(&owner, speeds, tips))
                                : new PopOutWindow(&owner, twist_quantity(r), 300.0, Qt::blue);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        auto* plot = window->findChild<QCustomPlot*>();
        auto* bar = window->findChild<NavigationToolbar*>();
        if (zoomed) {
            plot->xAxis->setRange(2.0, 2.0005);
            plot->yAxis->setRange(-1.23456, -1.234555);
        }
        plot->replot(QCustomPlot::rpImmediateRefresh);
        const QRect area = plot->axisRect()->rect();
        const QString x_name = curve ? "V" : "y", x_unit = curve ? "m/s" : "m";

        const QPoint at = area.center() + QPoint(7, -5);
        hover(plot, at);
        QTRY_VERIFY(!bar->coordinates_text().isEmpty());
        const QString first = bar->coordinates_text();
        Reading reading;
        QVERIFY2(parse_reading(first, x_name, x_unit, reading), qPrintable(first));
        QVERIFY2(reading.x_decimals >= fewest_x_decimals && reading.y_decimals >= fewest_y_decimals, qPrintable(first));

        // Each number is the pointer's coordinate, rounded to its last decimal.
        const auto unit = [](int decimals) { return std::pow(10.0, -decimals); };
        QVERIFY2(std::abs(reading.x - plot->xAxis->pixelToCoord(at.x())) <= 0.51 * unit(reading.x_decimals), qPrintable(first));
        QVERIFY2(std::abs(reading.y - plot->yAxis->pixelToCoord(at.y())) <= 0.51 * unit(reading.y_decimals), qPrintable(first));
        // A pixel spans at least one unit of the last decimal, and less than one of the decimal
        // before it: no digit the pointer cannot set.
        const double x_pixel = plot->xAxis->range().size() / area.width();
        const double y_pixel = plot->yAxis->range().size() / area.height();
        QVERIFY2(x_pixel >= unit(reading.x_decimals) * (1 - 1e-9), qPrintable(first));
        QVERIFY2(y_pixel >= unit(reading.y_decimals) * (1 - 1e-9), qPrintable(first));
        if (reading.x_decimals > 0) QVERIFY2(x_pixel < unit(reading.x_decimals - 1), qPrintable(first));
        if (reading.y_decimals > 0) QVERIFY2(y_pixel < unit(reading.y_decimals - 1), qPrintable(first));

        // One pixel to the right reads another horizontal coordinate, one pixel down another twist.
        hover(plot, at + QPoint(1, 0));
        QTRY_VERIFY(bar->coordinates_text() != first);
        Reading right;
        QVERIFY(parse_reading(bar->coordinates_text(), x_name, x_unit, right));
        QVERIFY(right.x != reading.x);
        QCOMPARE(right.y, reading.y);
        hover(plot, at + QPoint(1, 1));
        QTRY_VERIFY(bar->coordinates_text() != first);
        Reading down;
        QVERIFY(parse_reading(bar->coordinates_text(), x_name, x_unit, down));
        QVERIFY(down.y != right.y);

        // Off the plotting area (over the tick labels), nothing is read out.
        hover(plot, QPoint(2, area.center().y()));
        QTRY_VERIFY(bar->coordinates_text().isEmpty());
    }

    // A saved PDF holds θ as text (so it can be searched and copied) in an italic face, while the
    // screen goes on showing the mathematical italic θ.
    void savedPdfHoldsThetaAsText() {
        const QString pdftotext = QStandardPaths::findExecutable("pdftotext");
        const QString pdffonts = QStandardPaths::findExecutable("pdffonts");
        if (pdftotext.isEmpty() || pdffonts.isEmpty())
            QSKIP("pdftotext and pdffonts (poppler-utils) are missing: scripts/install-deps.sh installs them");
        QWidget owner;
        const auto r = worked_example();
        auto* popout = new PopOutWindow(&owner, twist_quantity(r), 300.0, Qt::blue);
        popout->show();
        QVERIFY(QTest::qWaitForWindowExposed(popout));
        QCPAxis* axis = popout->canvas()->yAxis;
        const QFont screen_font = axis->labelFont();
        QVERIFY(popout->toolbar()->save_figure_to("searchable.pdf"));

        const auto run = [](const QString& program, const QStringList& args) {
            QProcess process;
            process.start(program, args);
            process.waitForFinished(60000);
            return QString::fromUtf8(process.readAllStandardOutput());
        };
        const QString text = run(pdftotext, {"-enc", "UTF-8", "searchable.pdf", "-"});
        QVERIFY2(text.contains(QString::fromUtf8("θ [°]")), qPrintable(text));
        QVERIFY2(text.contains("y [m]") && text.contains("V = 300.0 m/s"), qPrintable(text));
        const QString fonts = run(pdffonts, {"searchable.pdf"});
        QVERIFY2(fonts.contains("Oblique") || fonts.contains("Italic"), qPrintable(fonts));

        QCOMPARE(axis->label(), kThetaLabel);
        QCOMPARE(axis->labelFont(), screen_font);
    }

    // The pop-out's ranges hold every point the plot can show, however far from zero; values the
    // plot cannot show (beyond 1e250, infinite, not a number) do not take the others off the view.
    void rangesHoldEveryPointThePlotCanShow_data() {
        QTest::addColumn<QVector<double>>("twist");
        const auto r = worked_example();
        QTest::newRow("worked example") << QVector<double>(r.y.begin(), r.y.end());
        QTest::newRow("no twist") << QVector<double>(11, 0.0);
        QTest::newRow("one huge twist everywhere") << QVector<double>(11, -9.4e201);
        QVector<double> beyond;
        for (int i = 0; i < 10; ++i) beyond << -1.0 - i;
        QTest::newRow("tip twist beyond the plot's limit") << (QVector<double>(beyond) << -1e260);
        QTest::newRow("infinite and undefined twists") << (QVector<double>(beyond.mid(0, 9)) << -qInf() << qQNaN());
        QVector<double> near_limit;
        for (int i = 0; i < 11; ++i) near_limit << -9.9e249 + i * 4e248;
        QTest::newRow("twists near the plot's limit") << near_limit;
        QVector<double> minute;
        for (int i = 0; i < 11; ++i) minute << 1e-300 * i;
        QTest::newRow("twists closer than the narrowest range") << minute;
    }

    void rangesHoldEveryPointThePlotCanShow() {
        QFETCH(QVector<double>, twist);
        QWidget owner;
        std::vector<double> x;
        for (int i = 0; i < twist.size(); ++i) x.push_back(0.5 * i);
        PopOutWindow popout(&owner, twist_quantity(x, twist), 300.0, Qt::blue);
        const QCPRange xs = popout.canvas()->xAxis->range(), ys = popout.canvas()->yAxis->range();
        for (int i = 0; i < twist.size(); ++i) {
            QVERIFY2(xs.contains(x[std::size_t(i)]), qPrintable(QString("station %1").arg(x[std::size_t(i)])));
            if (std::abs(twist[i]) < QCPRange::maxRange)
                QVERIFY2(ys.contains(twist[i]), qPrintable(QString("%1 outside %2 … %3").arg(twist[i]).arg(ys.lower).arg(ys.upper)));
        }
    }

    void toolbarHistoryRestoresExactRanges() {
        QWidget owner;
        const auto r = worked_example();
        auto* popout = new PopOutWindow(&owner, twist_quantity(r), 300.0, Qt::blue);
        popout->show();
        QVERIFY(QTest::qWaitForWindowExposed(popout));
        QCustomPlot* plot = popout->canvas();
        NavigationToolbar* bar = popout->toolbar();
        const Ranges home = ranges(plot);
        const QRect area = plot->axisRect()->rect();

        bar->set_mode(NavigationToolbar::Mode::zoom);
        drag(plot, area.topLeft() + QPoint(20, 20), area.center());
        const Ranges zoomed = ranges(plot);
        QVERIFY(!(zoomed == home));
        QVERIFY(zoomed.x.size() < home.x.size());

        bar->set_mode(NavigationToolbar::Mode::pan);
        drag(plot, area.center(), area.center() + QPoint(60, 30));
        const Ranges panned = ranges(plot);
        QVERIFY(!(panned == zoomed));
        QCOMPARE(panned.x.size(), zoomed.x.size());

        // The data never change.
        QCOMPARE(plot->graph(0)->data()->size(), 11);
        QCOMPARE(plot->graph(0)->data()->at(10)->value, r.y[10]);

        bar->back();
        QVERIFY(ranges(plot) == zoomed);
        bar->back();
        QVERIFY(ranges(plot) == home);
        bar->forward();
        QVERIFY(ranges(plot) == zoomed);
        bar->forward();
        QVERIFY(ranges(plot) == panned);
        bar->home();
        QVERIFY(ranges(plot) == home);
        bar->back();
        QVERIFY(ranges(plot) == panned);

        // The pointer's position in data units.
        bar->set_mode(NavigationToolbar::Mode::none);
        QTest::mouseMove(plot, area.center());
        QTRY_VERIFY(bar->coordinates_text().startsWith("y = "));

        // Saving the figure.
        QVERIFY(bar->save_figure_to("figure_test.png"));
        QVERIFY(bar->save_figure_to("figure_test.pdf"));
        QVERIFY(fs::file_size("figure_test.png") > 1000);
        QVERIFY(fs::file_size("figure_test.pdf") > 1000);
        QVERIFY(!bar->save_figure_to("figure_test.xyz"));
    }
};

int main(int argc, char** argv) {
    WingApplication app(argc, argv);
    PopOutTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "pop_out_test.moc"
