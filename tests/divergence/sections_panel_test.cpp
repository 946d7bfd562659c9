// The "Sections" tab of the divergence analysis window: the distributions of a wing by sections are
// plotted at the table's own rows (a step is two points at one y), the file is named, the numbers are
// the report's, the export writes the wing's texts and the distributions; a clamped wing of the form
// has nothing to show there and says so.
#include <QAccessible>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QTableWidget>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QtTest>
#include <cmath>
#include <fmt/format.h>
#include <fstream>
#include <qcustomplot.h>

#include "core/divergence_report.hpp"
#include "core/sections_report.hpp"
#include "core/text_format.hpp"
#include "core/wing_file.hpp"
#include "divergence/analysis_form.h"
#include "divergence/divergence_analysis_window.h"
#include "divergence/sections_panel.h"
#include "gui_support.h"

using namespace wing;
using wing::test::BoxWatcher;
using wing::test::Form;
using wing::test::index_of;

namespace {

const std::string kStepped = std::string(WING_EXAMPLES_DIR) + "/stepped.wing";

DivergenceReport report_of(const Form& form) { return std::get<DivergenceReport>(analysis_window_report(form.texts)); }

sections::SectionTable table_of(const Form& form) {
    const WingParams params = std::get<WingParams>(read_params(form.texts));
    Q_ASSERT(params.sections);
    return params.sections->table;
}

// The graph of each distribution, in the panel's order, with the table's column it must show.
enum Column { GJ, l, e, ag };

std::vector<std::pair<double, double>> points(const QCPGraph* graph) {
    std::vector<std::pair<double, double>> out;
    for (auto it = graph->data()->constBegin(); it != graph->data()->constEnd(); ++it) out.emplace_back(it->key, it->value);
    return out;
}

} // namespace

class SectionsPanelTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { work_dir_ = QDir::currentPath(); }
    void init() { QDir::setCurrent(work_dir_); }

    // Every distribution of the stepped example at the table's rows, in span order: a step is two
    // points at one y, and no point is added where the solver splits a long panel.
    void plotsTheTablesRows_data() {
        QTest::addColumn<int>("column");
        QTest::newRow("GJ") << int(GJ);
        QTest::newRow("l") << int(l);
        QTest::newRow("e") << int(e);
        QTest::newRow("ag") << int(ag);
    }

    void plotsTheTablesRows() {
        QFETCH(int, column);
        Form form;
        form.texts = read_wing_file(kStepped);
        auto* w = form.open();
        w->tabs()->setCurrentWidget(w->sections_panel());
        SectionsPanel* panel = w->sections_panel();
        QVERIFY(panel->body()->showing_results());
        QCustomPlot* plot = panel->canvas();
        QCOMPARE(plot->graphCount(), 4);

        const sections::SectionTable t = table_of(form);
        const std::array<const std::vector<double>*, 4> columns{&t.GJ, &t.l, &t.e, &t.ag};
        const std::vector<double>& expected = *columns[std::size_t(column)];
        QCOMPARE(t.rows(), std::size_t(8)); // three steps in five rows of y
        const auto shown = points(plot->graph(column));
        QCOMPARE(shown.size(), t.rows());
        for (std::size_t i = 0; i < shown.size(); ++i) {
            QCOMPARE(shown[i].first, t.y[i]);
            QCOMPARE(shown[i].second, expected[i]);
        }
        // The span axis runs over the table's span, the value axis shows every point.
        const QCPAxis* x = plot->graph(column)->keyAxis();
        const QCPAxis* v = plot->graph(column)->valueAxis();
        QCOMPARE(x->range().lower, 0.0);
        QCOMPARE(x->range().upper, 5.0);
        for (const auto& [y, value] : shown) QVERIFY(v->range().contains(value));
    }

    // A step of GJ at y = 1.2 m: the root doubler's 395000 then the thinner skin's 300000, both there.
    void aStepIsTwoPointsAtOneY() {
        Form form;
        form.texts = read_wing_file(kStepped);
        auto* w = form.open();
        const auto shown = points(w->sections_panel()->canvas()->graph(GJ));
        const auto at = std::find_if(shown.begin(), shown.end(), [](const auto& p) { return p.first == 1.2; });
        QVERIFY(at != shown.end() && at + 1 != shown.end());
        QCOMPARE(at->second, 395000.0);
        QCOMPARE((at + 1)->first, 1.2);
        QCOMPARE((at + 1)->second, 300000.0);
    }

    // The summary names the file (not its folder) and carries the report's numbers, for a screen
    // reader too.
    void namesTheFileAndTheNumbers() {
        Form form;
        form.texts = read_wing_file(kStepped);
        auto* w = form.open();
        const DivergenceReport report = report_of(form);
        QVERIFY(report.sections && report.sections->V_D() && report.sections->clamped_V_D);
        const QString text = w->sections_panel()->summary_label()->text();
        QVERIFY2(text.startsWith("Sections from stepped_sections.csv\n"), qPrintable(text));
        QVERIFY(!text.contains(QString::fromStdString(WING_EXAMPLES_DIR)));
        QVERIFY(text.contains("Root spring k_root = 1.5e+06 N·m/rad"));
        QVERIFY(text.contains(QString::fromStdString("Converged V_D = " + fixed_text(*report.sections->V_D(), 0, 3) + " m/s")));
        QVERIFY(text.contains(QString::fromStdString("Clamped root V_D = " + fixed_text(*report.sections->clamped_V_D, 0, 3) + " m/s")));
        QVERIFY(!text.contains("replaces the form's b2")); // the table's span is the form's 5 m
        QCOMPARE(QAccessible::queryAccessibleInterface(w->sections_panel()->summary_label())->text(QAccessible::Name), text);
    }

    // A table whose span differs from the form's b2 says that its own replaces it.
    void theTablesSpanReplacesB2() {
        Form form;
        form.texts = read_wing_file(kStepped);
        form.set(Param::b2, "6");
        auto* w = form.open();
        QVERIFY(w->sections_panel()->summary_label()->text().contains("The table's span 5.0000 m replaces the form's b2 = 6.0000 m"));
    }

    // A table without e and ag: the form's values fill them, and the plot shows those.
    void theFormFillsMissingColumns() {
        QTemporaryDir dir;
        const std::string path = dir.filePath("plain.csv").toStdString();
        std::ofstream(path) << "y,l,GJ\n0,0.8,500000\n2,0.7,300000\n2,0.7,200000\n5,0.5,60000\n";
        Form form;
        form.set(Param::sections, path);
        form.set(Param::e, "0.3");
        auto* w = form.open();
        QVERIFY(w->sections_panel()->body()->showing_results());
        const auto e_points = points(w->sections_panel()->canvas()->graph(e));
        const auto ag_points = points(w->sections_panel()->canvas()->graph(ag));
        QCOMPARE(e_points.size(), std::size_t(4));
        for (const auto& [y, value] : e_points) QCOMPARE(value, 0.3);
        for (const auto& [y, value] : ag_points) QCOMPARE(value, form.inputs().ag);
        QVERIFY(w->sections_panel()->summary_label()->text().startsWith("Sections from plain.csv\n"));
    }

    // The form's own wing on an elastic root: the taper law's distributions, no file.
    void theFormsWingOnASpring() {
        Form form;
        form.set(Param::root_spring, "1e6");
        auto* w = form.open();
        SectionsPanel* panel = w->sections_panel();
        QVERIFY(panel->body()->showing_results());
        const auto gj = points(panel->canvas()->graph(GJ));
        QCOMPARE(gj.size(), std::size_t(51));
        const SolverInputs in = form.inputs();
        // GJ = G·k·t·l³ at the root (G in GPa in the form), decreasing outboard with the chord.
        const double root = in.G * in.k * in.t * in.l0 * in.l0 * in.l0;
        QVERIFY(std::abs(gj.front().second - root) <= 1e-12 * root);
        QCOMPARE(gj.back().first, in.b2);
        QVERIFY(gj.back().second < gj.front().second);
        const QString text = panel->summary_label()->text();
        QVERIFY(text.startsWith("The form's tapered wing on an elastic root\n"));
        QVERIFY(text.contains("Clamped root V_D = "));
    }

    // The export writes the core's CSV: the wing's texts as comments, then the table's rows.
    void exportWritesTheDistributions() {
        QTemporaryDir dir;
        QVERIFY(QDir::setCurrent(dir.path()));
        Form form;
        form.texts = read_wing_file(kStepped);
        auto* w = form.open();
        w->tabs()->setCurrentWidget(w->sections_panel());
        BoxWatcher watcher;
        QTest::mouseClick(w->sections_panel()->export_button(), Qt::LeftButton);
        QCOMPARE(watcher.boxes.size(), std::size_t(1));
        QCOMPARE(watcher.boxes[0].text, QString("Data saved to ") + kSectionsCsvName);
        QFile file(dir.filePath(kSectionsCsvName));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        QCOMPARE(bytes, QByteArray::fromStdString(sections_csv(*report_of(form).sections, form.texts)));
        QVERIFY(bytes.startsWith(QByteArray::fromStdString(wing_csv_preamble(form.texts))));
        QVERIFY(bytes.contains("# sections  = "));
        QVERIFY(bytes.contains("\r\ny [m],GJ [N·m²],l [m],e [-],ag [1/rad]\r\n"
                               "0.000000,520000.000,0.800000,0.250000,4.774000\r\n"
                               "1.200000,395000.000,0.728000,0.250000,4.774000\r\n"
                               "1.200000,300000.000,0.728000,0.250000,4.774000\r\n"));
        QVERIFY(bytes.endsWith("\r\n5.000000,62000.000,0.500000,0.200000,4.300000\r\n"));
        QCOMPARE(bytes.count("\r\n"), QByteArray::fromStdString(wing_csv_preamble(form.texts)).count("\r\n") + 1 + 8);
    }

    // Without a table and with a clamped root the tab has nothing of its own: it says so, and it
    // drops what it showed when the wing loses its table.
    void withoutSectionsTheTabSaysSo() {
        Form form;
        form.texts = read_wing_file(kStepped);
        auto* w = form.open();
        SectionsPanel* panel = w->sections_panel();
        QVERIFY(panel->body()->showing_results());
        QVERIFY(panel->export_button()->isEnabled());
        form.set(Param::sections, "");
        form.set(Param::root_spring, "inf");
        w->refresh();
        QVERIFY(!panel->body()->showing_results());
        QVERIFY2(panel->body()->reason_label()->text().contains("no table of sections and a clamped root"),
                 qPrintable(panel->body()->reason_label()->text()));
        QVERIFY(!panel->export_button()->isEnabled());
        QCOMPARE(panel->csv(), std::string());
        // The other pages still have their results.
        QVERIFY(w->speed_page()->showing_results());
    }

    // A form that does not read: the reason in place of the results, as on every tab.
    void noWingNoNumbers() {
        Form form;
        form.texts = read_wing_file(kStepped);
        auto* w = form.open();
        form.set(Param::t, "0.001x");
        w->refresh();
        SectionsPanel* panel = w->sections_panel();
        QVERIFY(!panel->body()->showing_results());
        QVERIFY(panel->body()->reason_label()->text().contains("0.001x"));
        QVERIFY(!panel->export_button()->isEnabled());
        QCOMPARE(panel->csv(), std::string());
    }

    // The "Divergence speed" tab of a wing by sections counts the series by the degree on each panel
    // and does not call the two functions over the span the model of the plots; back on the form's
    // clamped wing, it has its own words again.
    void theSpeedTabCountsDegrees() {
        Form form;
        form.texts = read_wing_file(kStepped);
        auto* w = form.open();
        const auto titles = [w] {
            QStringList out;
            for (QGroupBox* box : w->speed_page()->findChildren<QGroupBox*>()) out << box->title();
            return out;
        };
        QCOMPARE(titles(), (QStringList{"Two functions over the span", "Converged (degree on each panel)"}));
        QCOMPARE(w->table()->horizontalHeaderItem(0)->text(), QString("Degree"));
        const DivergenceReport report = report_of(form);
        const QLabel* converged = w->speed_page()->findChild<QLabel*>("converged");
        QVERIFY(converged);
        QCOMPARE(converged->text(), QString::fromStdString(fmt::format("V_D = {:.3f} m/s with degree {} on each panel",
                                                                        report.analysis.converged->V_D,
                                                                        report.analysis.converged->terms)));
        QCOMPARE(w->table()->item(0, 0)->text(), QString("1"));
        // The converged mode is drawn, named, and the plot does not say there is none.
        QCustomPlot* modes = w->canvas();
        QVERIFY(modes->legend->visible());
        bool drawn = false;
        for (int g = 0; g < modes->graphCount(); ++g)
            if (modes->graph(g)->visible() && modes->graph(g)->dataCount() > 0) {
                drawn = true;
                QCOMPARE(modes->graph(g)->name(), QString::fromStdString(fmt::format("Converged, degree {} on each panel",
                                                                                     report.analysis.converged->terms)));
            }
        QVERIFY(drawn);
        const auto* title = qobject_cast<QCPTextElement*>(modes->plotLayout()->element(0, 0));
        QVERIFY(title);
        QVERIFY(!title->text().startsWith("No divergence"));

        form.set(Param::sections, "");
        form.set(Param::root_spring, "inf");
        w->refresh();
        QCOMPARE(titles(), (QStringList{"Two-term model (the plots and the sweep)", "Converged (Ritz series)"}));
        QCOMPARE(w->table()->horizontalHeaderItem(0)->text(), QString("Terms"));
        QVERIFY(converged->text().endsWith(" terms"));
    }

    void everyWidgetIsNamed() {
        Form form;
        form.texts = read_wing_file(kStepped);
        auto* w = form.open();
        SectionsPanel* panel = w->sections_panel();
        QCOMPARE(w->tabs()->tabText(w->tabs()->indexOf(panel)), QString("Sections"));
        QVERIFY(!panel->accessibleName().isEmpty());
        QVERIFY(!panel->canvas()->accessibleName().isEmpty());
        for (QPushButton* button : panel->findChildren<QPushButton*>())
            QVERIFY2(!button->accessibleName().isEmpty() || !button->toolTip().isEmpty(), qPrintable(button->text()));
    }

private:
    QString work_dir_;
};

QTEST_MAIN(SectionsPanelTest)
#include "sections_panel_test.moc"
