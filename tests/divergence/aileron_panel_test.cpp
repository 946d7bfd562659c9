// The "Aileron" tab of the divergence analysis window: the curves, V_R and the margin are the core's
// report; a wing without reversal says why; no wing, no numbers; the export writes the report's CSV.
#include <QAccessible>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QtTest>
#include <qcustomplot.h>

#include "core/aileron_report.hpp"
#include "core/divergence_report.hpp"
#include "core/wing_file.hpp"
#include "divergence/aileron_panel.h"
#include "divergence/analysis_form.h"
#include "divergence/divergence_analysis_window.h"
#include "gui_support.h"

using namespace wing;
using wing::test::BoxWatcher;
using wing::test::Form;

namespace {

// Core texts are std::string in UTF-8, and fromStdString reads them as UTF-8, so symbols such as
// "·" in the core's sentences compare equal to the labels.
QString qs(const std::string& s) { return QString::fromStdString(s); }

// The core's report of the form, as the window asks for it.
DivergenceReport report_of(const Form& form) { return std::get<DivergenceReport>(analysis_window_report(form.texts)); }

} // namespace

// Each slot builds its own Form and window, so no slot sees another's edits; only the working
// directory is shared, and init resets it.
class AileronPanelTest : public QObject {
    Q_OBJECT
private slots:
    // The directory at the start of the run is recorded once, because exportWritesTheReportsCsv
    // moves into a temporary directory that is deleted when that slot ends.
    void initTestCase() { work_dir_ = QDir::currentPath(); }
    // Every slot starts back in the recorded directory, whatever the slot before it chose.
    void init() { QDir::setCurrent(work_dir_); }

    void hasItsTab() {
        Form form;
        auto* w = form.open();
        // indexOf gives -1 for a widget that is not a page of the tab widget, so a panel that
        // exists but was never added fails here.
        const int index = w->tabs()->indexOf(w->aileron_panel());
        QVERIFY(index >= 0);
        QCOMPARE(w->tabs()->tabText(index), QString("Aileron"));
    }

    // The three curves, the markers and the numbers are the report's, for a wing that reverses and
    // for one that does not.
    void showsTheReport_data() {
        QTest::addColumn<QString>("e");
        QTest::addColumn<QString>("cm_beta");
        QTest::addColumn<bool>("reverses");
        // One row keeps the form's own e; the other two make the wing reverse, either with a
        // smaller e or with a more negative cm_beta.
        QTest::newRow("the form's wing") << "0.25" << "-0.64" << false;
        QTest::newRow("e = 0.1 reverses") << "0.1" << "-0.64" << true;
        QTest::newRow("a stronger flap moment") << "0.15" << "-0.9" << true;
    }

    void showsTheReport() {
        QFETCH(QString, e);
        QFETCH(QString, cm_beta);
        QFETCH(bool, reverses);
        Form form;
        form.set(Param::e, e.toStdString());
        form.set(Param::cm_beta, cm_beta.toStdString());
        auto* w = form.open();
        // The aileron page is made current as a user would see it; the checks below read the
        // panel's widgets directly.
        w->tabs()->setCurrentWidget(w->aileron_panel());
        AileronPanel* panel = w->aileron_panel();
        // The report is asked for again from the same texts, so the panel is checked against a
        // separate call into the core and not against its own stored values.
        const DivergenceReport report = report_of(form);
        const ReversalReport& r = report.reversal;
        // converged holds a value only when a reversal speed was found, so whether it is present
        // must match the row's expectation.
        QCOMPARE(bool(r.analysis.converged), reverses);
        QVERIFY(panel->body()->showing_results());

        // Three graphs on the report's speeds, the rolling moment first.
        QCustomPlot* plot = panel->canvas();
        // Graph 0 is the rolling moment, 1 the lift and 2 the roll rate; the loop below relies on
        // that order.
        QCOMPARE(plot->graphCount(), 3);
        QCOMPARE(plot->graph(0)->dataCount(), int(r.effectiveness.size()));
        // The number of speeds is the same fixed constant whether or not the wing reverses.
        QCOMPARE(int(r.effectiveness.size()), kAileronCurveSpeedCount);
        // QCOMPARE on doubles uses Qt's fuzzy comparison, so each point must equal the report's
        // value up to relative rounding.
        for (int i = 0; i < plot->graph(0)->dataCount(); ++i) {
            QCOMPARE(plot->graph(0)->data()->at(i)->key, r.effectiveness[std::size_t(i)].V);
            QCOMPARE(plot->graph(0)->data()->at(i)->value, r.effectiveness[std::size_t(i)].value.rolling_moment);
            QCOMPARE(plot->graph(1)->data()->at(i)->value, r.effectiveness[std::size_t(i)].value.lift);
            QCOMPARE(plot->graph(2)->data()->at(i)->value, r.effectiveness[std::size_t(i)].value.roll_rate);
        }
        if (reverses) {
            // The curves run just past V_R, where the rolling moment and the roll rate cross zero.
            QCOMPARE(r.effectiveness.back().V, 1.25 * r.analysis.converged->V_R);
            QVERIFY(r.effectiveness.back().value.rolling_moment < 0);
            QVERIFY(panel->margin_label()->text().startsWith("V_R = "));
        } else {
            QVERIFY(panel->reversal_label()->text().startsWith("No reversal: e·cl_beta + cm_beta = 0.22"));
            // Without reversal the rolling moment at the last speed stays above 1.
            QVERIFY(r.effectiveness.back().value.rolling_moment > 1);
        }
        // In both branches the three texts are exactly those the core's sentence functions build
        // from the same report.
        QCOMPARE(panel->reversal_label()->text(), qs(reversal_sentence(r.analysis)));
        QCOMPARE(panel->margin_label()->text(), qs(reversal_margin_sentence(r)));
        QCOMPARE(panel->inputs_label()->text(), qs(aileron_inputs_text(report.inputs)));
        // What a screen reader hears carries the numbers.
        for (QLabel* label : {panel->inputs_label(), panel->reversal_label(), panel->margin_label()})
            QCOMPARE(QAccessible::queryAccessibleInterface(label)->text(QAccessible::Name), label->text());
    }

    // A field that does not read takes away every result of the aileron panel: export, curves,
    // sentences and CSV.
    void noWingNoNumbers() {
        Form form;
        form.set(Param::e, "0.1");
        auto* w = form.open();
        AileronPanel* panel = w->aileron_panel();
        // Export is enabled with a readable wing first, so the later check shows that the refresh
        // disabled it.
        QVERIFY(panel->export_button()->isEnabled());
        form.set(Param::t, "0.001x");
        // The window reads the texts through the lambda that Form::open gives it, so an edit has
        // effect only at the next refresh.
        w->refresh();
        QVERIFY(!panel->body()->showing_results());
        QVERIFY(panel->body()->reason_label()->text().contains("0.001x"));
        QVERIFY(!panel->export_button()->isEnabled());
        QCOMPARE(panel->canvas()->graph(0)->dataCount(), 0);
        QVERIFY(panel->reversal_label()->text().isEmpty());
        // With no report the panel's CSV is the empty string, not a preamble alone.
        QCOMPARE(panel->csv(), std::string());
    }

    void exportWritesTheReportsCsv() {
        QTemporaryDir dir;
        // The export writes into the current directory, so the slot moves into the temporary one
        // to catch the file and leave nothing behind.
        QVERIFY(QDir::setCurrent(dir.path()));
        Form form;
        form.set(Param::e, "0.1");
        auto* w = form.open();
        w->tabs()->setCurrentWidget(w->aileron_panel());
        // The watcher is created before the click so that it records the confirmation box the
        // export shows.
        BoxWatcher watcher;
        QTest::mouseClick(w->aileron_panel()->export_button(), Qt::LeftButton);
        QCOMPARE(watcher.boxes.size(), std::size_t(1));
        QCOMPARE(watcher.boxes[0].text, QString("Data saved to ") + kAileronCsvName);
        QFile file(dir.filePath(kAileronCsvName));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        // The file must equal, byte for byte, the core's CSV of a freshly computed report with the
        // form's texts as its head.
        QCOMPARE(bytes, QByteArray::fromStdString(reversal_csv(report_of(form).reversal, form.texts)));
        // The header follows the CRLF that ends the preamble; the first row, at V = 0, has all
        // three effectiveness values at 1 with six decimals.
        QVERIFY(bytes.contains("\r\nV [m/s],rolling_moment,lift,roll_rate,terms\r\n0.000000,1.000000,1.000000,1.000000,"));
    }

    void everyWidgetIsNamed() {
        Form form;
        auto* w = form.open();
        AileronPanel* panel = w->aileron_panel();
        QVERIFY(!panel->accessibleName().isEmpty());
        QVERIFY(!panel->canvas()->accessibleName().isEmpty());
        // A button passes with either an accessible name or a tooltip; on failure the message is
        // the button's text.
        for (QPushButton* button : panel->findChildren<QPushButton*>())
            QVERIFY2(!button->accessibleName().isEmpty() || !button->toolTip().isEmpty(), qPrintable(button->text()));
    }

private:
    QString work_dir_;
};

// QTEST_MAIN creates the application and runs the slots in turn; the .moc include is needed
// because a Q_OBJECT class is defined in this .cpp.
QTEST_MAIN(AileronPanelTest)
#include "aileron_panel_test.moc"
