/*
 * Tests, with Qt Test, the divergence analysis window that a Form opens: its value labels, the
 * table of Ritz terms, the mode-shape plot, the tabs that show either results or a reason,
 * copying, CSV export, accessible names and locale-free tick labels. The expected texts come from
 * running analyse_divergence on the form's own texts and formatting them the way the window does,
 * so most checks follow the solver rather than fixed figures. After each form.set, a test calls
 * w->refresh itself before reading the window. Export tests move the current directory into
 * temporary folders, so init puts back the folder recorded in initTestCase before every test.
 */
#include <QAccessible>
#include <QClipboard>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QtTest>
#include <cerrno>
#include <cstring>
#include <fmt/format.h>
#include <memory>
#include <qcustomplot.h>

#include "core/wing_params.hpp"
#include "core/wing_file.hpp"
#include "divergence/analysis_form.h"
#include "divergence/analysis_panel.h"
#include "divergence/divergence_analysis_window.h"
#include "divergence/lift_effectiveness_panel.h"
#include "divergence/loads_panel.h"
#include "divergence/sensitivity_panel.h"
#include "gui_support.h"
#include "solver/divergence.hpp"

using namespace wing;
using wing::test::BoxWatcher;
using wing::test::Form;
using wing::test::index_of;

namespace {

// Searches all of the window's descendants by object name. A missing label stops the whole run
// with qFatal instead of failing one test, because every caller dereferences the result.
QLabel* label(const DivergenceAnalysisWindow* w, const char* name) {
    auto* found = w->findChild<QLabel*>(name);
    if (!found) qFatal("no label %s", name);
    return found;
}

// Whether the label is on screen (its group may hide it as a whole).
bool shown(const DivergenceAnalysisWindow* w, const char* name) { return label(w, name)->isVisibleTo(w); }

// Reads column c row by row. A cell without an item gives an empty string, so the list keeps one
// entry per row; the first "Change" cell is compared against QString() this way.
QStringList column(const QTableWidget* table, int c) {
    QStringList out;
    for (int r = 0; r < table->rowCount(); ++r) out << (table->item(r, c) ? table->item(r, c)->text() : QString());
    return out;
}

// What the analysis of the form's numbers gives, to compare the window with.
DivergenceAnalysis analysis_of(const Form& form) {
    // std::get throws if read_params does not give a WingParams, so this is only called on a form
    // whose texts read.
    return analyse_divergence(std::get<WingParams>(read_params(form.texts)).solver_inputs(0));
}

QString text(const std::string& s) { return QString::fromStdString(s); }

// The results of a tab, or the reason there are none: the speed tab is one, a panel holds one.
ResultsOrReason* body_of(QWidget* page) {
    // A page that is itself a ResultsOrReason is returned as it is; otherwise the first descendant
    // of that type is returned, or null when there is none, which callers catch with QVERIFY.
    if (auto* body = qobject_cast<ResultsOrReason*>(page)) return body;
    return page->findChild<ResultsOrReason*>();
}

// No number of any result on any tab, the reason on each in place of the results, nothing to export.
void check_no_results(DivergenceAnalysisWindow* w, const QString& reason) {
    // Built once for all calls. A single digit anywhere counts as a number that leaked from the
    // last wing.
    static const QRegularExpression digit("\\d");
    // Each tab is made current before its checks, because isVisible is true only for widgets on
    // the shown page.
    for (int page = 0; page < w->tabs()->count(); ++page) {
        w->tabs()->setCurrentIndex(page);
        const QString tab = w->tabs()->tabText(page);
        QWidget* widget = w->tabs()->widget(page);
        ResultsOrReason* body = body_of(widget);
        QVERIFY2(body, qPrintable(tab));
        QVERIFY2(!body->showing_results(), qPrintable(tab));
        QVERIFY2(body->reason_label()->isVisible(), qPrintable(tab));
        QCOMPARE(body->reason_label()->text(), "No results: " + reason);
        QCOMPARE(body->reason_label()->accessibleName(), body->reason_label()->text());
        // Every label in the whole window is scanned, and hidden ones are skipped so that other
        // tabs do not count. The status and reason labels are left out because the reason quotes
        // the typed text, which may hold digits such as '0,2'.
        for (QLabel* l : w->findChildren<QLabel*>()) {
            if (l == w->status_label() || l == body->reason_label() || !l->isVisible()) continue;
            const QString why = QString("%1: '%2' / '%3'").arg(tab, l->text(), l->accessibleName());
            QVERIFY2(!l->text().contains(digit) && !l->accessibleName().contains(digit), qPrintable(why));
        }
        // Only this page's buttons are checked, matched by their text.
        for (QPushButton* b : widget->findChildren<QPushButton*>())
            if (b->text() == "Export CSV" || b->text() == "Copy table") QVERIFY2(!b->isEnabled(), qPrintable(tab));
    }
    // Nothing of the last wing is kept behind the reasons either: the tables, the plots and what an
    // export would write are empty.
    for (QTableWidget* t : w->findChildren<QTableWidget*>()) QCOMPARE(t->rowCount(), 0);
    // Each plottable is checked as a graph when it casts to QCPGraph, otherwise as bars. Either
    // way its data must be empty.
    for (QCustomPlot* plot : w->findChildren<QCustomPlot*>())
        for (int i = 0; i < plot->plottableCount(); ++i) {
            QCPAbstractPlottable* p = plot->plottable(i);
            const bool empty = qobject_cast<QCPGraph*>(p) ? qobject_cast<QCPGraph*>(p)->data()->isEmpty()
                                                          : qobject_cast<QCPBars*>(p)->data()->isEmpty();
            QVERIFY2(empty, qPrintable(p->name()));
        }
    // The panels' own data accessors are checked too, so results cannot survive behind a widget
    // that merely looks empty.
    QVERIFY(w->lift_effectiveness_panel()->speeds().empty());
    QVERIFY(w->lift_effectiveness_panel()->csv().empty());
    QVERIFY(w->sensitivity_panel()->rows().empty());
    QVERIFY(w->sensitivity_panel()->csv().empty());
    QVERIFY(!w->loads_panel()->two_term() && !w->loads_panel()->converged());
    QVERIFY(w->loads_panel()->csv().empty());
    // Created before the exports so that any box they raise is counted.
    BoxWatcher watcher; // an export without results writes nothing and says nothing
    w->export_csv();
    w->lift_effectiveness_panel()->export_csv();
    w->sensitivity_panel()->export_csv();
    w->loads_panel()->export_csv();
    // Lets queued events run, so a box raised after a delay is caught before the count.
    QTest::qWait(20);
    QCOMPARE(watcher.boxes.size(), std::size_t(0));
}

// Object names of the value labels checked by the accessibility test. A uniform wing puts every
// one of them on screen.
const char* const kValueLabels[] = {"two_term_q", "two_term_v", "sweep_reports", "converged", "two_term_error",
                                    "closed_form"};

} // namespace

class DivergenceAnalysisWindowTest : public QObject {
    Q_OBJECT
private slots:
    // The export tests leave the current directory in a temporary folder that is then deleted, and
    // the failure test may even remove it first, so every test starts back in the folder recorded
    // at start.
    void init() { QDir::setCurrent(work_dir_); }

    // Qt Test runs this once before the first init, so work_dir_ is set before init reads it.
    void initTestCase() { work_dir_ = QDir::currentPath(); }

    void defaultsShowTheTwoTermRootTheSweepAndTheConvergedValue() {
        Form form;
        auto* w = form.open();
        QVERIFY(QTest::qWaitForWindowExposed(w));
        QCOMPARE(w->windowTitle(), QString("Divergence analysis"));
        QCOMPARE(w->size(), QSize(900, 650));
        QCOMPARE(w->minimumSize(), QSize(700, 500));
        QCOMPARE(w->parentWidget(), form.owner.get());
        QVERIFY(w->isWindow());
        QVERIFY(w->testAttribute(Qt::WA_DeleteOnClose));

        // Expected label texts use the same fmt patterns as the window, applied to this analysis.
        // Only the startsWith checks pin actual figures.
        const DivergenceAnalysis a = analysis_of(form);
        QVERIFY(label(w, "two_term_v")->text().startsWith("V_D = 323.19"));
        QCOMPARE(label(w, "two_term_v")->text(),
                 text(fmt::format("V_D = {:.3f} m/s", std::get<TwoTermDivergence>(a.two_term).V_D)));
        QCOMPARE(label(w, "two_term_q")->text(),
                 text(fmt::format("q_D = {:.3f} Pa", std::get<TwoTermDivergence>(a.two_term).q_D)));
        QCOMPARE(label(w, "sweep_reports")->text(), QString("The sweep reports at 324 m/s"));
        QVERIFY(a.converged);
        QCOMPARE(label(w, "converged")->text(),
                 text(fmt::format("V_D = {:.3f} m/s with {} terms", a.converged->V_D, a.converged->terms)));
        QVERIFY(label(w, "converged")->text().startsWith("V_D = 322.93"));
        QVERIFY(label(w, "two_term_error")->text().startsWith("Two-term error: +0.0"));
        QVERIFY(!shown(w, "closed_form")); // a tapered wing has no closed form
        QVERIFY(!shown(w, "no_divergence"));
        QCOMPARE(w->status_label()->text(), QString("Analysis of the form's current values"));

        QTableWidget* t = w->table();
        QCOMPARE(t->columnCount(), 3);
        QCOMPARE(t->horizontalHeaderItem(0)->text(), QString("Terms"));
        QCOMPARE(t->horizontalHeaderItem(1)->text(), QString("V_D [m/s]"));
        QCOMPARE(t->horizontalHeaderItem(2)->text(), QString("Change [m/s]"));
        // One row for each term count from 1 up to kMaxRitzTerms, in order.
        QCOMPARE(t->rowCount(), kMaxRitzTerms);
        QStringList terms;
        for (int n = 1; n <= kMaxRitzTerms; ++n) terms << QString::number(n);
        QCOMPARE(column(t, 0), terms);
        QVERIFY(column(t, 1)[1].startsWith("323.19")); // N = 2 is the two-term model
        // The first row has no earlier value to change from, so its change cell is empty.
        QCOMPARE(column(t, 2)[0], QString());
        QVERIFY(column(t, 2)[1].startsWith("-"));

        // Both mode shapes over the span, root to tip, with a legend line each.
        QCustomPlot* plot = w->canvas();
        // Two graphs. Each runs from key 0 at the root to 5.0 at the tip over kModeStationCount
        // points, and has the value 1.0 at the tip.
        QCOMPARE(plot->graphCount(), 2);
        for (int g = 0; g < 2; ++g) {
            QCOMPARE(plot->graph(g)->data()->size(), kModeStationCount);
            QCOMPARE(plot->graph(g)->data()->at(0)->key, 0.0);
            QCOMPARE(plot->graph(g)->data()->at(kModeStationCount - 1)->key, 5.0);
            QCOMPARE(plot->graph(g)->data()->at(kModeStationCount - 1)->value, 1.0);
        }
        QVERIFY(plot->legend->visible());
        QCOMPARE(plot->legend->itemCount(), 2);
        QVERIFY(plot->legend->hasItemWithPlottable(plot->graph(0)));
        QVERIFY(plot->legend->hasItemWithPlottable(plot->graph(1)));
        QCOMPARE(plot->xAxis->label(), QString("y [m]"));
        // The axis ranges must enclose the root, the tip and the tip value, so no data lies off
        // the plot.
        QVERIFY(plot->xAxis->range().contains(0.0) && plot->xAxis->range().contains(5.0));
        QVERIFY(plot->yAxis->range().contains(1.0));
    }

    void uniformWingShowsTheClosedForm() {
        Form form;
        // Setting l1 to 0 gives the uniform wing, the only case in which a closed-form value is
        // shown.
        form.set(Param::l1, "0");
        auto* w = form.open();
        QVERIFY(shown(w, "closed_form"));
        QVERIFY(label(w, "closed_form")->text().contains("288.57"));
        QCOMPARE(label(w, "closed_form")->text(),
                 text(fmt::format("Closed form (uniform wing): V_D = {:.3f} m/s", *analysis_of(form).closed_form_V_D)));
        QVERIFY(label(w, "two_term_v")->text().startsWith("V_D = 288.61"));
        QVERIFY(label(w, "converged")->text().startsWith("V_D = 288.57"));
        QCOMPARE(label(w, "sweep_reports")->text(), QString("The sweep reports at 289 m/s"));

        form.set(Param::l1, "0.06"); // tapered again: the closed form goes
        // Changing the form alone does not update the window; refresh has to be called.
        w->refresh();
        QVERIFY(!shown(w, "closed_form"));
    }

    // Each row sets one field to a value that stops divergence, paired with the prefix the
    // no-divergence label must start with.
    void noDivergenceShowsTheReasonAndNoValues_data() {
        QTest::addColumn<Param>("key");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("reason");
        QTest::newRow("e = 0") << Param::e << "0" << "No divergence: ag·e = 0: ";
        QTest::newRow("ag·e < 0") << Param::ag << "-4.774" << "No divergence: ag·e < 0: ";
        QTest::newRow("no air") << Param::rho << "0" << "No divergence: rho = 0: ";
    }

    void noDivergenceShowsTheReasonAndNoValues() {
        QFETCH(Param, key);
        QFETCH(QString, value);
        QFETCH(QString, reason);
        Form form;
        // Because the first wing diverges, the later checks prove that values are actually
        // removed, not just never shown.
        auto* w = form.open(); // first a wing that diverges, so that every value is on screen
        QCOMPARE(w->table()->rowCount(), kMaxRitzTerms);
        form.set(key, value.toStdString());
        w->refresh();
        QVERIFY(shown(w, "no_divergence"));
        QVERIFY2(label(w, "no_divergence")->text().startsWith(reason), qPrintable(label(w, "no_divergence")->text()));
        QCOMPARE(label(w, "no_divergence")->accessibleName(), label(w, "no_divergence")->text());
        for (const char* name : {"two_term_q", "two_term_v", "converged", "two_term_error", "closed_form"})
            QVERIFY2(!shown(w, name), name);
        QCOMPARE(w->table()->rowCount(), 0);
        QCOMPARE(w->canvas()->graph(0)->data()->size(), 0);
        QCOMPARE(w->canvas()->graph(1)->data()->size(), 0);
        QVERIFY(!w->canvas()->legend->visible());
        // The plot title is expected as a text element at row 0, column 0 of the plot layout; null
        // fails the QVERIFY below.
        auto* title = qobject_cast<QCPTextElement*>(w->canvas()->plotLayout()->element(0, 0));
        QVERIFY(title);
        QCOMPARE(title->text(), QString("No divergence, no mode shape"));

        // Puts the field back to its initial text from kWingParams, found through index_of(key).
        form.set(key, std::string(kWingParams[index_of(key)].initial)); // diverges again: everything comes back
        w->refresh();
        QVERIFY(!shown(w, "no_divergence"));
        QVERIFY(shown(w, "two_term_v") && shown(w, "converged") && shown(w, "two_term_error"));
        QCOMPARE(w->table()->rowCount(), kMaxRitzTerms);
    }

    // The user types into a field of the main window, which refreshes the window at every keystroke.
    // A text that does not read gives no results at all: no number of the last wing (which may be
    // that of a half-typed entry: e = 0 on the way to "0,2") on any tab, but the reason on each.
    void typingAnUnreadableTextShowsItsReasonAndNoNumber_data() {
        QTest::addColumn<Param>("key");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("reason");
        QTest::addColumn<QString>("readable"); // typed next: the results come back
        QTest::newRow("decimal comma, through e = 0")
            << Param::e << "0,2" << "Field 'e' is not a number: '0,2'" << "0.2";
        QTest::newRow("decimal comma in b2") << Param::b2 << "4,5" << "Field 'b2 [m]' is not a number: '4,5'" << "4.5";
        QTest::newRow("emptied G") << Param::G << "" << "Field 'G [GPa]' is not a number: ''" << "45";
        // A b2 of 0 reads as a number, but the solver rejects the wing. The status starts with
        // this prefix and is followed by the solver's own message.
        QTest::newRow("solver refuses") << Param::b2 << "0" << "The solver cannot take this wing: " << "4.5";
    }

    void typingAnUnreadableTextShowsItsReasonAndNoNumber() {
        QFETCH(Param, key);
        QFETCH(QString, typed);
        QFETCH(QString, reason);
        QFETCH(QString, readable);
        Form form;
        auto* w = form.open();
        QVERIFY(QTest::qWaitForWindowExposed(w));
        // This free line edit, seeded with the form's text, drives the form. Each textChanged
        // writes the field into the form and refreshes the window, just as a keystroke in the main
        // window would.
        QLineEdit field(QString::fromStdString(form.texts[index_of(key)]));
        QObject::connect(&field, &QLineEdit::textChanged, w, [&](const QString& text) {
            form.set(key, text.toStdString());
            w->refresh();
        });
        w->tabs()->setCurrentIndex(3); // the loads: they have a field of their own, which keeps its text
        // Select-all followed by Backspace empties the field first and emits "". Each typed
        // character then emits once more, so "0,2" passes through "0" and "0,".
        field.selectAll();
        QTest::keyClick(&field, Qt::Key_Backspace);
        QTest::keyClicks(&field, typed);
        QCOMPARE(field.text(), typed);

        // The whole status text is passed on, because check_no_results expects "No results: "
        // followed by it on every tab.
        QVERIFY2(w->status_label()->text().startsWith(reason), qPrintable(w->status_label()->text()));
        check_no_results(w, w->status_label()->text());
        // A failed QVERIFY returns only from the helper, so the test has to stop here itself.
        if (QTest::currentTestFailed()) return;
        // The loads speed field keeps its own text through the unreadable entry.
        QCOMPARE(w->loads_panel()->speed_field()->text(), QString("300.0"));

        field.selectAll();
        // Typing over the selection replaces the bad text, and the results must come back on every
        // tab.
        QTest::keyClicks(&field, readable);
        QCOMPARE(w->status_label()->text(), QString("Analysis of the form's current values"));
        const DivergenceAnalysis a = analysis_of(form);
        QCOMPARE(label(w, "two_term_v")->text(),
                 text(fmt::format("V_D = {:.3f} m/s", std::get<TwoTermDivergence>(a.two_term).V_D)));
        QCOMPARE(w->table()->rowCount(), kMaxRitzTerms);
        QCOMPARE(w->canvas()->graph(0)->data()->size(), kModeStationCount);
        QVERIFY(w->export_button()->isEnabled() && w->copy_button()->isEnabled());
        for (int page = 0; page < w->tabs()->count(); ++page) {
            if (w->tabs()->tabText(page) == "Sections") continue; // a wing without a table: the tab says so
            w->tabs()->setCurrentIndex(page);
            ResultsOrReason* body = body_of(w->tabs()->widget(page));
            QVERIFY(body);
            QVERIFY2(body->showing_results(), qPrintable(w->tabs()->tabText(page)));
            QVERIFY(!body->reason_label()->isVisible());
        }
        QVERIFY(!w->lift_effectiveness_panel()->speeds().empty());
        // The sensitivity panel holds exactly kSensitivityCount rows once the wing reads again.
        QCOMPARE(w->sensitivity_panel()->rows().size(), kSensitivityCount);
        QVERIFY(w->loads_panel()->converged().has_value());
        QCOMPARE(w->loads_panel()->status_label()->text(), QString("Loads at V = 300.0 m/s"));
    }

    // The unreadable k is there from the moment the window opens, not reached by typing. Fixing it
    // and refreshing must bring the numbers back.
    void unreadableFieldAtOpeningShowsNothing() {
        Form form;
        form.set(Param::k, "abc");
        auto* w = form.open();
        QVERIFY(QTest::qWaitForWindowExposed(w));
        QCOMPARE(w->status_label()->text(), QString("Field 'k (J const) [-]' is not a number: 'abc'"));
        check_no_results(w, w->status_label()->text());
        if (QTest::currentTestFailed()) return;
        form.set(Param::k, "0.0257");
        w->refresh();
        QVERIFY(label(w, "two_term_v")->text().startsWith("V_D = 323.19"));
        QVERIFY(w->speed_page()->showing_results());
    }

    // The maximum speed and the number of graphs have no part in divergence: a half-typed entry there
    // must not stop the window following the wing.
    void speedAndGraphsAreNotRead() {
        Form form;
        form.set(Param::V, "fast");
        form.set(Param::graphs, "");
        auto* w = form.open();
        QCOMPARE(w->status_label()->text(), QString("Analysis of the form's current values"));
        QVERIFY(label(w, "two_term_v")->text().startsWith("V_D = 323.19"));
    }

    void refreshFollowsATextChange() {
        Form form;
        auto* w = form.open();
        const QString before = label(w, "two_term_v")->text();
        form.set(Param::G, "60"); // twice as stiff: √2 times the speed, G read in GPa
        w->refresh();
        const auto a = analysis_of(form);
        const double v = std::get<TwoTermDivergence>(a.two_term).V_D;
        // Twice G should give √2 times the default speed. The 0.01 m/s tolerance allows for
        // rounding in the reference figure.
        QVERIFY(qAbs(v - 323.19 * std::sqrt(2.0)) < 0.01);
        QCOMPARE(label(w, "two_term_v")->text(), text(fmt::format("V_D = {:.3f} m/s", v)));
        QVERIFY(label(w, "two_term_v")->text() != before);
        // The last table row shows the last series entry with six decimals.
        QCOMPARE(column(w->table(), 1)[kMaxRitzTerms - 1],
                 text(fmt::format("{:.6f}", std::get<RitzDivergence>(a.series.back()).V_D)));
        // The sweep speed is an optional; it is dereferenced here and printed with plain {}
        // formatting.
        QCOMPARE(label(w, "sweep_reports")->text(), text(fmt::format("The sweep reports at {} m/s", *a.sweep_reports)));
    }

    void copyPutsTheTableOnTheClipboard_data() {
        QTest::addColumn<bool>("by_key");
        QTest::newRow("Copy table button") << false;
        QTest::newRow("Ctrl+C in the table") << true;
    }

    void copyPutsTheTableOnTheClipboard() {
        QFETCH(bool, by_key);
        Form form;
        auto* w = form.open();
        QVERIFY(QTest::qWaitForWindowExposed(w));
        QCOMPARE(w->copy_button()->text(), QString("Copy table"));
        // Filled in beforehand, so a copy that did nothing would leave "stale" and fail the line
        // count.
        QGuiApplication::clipboard()->setText("stale");
        if (by_key) {
            w->table()->setFocus();
            w->table()->setCurrentCell(3, 1); // an item view alone would copy just this cell
            QTest::keySequence(w->table(), QKeySequence::Copy);
        } else {
            QTest::mouseClick(w->copy_button(), Qt::LeftButton);
        }
        // Splitting on LF leaves an empty last element after the final newline.
        const QStringList lines = QGuiApplication::clipboard()->text().split('\n');
        QCOMPARE(lines.size(), kMaxRitzTerms + 2); // header, sixteen rows, and the empty rest after the last LF
        QCOMPARE(lines[0], QString("Terms\tV_D [m/s]\tChange [m/s]"));
        for (int r = 0; r < kMaxRitzTerms; ++r) {
            const auto* t = w->table();
            // Each row's three cells are joined by tabs, in column order.
            QCOMPARE(lines[r + 1], t->item(r, 0)->text() + '\t' + t->item(r, 1)->text() + '\t' + t->item(r, 2)->text());
        }
        QCOMPARE(lines.back(), QString());
    }

    void exportWritesTheTableAsCsv() {
        // The folder is removed when the test ends; init restores the working directory for the
        // next test.
        QTemporaryDir dir;
        QVERIFY(QDir::setCurrent(dir.path()));
        QFile old("Divergence_analysis.csv"); // an older, longer file is replaced entirely
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write(QByteArray(4000, 'x'));
        old.close();
        Form form;
        auto* w = form.open();
        BoxWatcher watcher;
        QCOMPARE(w->export_button()->text(), QString("Export CSV"));
        QTest::mouseClick(w->export_button(), Qt::LeftButton);
        QCOMPARE(watcher.boxes.size(), std::size_t(1));
        QCOMPARE(watcher.boxes[0].title, QString("Export"));
        QCOMPARE(watcher.boxes[0].text, QString("Data saved to Divergence_analysis.csv"));
        QCOMPARE(watcher.boxes[0].icon, QMessageBox::Information);

        // The wing's comment lines, then the table as shown.
        QByteArray expected = QByteArray::fromStdString(wing_csv_preamble(form.texts)) + "Terms,V_D [m/s],Change [m/s]\r\n";
        const QStringList terms = column(w->table(), 0), speeds = column(w->table(), 1), changes = column(w->table(), 2);
        for (int r = 0; r < w->table()->rowCount(); ++r)
            expected += (QStringList{terms[r], speeds[r], changes[r]}.join(',') + "\r\n").toUtf8();
        QFile file(dir.filePath("Divergence_analysis.csv"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        // Comparing the whole file also proves that the 4000 bytes of the old file are gone.
        QCOMPARE(bytes, expected);
        QVERIFY(bytes.startsWith("# # 3D Wing Divergence wing file")); // the wing file's own first line, behind "# "
        QVERIFY(bytes.contains("\r\nTerms,V_D [m/s],Change [m/s]\r\n1,"));
        QVERIFY(bytes.contains("\r\n2,323.19"));
    }

    void exportFailureShowsTheSystemsReason_data() {
        QTest::addColumn<bool>("folder_gone");
        QTest::addColumn<int>("err");
        QTest::newRow("working folder removed") << true << ENOENT;
        QTest::newRow("name taken by a folder") << false << EISDIR;
    }

    // The scratch folder holds a directory named Divergence_analysis.csv. For ENOENT the whole
    // scratch folder is removed, so the current directory no longer exists. For EISDIR it stays,
    // and the file name is taken by a directory.
    void exportFailureShowsTheSystemsReason() {
        QFETCH(bool, folder_gone);
        QFETCH(int, err);
        QTemporaryDir dir;
        const QString folder = dir.filePath("scratch");
        QVERIFY(QDir().mkpath(folder + "/Divergence_analysis.csv"));
        QVERIFY(QDir::setCurrent(folder));
        // Even a root user cannot create a file in a folder that is gone, or over a folder.
        if (folder_gone) QVERIFY(QDir(folder).removeRecursively());
        Form form;
        auto* w = form.open();
        BoxWatcher watcher;
        w->export_csv();
        QCOMPARE(watcher.boxes.size(), std::size_t(1));
        QCOMPARE(watcher.boxes[0].title, QString("Export error"));
        QCOMPARE(watcher.boxes[0].icon, QMessageBox::Critical);
        // The box must quote the system's text for the expected errno, decoded with the local
        // 8-bit codec.
        const QString reason = QString::fromLocal8Bit(std::strerror(err));
        QCOMPARE(watcher.boxes[0].text, QString("Cannot create 'Divergence_analysis.csv': %1").arg(reason));
    }

    // A screen reader hears each number: the accessible name carries the same figure as the text,
    // and follows it when the form changes.
    void accessibleNamesCarryTheNumbers() {
        Form form;
        form.set(Param::l1, "0"); // every value label is on screen
        auto* w = form.open();
        QVERIFY(QTest::qWaitForWindowExposed(w));
        // Matches signed integers and decimals. Every figure found in a label's text must appear
        // in its accessible name.
        const QRegularExpression number("[-+]?\\d+(\\.\\d+)?");
        const auto check_all = [&] {
            for (const char* name : kValueLabels) {
                QLabel* l = label(w, name);
                QVERIFY2(l->isVisibleTo(w), name);
                // Reads the name through the accessibility interface, as a screen reader would,
                // rather than through QWidget::accessibleName.
                const QString spoken = QAccessible::queryAccessibleInterface(l)->text(QAccessible::Name);
                auto shown_numbers = number.globalMatch(l->text());
                QVERIFY2(shown_numbers.hasNext(), name);
                while (shown_numbers.hasNext()) {
                    const QString figure = shown_numbers.next().captured();
                    const QString why = QString("%1: '%2' not in '%3'").arg(name, figure, spoken);
                    QVERIFY2(spoken.contains(figure), qPrintable(why));
                }
            }
        };
        check_all();
        QVERIFY(label(w, "two_term_v")->accessibleName().startsWith("Two-term divergence speed: 288.61"));
        // Changing G changes every figure, so the names must follow the new values and drop
        // 288.61.
        form.set(Param::G, "45");
        w->refresh();
        check_all();
        QVERIFY(!label(w, "two_term_v")->accessibleName().contains("288.61"));

        QVERIFY(!w->table()->accessibleName().isEmpty());
        QVERIFY(!w->canvas()->accessibleName().isEmpty());
        // The buttons have no separate accessible name check, so each one needs visible text to be
        // announced.
        for (QPushButton* b : {w->copy_button(), w->export_button(), w->close_button()}) QVERIFY(!b->text().isEmpty());
    }

    // The plot writes its tick labels with a point whatever the user's locale.
    void plotTicksUseAPointUnderAGermanLocale() {
        // Switches the default locale for the rest of this test; the next line checks that it
        // really writes a decimal comma.
        wing::test::GermanDefaultLocale german;
        QVERIFY2(german.writes_decimal_comma(), "no German locale: the tick labels would prove nothing");
        Form form;
        auto* w = form.open();
        QVERIFY(QTest::qWaitForWindowExposed(w));
        // Tick labels are computed on replot, so the plot is replotted before they are read.
        w->canvas()->replot();
        const QString labels = w->canvas()->yAxis->tickVectorLabels().join(' '); // the mode runs 0 … 1
        QVERIFY2(labels.contains('.'), qPrintable(labels));
        QVERIFY2(!labels.contains(','), qPrintable(labels));
    }

    void closeButtonClosesTheWindow() {
        Form form;
        // A QPointer becomes null once the window is deleted.
        QPointer<DivergenceAnalysisWindow> w = form.open();
        QTest::mouseClick(w->close_button(), Qt::LeftButton);
        // WA_DeleteOnClose deletes the window later through the event loop, so QTRY_VERIFY keeps
        // waiting until that happens.
        QTRY_VERIFY(w.isNull()); // freed on close
    }

private:
    QString work_dir_;
};

// Creates the application object and runs every private slot. The moc include is needed because
// Q_OBJECT is declared in this .cpp file.
QTEST_MAIN(DivergenceAnalysisWindowTest)
#include "divergence_analysis_window_test.moc"
