// The parts of the "Divergence analysis" window beyond the divergence speed: lift effectiveness,
// sensitivities and margin, loads at V. The values shown are checked against the core's own.
#include <QAccessible>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QtTest>
#include <cmath>
#include <fmt/format.h>
#include <memory>
#include <qcustomplot.h>

#include "core/loads_report.hpp"
#include "core/text_format.hpp"
#include "core/wing_file.hpp"
#include "core/wing_params.hpp"
#include "divergence/divergence_analysis_window.h"
#include "divergence/lift_effectiveness_panel.h"
#include "divergence/loads_panel.h"
#include "divergence/sensitivity_panel.h"
#include "divergence/sweep_panel.h"
#include "divergence/analysis_form.h"
#include "gui_support.h"
#include "solver/loads.hpp"
#include "solver/sensitivity.hpp"
#include "widgets/navigation_toolbar.h"

using namespace wing;
using wing::test::BoxWatcher;
using wing::test::Form;
using wing::test::index_of;

namespace {

// Turns a core std::string into a QString so that label texts can be compared with the core's
// formatted values.
QString text(const std::string& s) { return QString::fromStdString(s); }

// Gives the converged V_D when the Ritz series converged; otherwise it takes the last term's
// estimate. std::get throws if that entry is not a RitzDivergence.
double converged_V_D(const SolverInputs& in) {
    const DivergenceAnalysis a = analyse_divergence(in);
    return a.converged ? a.converged->V_D : std::get<RitzDivergence>(a.series.back()).V_D;
}

QByteArray file_bytes(const QString& name) {
    QFile file(name);
    // An unopenable file yields a marker text naming it rather than a failure, so the byte
    // comparison that follows fails and shows which file was missing.
    if (!file.open(QIODevice::ReadOnly)) return "(cannot open " + name.toUtf8() + ")";
    return file.readAll();
}

// Each number in a label's text is also in what a screen reader hears of it.
void check_spoken(QWidget* widget, const QString& shown) {
    // Matches signed integers and decimals such as "322.937" or "-0.8"; the expression is static
    // so it is compiled once for all labels.
    static const QRegularExpression number("[-+]?\\d+(\\.\\d+)?");
    // The Name text is what a screen reader announces for the widget, whether it comes from
    // accessibleName or from the label's own text.
    const QString spoken = QAccessible::queryAccessibleInterface(widget)->text(QAccessible::Name);
    auto numbers = number.globalMatch(shown);
    while (numbers.hasNext()) {
        const QString figure = numbers.next().captured();
        // Each figure need only appear somewhere in the spoken text; its order and the words
        // around it may differ.
        QVERIFY2(spoken.contains(figure), qPrintable(QString("'%1' not in '%2'").arg(figure, spoken)));
    }
}

} // namespace

// Each slot builds its own Form and analysis window; only the working directory is shared between
// slots, and init resets it.
class DivergenceAnalysisPanelsTest : public QObject {
    Q_OBJECT
private slots:
    // The starting directory is kept because several slots move into temporary directories that
    // are removed when those slots end.
    void initTestCase() { work_dir_ = QDir::currentPath(); }
    void init() { QDir::setCurrent(work_dir_); }

    // The window has seven pages in a fixed order, and the getters must return the widgets on
    // those pages.
    void panelsArePagesOfTheWindow() {
        Form form;
        auto* w = form.open();
        QTabWidget* tabs = w->tabs();
        QCOMPARE(tabs->count(), 7);
        QCOMPARE(tabs->tabText(0), QString("Divergence speed"));
        QCOMPARE(tabs->tabText(1), QString("Lift effectiveness"));
        QCOMPARE(tabs->tabText(2), QString("Sensitivities and margin"));
        QCOMPARE(tabs->tabText(3), QString("Loads at V"));
        QCOMPARE(tabs->tabText(4), QString("Sections"));
        QCOMPARE(tabs->tabText(5), QString("Aileron"));
        QCOMPARE(tabs->currentIndex(), 0); // the window opens on the divergence speed
        // The cast makes both sides QWidget*, since QCOMPARE requires arguments of the same type.
        QCOMPARE(tabs->widget(1), static_cast<QWidget*>(w->lift_effectiveness_panel()));
        QCOMPARE(tabs->widget(2), static_cast<QWidget*>(w->sensitivity_panel()));
        QCOMPARE(tabs->widget(3), static_cast<QWidget*>(w->loads_panel()));
        QCOMPARE(tabs->tabText(6), QString("Sweep"));
        QCOMPARE(tabs->widget(6), static_cast<QWidget*>(w->sweep_panel()));
    }

    // The curves, the sensitivities, the margin and the loads equal the core's for several wings.
    void valuesShownEqualTheCore_data() {
        // Each row changes one input from its starting text and sets V_max; the three panels are
        // then compared with the core for that wing.
        QTest::addColumn<Param>("key");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("v_max_text"); // below V_D, so that every value exists
        QTest::newRow("as the form starts") << Param::ag << "4.774" << "300.0";
        // l1 set to 0 gives the uniform wing the row names.
        QTest::newRow("uniform wing") << Param::l1 << "0" << "250";
        QTest::newRow("stiffer") << Param::G << "60" << "300.0";
        QTest::newRow("slower design speed") << Param::ag << "4.774" << "150";
    }

    void valuesShownEqualTheCore() {
        QFETCH(Param, key);
        QFETCH(QString, value);
        QFETCH(QString, v_max_text);
        Form form;
        form.set(key, value.toStdString());
        form.set(Param::V, v_max_text.toStdString());
        auto* w = form.open();
        // inputs() reads the form at V = 0; the test sets V itself for each speed it checks.
        const SolverInputs in = form.inputs();
        // V_max is read from WingParams because SolverInputs were built at speed 0 and do not
        // carry it.
        const double v_max = std::get<WingParams>(read_params(form.texts))[Param::V];
        // V_D bounds the lift-effectiveness curve and sets the margin, so it is computed once
        // here.
        const double V_D = converged_V_D(in);

        // Lift effectiveness: from 1 at rest to just below V_D, each point the core's value.
        const LiftEffectivenessPanel* eta = w->lift_effectiveness_panel();
        // The speeds run from 0 to just under V_D, within 1 %: for V_D = 322.937 m/s the last lies
        // between 319.7 and 322.937.
        QCOMPARE(int(eta->speeds().size()), kEffectivenessSpeedCount);
        QCOMPARE(eta->speeds().front(), 0.0);
        QVERIFY(eta->speeds().back() < V_D);
        QVERIFY(eta->speeds().back() > 0.99 * V_D);
        // Every tenth speed is recomputed by the core at that V, both with two terms and
        // converged, and must match the panel's stored values.
        for (std::size_t i = 0; i < eta->speeds().size(); i += 10) {
            SolverInputs at = in;
            at.V = eta->speeds()[i];
            QCOMPARE(eta->two_term()[i], lift_effectiveness(at, 2));
            QCOMPARE(eta->converged()[i], converged_lift_effectiveness(at).eta);
        }
        // With no airspeed there is no twist, so the two-term η is exactly 1.
        QCOMPARE(eta->two_term().front(), 1.0);
        QVERIFY(eta->converged().back() > 20); // η grows without bound at V_D
        QCOMPARE(eta->canvas()->graph(0)->data()->size(), kEffectivenessSpeedCount);
        // The fitted x range must reach V_D so that the asymptote is in view.
        QVERIFY(eta->canvas()->xAxis->range().contains(V_D));
        SolverInputs at_v_max = in;
        at_v_max.V = v_max;
        // The label is rebuilt with the same formatting: V_max with one decimal, both η values
        // with four.
        QCOMPARE(eta->at_v_max_label()->text(),
                 text(fmt::format("η at V_max = {} m/s: {} converged, {} with two terms", fixed_text(v_max, 0, 1),
                                  fixed_text(converged_lift_effectiveness(at_v_max).eta, 0, 4),
                                  fixed_text(lift_effectiveness(at_v_max, 2), 0, 4))));

        // Sensitivities: ranked by size, each sentence the core's (per degree for the unswept wing's sweep).
        const SensitivityPanel* sens = w->sensitivity_panel();
        // The converged sensitivities give the ranking's elasticities; the window's report gives
        // the wording of each sentence.
        const auto core = std::get<DivergenceSensitivities>(divergence_sensitivities(in, kMaxRitzTerms));
        const auto report = std::get<DivergenceReport>(analysis_window_report(form.texts));
        QCOMPARE(sens->ranking().size(), kSensitivityCount);
        // ranking holds indexes into core.of; each sentence must match the core's and be shown, in
        // descending order of absolute elasticity.
        for (std::size_t r = 0; r < kSensitivityCount; ++r) {
            const Sensitivity& s = core.of[sens->ranking()[r]];
            QCOMPARE(sens->sentences()[r]->text(), text(sensitivity_sentence(report, s.key, s.elasticity)));
            QVERIFY(sens->sentences()[r]->isVisibleTo(w->sensitivity_panel()));
            if (r > 0) QVERIFY(std::abs(core.of[sens->ranking()[r - 1]].elasticity) >= std::abs(s.elasticity));
        }
        // fmt's "{:+.2f}" always writes a sign, so the label must show, for example, "-6.40 %" or
        // "+1.23 %".
        const DivergenceMargin m = divergence_margin(in, V_D, v_max);
        QVERIFY2(sens->margin_label()->text().contains(text(fmt::format("{:+.2f} %", m.percent))),
                 qPrintable(sens->margin_label()->text()));
        // The required speed is 1.15·V_max: for V_max = 300 m/s the label shows 345.00 m/s.
        QVERIFY(sens->margin_label()->text().contains(text(fixed_text(1.15 * v_max, 0, 2) + " m/s")));
        // The sentence ends with "the margin is met" exactly when the percentage is zero or
        // positive.
        QCOMPARE(sens->margin_label()->text().endsWith("the margin is met"), m.percent >= 0);
        // Each required value changes one input alone to meet the margin; G is divided by 1e9, so
        // 30e9 Pa shows as 30.000 GPa.
        QCOMPARE(sens->required_label(0)->text(), text("t alone: " + fixed_text(m.t_required, 0, 6) + " m"));
        QCOMPARE(sens->required_label(1)->text(), text("k alone: " + fixed_text(m.k_required, 0, 6)));
        QCOMPARE(sens->required_label(2)->text(), text("G alone: " + fixed_text(m.G_required / 1e9, 0, 3) + " GPa"));
        QCOMPARE(sens->margin_box()->title(), QString("15 % speed margin on the design dive speed"));

        // Loads at the form's V_max.
        const LoadsPanel* loads = w->loads_panel();
        // The loads speed field starts with the form's V_max text unchanged, e.g. "300.0" and not
        // "300".
        QCOMPARE(loads->speed_field()->text(), v_max_text);
        QVERIFY(loads->converged().has_value());
        // Both the two-term and the converged loads are computed at V_max over kLoadStationCount
        // stations.
        const SpanLoads two = span_loads(at_v_max, 2, kLoadStationCount);
        const SpanLoads conv = converged_span_loads(at_v_max, kMaxRitzTerms, kLoadStationCount);
        // Column 0 is the two-term result and column 1 the converged one; forces and moments show
        // one decimal, centre of lift and effectiveness four.
        QCOMPARE(loads->total_label(LoadTotal::lift_flexible, 0)->text(), text(fixed_text(two.totals.lift_flexible, 0, 1)));
        QCOMPARE(loads->total_label(LoadTotal::lift_flexible, 1)->text(), text(fixed_text(conv.totals.lift_flexible, 0, 1)));
        QCOMPARE(loads->total_label(LoadTotal::root_bending_moment, 1)->text(),
                 text(fixed_text(conv.totals.root_bending_moment, 0, 1)));
        QCOMPARE(loads->total_label(LoadTotal::root_torque, 0)->text(), text(fixed_text(two.totals.root_torque, 0, 1)));
        QCOMPARE(loads->total_label(LoadTotal::centre_of_lift, 1)->text(), text(fixed_text(conv.totals.centre_of_lift, 0, 4)));
        QCOMPARE(loads->total_label(LoadTotal::effectiveness, 1)->text(), text(fixed_text(conv.lift_effectiveness, 0, 4)));
        QCOMPARE(loads->canvas()->graph(0)->data()->size(), kLoadStationCount);
        // The last point of graph 0 is the converged flexible lift at the last station.
        QCOMPARE(loads->canvas()->graph(0)->data()->at(kLoadStationCount - 1)->value, conv.lift_flexible.back());
    }

    // A wing that does not diverge: η below 1 and falling over 0 … V_max, no asymptote, no
    // sensitivities, a margin kept at any speed, loads at any speed.
    void noDivergenceWing_data() {
        // A negative e gives a restoring moment, so η falls with speed; with e = 0 or no air
        // density η stays at 1.
        QTest::addColumn<Param>("key");
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("falls"); // strictly; without aerodynamic stiffness η stays 1
        QTest::newRow("ag·e < 0") << Param::e << "-0.25" << true;
        QTest::newRow("ag·e = 0") << Param::e << "0" << false;
        QTest::newRow("no air") << Param::rho << "0" << false;
    }

    void noDivergenceWing() {
        QFETCH(Param, key);
        QFETCH(QString, value);
        QFETCH(bool, falls);
        Form form;
        // The form's default wing diverges, so all panels hold results before the change and the
        // refresh must replace them.
        auto* w = form.open(); // a diverging wing first: everything is on screen
        form.set(key, value.toStdString());
        w->refresh();

        const LiftEffectivenessPanel* eta = w->lift_effectiveness_panel();
        QCOMPARE(int(eta->speeds().size()), kEffectivenessSpeedCount);
        // Without V_D the curve ends at the form's V_max of 300 m/s.
        QCOMPARE(eta->speeds().back(), 300.0);
        // From the second speed on, each value is compared with 1 and with the previous one,
        // allowing 1e-12 for rounding.
        for (std::size_t i = 1; i < eta->speeds().size(); ++i) {
            for (const auto* curve : {&eta->two_term(), &eta->converged()}) {
                QVERIFY((*curve)[i] <= 1.0 + 1e-12);
                if (falls) QVERIFY((*curve)[i] < (*curve)[i - 1]);
                else QVERIFY(std::abs((*curve)[i] - 1.0) < 1e-12);
            }
        }
        QVERIFY(eta->at_v_max_label()->text().startsWith("η at V_max = 300.0 m/s: "));
        // With no asymptote to show, the x axis goes no further than V_max.
        QVERIFY(eta->canvas()->xAxis->range().upper <= 300.0 + 1e-9);

        const SensitivityPanel* sens = w->sensitivity_panel();
        // No divergence speed means no ranking, and every sentence label is hidden.
        QVERIFY(sens->ranking().empty());
        for (QLabel* sentence : sens->sentences()) QVERIFY(!sentence->isVisibleTo(w->sensitivity_panel()));
        QVERIFY(sens->margin_label()->text().startsWith("No divergence"));
        QVERIFY(!sens->required_row()->isVisibleTo(w->sensitivity_panel()));
        // The sensitivity CSV keeps the preamble and header with no rows.
        QCOMPARE(sens->csv(), wing_csv_preamble(form.texts) + "Input,Elasticity two terms [-],Elasticity converged [-]\r\n");

        // Loads still exist, at the form's 300 m/s, since a wing that does not diverge can be
        // loaded at any speed.
        QVERIFY(w->loads_panel()->converged().has_value());
        QCOMPARE(w->loads_panel()->status_label()->text(), QString("Loads at V = 300.0 m/s"));
    }

    // A field that does not read leaves no panel a result of the last wing, but the reason in its
    // place; V_max alone not reading takes only what needs it.
    void unreadableFields() {
        Form form;
        auto* w = form.open();
        // Results of the readable wing are copied now so the later checks can show they return
        // unchanged.
        const std::vector<double> curve = w->lift_effectiveness_panel()->converged();
        const QString sentence = w->sensitivity_panel()->sentences()[0]->text();
        const QString lift = w->loads_panel()->total_label(LoadTotal::lift_flexible, 1)->text();

        // An unreadable t leaves no wing at all, so every panel must show the same reason in place
        // of its results.
        form.set(Param::t, "0.001x");
        w->refresh();
        const QString why = "No results: Field 't [m]' is not a number: '0.001x'";
        for (ResultsOrReason* body : {w->lift_effectiveness_panel()->body(), w->sensitivity_panel()->body(),
                                      w->loads_panel()->body()}) {
            QVERIFY(!body->showing_results());
            QCOMPARE(body->reason_label()->text(), why);
        }
        // None of the last wing's results may remain: the curves are empty, labels blank, the
        // loads absent and totals shown as an en dash.
        QVERIFY(w->lift_effectiveness_panel()->converged().empty());
        QVERIFY(w->lift_effectiveness_panel()->at_v_max_label()->text().isEmpty());
        QVERIFY(w->sensitivity_panel()->rows().empty());
        QVERIFY(w->sensitivity_panel()->margin_label()->text().isEmpty());
        QVERIFY(!w->loads_panel()->converged());
        QCOMPARE(w->loads_panel()->total_label(LoadTotal::lift_flexible, 1)->text(), QString("–"));
        QCOMPARE(w->loads_panel()->status_label()->text(), QString("No wing to load: the form does not give one"));

        // With t readable again and only V_max broken, the curves and sensitivities return, since
        // they do not depend on V_max.
        form.set(Param::t, "0.001");
        form.set(Param::V, "3e");
        w->refresh();
        for (ResultsOrReason* body : {w->lift_effectiveness_panel()->body(), w->sensitivity_panel()->body(),
                                      w->loads_panel()->body()})
            QVERIFY(body->showing_results());
        const QString v_max_why = "Field 'V_max [m/s]' is not a number: '3e'";
        QCOMPARE(w->lift_effectiveness_panel()->at_v_max_label()->text(), "η at V_max: " + v_max_why);
        QCOMPARE(w->lift_effectiveness_panel()->converged(), curve); // the curves need no V_max
        QCOMPARE(w->sensitivity_panel()->sentences()[0]->text(), sentence);
        QCOMPARE(w->sensitivity_panel()->margin_label()->text(), "V_max: " + v_max_why);
        QVERIFY(!w->sensitivity_panel()->required_row()->isVisibleTo(w->sensitivity_panel()));
        // The loads panel keeps 300.0, the speed it had, because from here it follows its own
        // field and not V_max.
        QCOMPARE(w->loads_panel()->speed_field()->text(), QString("300.0")); // its own speed from now on
        // The loads at that unchanged speed equal those taken before t was broken.
        QCOMPARE(w->loads_panel()->total_label(LoadTotal::lift_flexible, 1)->text(), lift);

        // A zero V_max reads but cannot give a margin, and the label says why.
        form.set(Param::V, "0");
        w->refresh();
        QCOMPARE(w->sensitivity_panel()->margin_label()->text(), QString("V_max = 0.0 m/s is not a positive speed"));
        // At 400 m/s V_max lies above V_D = 322.93 m/s, so η at V_max is refused and the margin is
        // not met.
        form.set(Param::V, "400"); // above V_D
        w->refresh();
        QVERIFY(w->lift_effectiveness_panel()->at_v_max_label()->text().contains("is at or above V_D = 322.93"));
        QVERIFY(w->sensitivity_panel()->margin_label()->text().contains("the margin is not met"));
    }

    // Each row types a speed and states whether loads follow and how the status line must begin.
    void loadsSpeedField_data() {
        QTest::addColumn<QString>("speed");
        QTest::addColumn<bool>("loads");
        QTest::addColumn<QString>("status");
        QTest::newRow("250") << "250" << true << "Loads at V = 250.0 m/s";
        QTest::newRow("at rest") << "0" << true << "Loads at V = 0.0 m/s";
        QTest::newRow("just below V_D") << "322.9" << true << "Loads at V = 322.9 m/s";
        // 330 m/s is above this wing's V_D of 322.937 m/s, so no loads are computed.
        QTest::newRow("above V_D") << "330" << false
                                   << "V = 330.0 m/s is at or above the divergence speed V_D = 322.937 m/s";
        // A negative speed of the same size is refused with the same wording.
        QTest::newRow("backwards above V_D") << "-330" << false << "V = -330.0 m/s is at or above";
        QTest::newRow("letters") << "fast" << false << "The speed is not a number: 'fast'";
        QTest::newRow("empty") << "" << false << "The speed is not a number: ''";
        // "inf" reads as a number but is refused as not finite.
        QTest::newRow("infinite") << "inf" << false << "The speed must be a finite number";
    }

    void loadsSpeedField() {
        QFETCH(QString, speed);
        QFETCH(bool, loads);
        QFETCH(QString, status);
        Form form;
        auto* w = form.open();
        LoadsPanel* panel = w->loads_panel();
        QVERIFY(panel->converged().has_value());
        // Selecting all first means the typed keys replace the starting text.
        panel->speed_field()->selectAll();
        QTest::keyClicks(panel->speed_field(), speed); // typed, as the user does
        // keyClicks with an empty string types nothing, so the field is cleared explicitly to
        // reach the empty case.
        if (speed.isEmpty()) panel->speed_field()->clear();
        QVERIFY2(panel->status_label()->text().startsWith(status), qPrintable(panel->status_label()->text()));
        QCOMPARE(panel->converged().has_value(), loads);
        QCOMPARE(panel->export_button()->isEnabled(), loads);
        // All three graphs are empty exactly when no loads were computed.
        for (int g = 0; g < 3; ++g) QCOMPARE(panel->canvas()->graph(g)->data()->isEmpty(), !loads);
        if (loads) {
            SolverInputs in = form.inputs(speed.toDouble());
            QCOMPARE(panel->converged()->totals.lift_flexible, converged_span_loads(in).totals.lift_flexible);
            QCOMPARE(panel->two_term()->totals.root_torque, span_loads(in, 2).totals.root_torque);
        } else {
            QCOMPARE(panel->total_label(LoadTotal::lift_flexible, 0)->text(), QString("–"));
        }
        // A new wing keeps the speed typed and loads the wing at it.
        form.set(Param::G, "60");
        form.set(Param::V, "111");
        w->refresh();
        QCOMPARE(panel->speed_field()->text(), speed);
        // With G = 60 the wing's V_D rises above 330 m/s, so the speed refused before now gives
        // loads.
        if (speed == "330") QCOMPARE(panel->status_label()->text(), QString("Loads at V = 330.0 m/s"));
    }

    void withoutEffectNamesTheFourInputs() {
        Form form;
        auto* w = form.open();
        const QString named = w->sensitivity_panel()->without_effect_label()->text();
        // The label must name all four inputs that leave V_D unchanged and say so.
        for (const char* input : {"Cmac", "α", "V_max", "graphs"}) QVERIFY2(named.contains(input), input);
        QVERIFY(named.contains("do not affect V_D"));
    }

    // Each export writes the panel's data, byte for byte, under its own name, behind the wing's comment
    // lines, and confirms it. The loads are the converged series' in the command line's one format.
    void csvExports_data() {
        // Each row gives a page index and the file it must write; the loads file name carries the
        // speed with one decimal, 250 giving "Loads_V_250.0.csv".
        QTest::addColumn<int>("page");
        QTest::addColumn<QString>("name");
        QTest::newRow("lift effectiveness") << 1 << "Lift_effectiveness.csv";
        QTest::newRow("sensitivities") << 2 << "Divergence_sensitivities.csv";
        QTest::newRow("loads") << 3 << "Loads_V_250.0.csv";
    }

    void csvExports() {
        QFETCH(int, page);
        QFETCH(QString, name);
        QTemporaryDir dir;
        QVERIFY(QDir::setCurrent(dir.path()));
        Form form;
        auto* w = form.open();
        // The loads speed is set to 250 m/s before the export, which is why the loads name and
        // rows use that speed.
        w->loads_panel()->speed_field()->setText("250");
        w->tabs()->setCurrentIndex(page);
        const SolverInputs in = form.inputs();

        // The expected bytes start with the wing's comment lines; each table row has six decimals
        // and ends in CRLF.
        QByteArray expected = QByteArray::fromStdString(wing_csv_preamble(form.texts));
        QPushButton* button = nullptr;
        if (page == 1) {
            button = w->lift_effectiveness_panel()->export_button();
            expected += "V [m/s],η two terms [-],η converged [-]\r\n";
            for (double V : w->lift_effectiveness_panel()->speeds()) {
                SolverInputs at = in;
                at.V = V;
                expected += text(fmt::format("{},{},{}\r\n", fixed_text(V, 0, 6), fixed_text(lift_effectiveness(at, 2), 0, 6),
                                             fixed_text(converged_lift_effectiveness(at).eta, 0, 6)))
                                .toUtf8();
            }
            // The first row, at V = 0, must read 0, 1 and 1, right after the header's CRLF.
            QVERIFY(expected.contains("\r\n0.000000,1.000000,1.000000\r\n"));
        } else if (page == 2) {
            button = w->sensitivity_panel()->export_button();
            const auto two = std::get<DivergenceSensitivities>(divergence_sensitivities(in, 2));
            const auto conv = std::get<DivergenceSensitivities>(divergence_sensitivities(in, kMaxRitzTerms));
            expected += "Input,Elasticity two terms [-],Elasticity converged [-]\r\n";
            // Rows follow the panel's ranking and pair the two-term elasticity with the converged
            // one for each key.
            for (std::size_t i : w->sensitivity_panel()->ranking())
                expected += text(fmt::format("{},{},{}\r\n", kDivergenceKeys[i], fixed_text(two.of[i].elasticity, 0, 6),
                                             fixed_text(conv.of[i].elasticity, 0, 6)))
                                .toUtf8();
            // The span b2 ranks first, with an elasticity starting -0.8.
            QVERIFY(expected.contains("\r\nb2,-0.8")); // the span ranks first
            // The count shows the preamble has kFormParamCount + 1 lines, followed by the header
            // and one line per sensitivity.
            QCOMPARE(expected.count("\r\n"), qsizetype(kSensitivityCount + 1 + kFormParamCount + 1));
        } else {
            button = w->loads_panel()->export_button();
            const WingParams params = std::get<WingParams>(read_params(form.texts));
            // The loads file is built entirely by the core's loads_csv, replacing the preamble
            // prepared above.
            expected = QByteArray::fromStdString(loads_csv(model_loads(params, 250, kMaxRitzTerms), form.texts));
            QVERIFY(expected.contains("\r\ny [m],θ [°],L' flexible [N/m],L' rigid [N/m],w [m]\r\n0.000000,"));
            // The file carries a "# terms = n" line with the panel's converged number of terms.
            QVERIFY(expected.contains(QByteArray::fromStdString(fmt::format("\r\n# terms = {}\r\n", w->loads_panel()->converged()->terms))));
        }
        BoxWatcher watcher;
        QCOMPARE(button->text(), QString("Export CSV"));
        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(watcher.boxes.size(), std::size_t(1));
        QCOMPARE(watcher.boxes[0].title, QString("Export"));
        QCOMPARE(watcher.boxes[0].text, "Data saved to " + name);
        // The file is read back and must equal the expected bytes exactly.
        QCOMPARE(file_bytes(dir.filePath(name)), expected);
    }

    void csvExportFailureShowsTheReason() {
        QTemporaryDir dir;
        // A folder with the CSV's name stops the file from being created, so the export must
        // report the failure.
        QVERIFY(QDir().mkpath(dir.filePath("Lift_effectiveness.csv"))); // the name taken by a folder
        QVERIFY(QDir::setCurrent(dir.path()));
        Form form;
        auto* w = form.open();
        BoxWatcher watcher;
        // export_csv is called directly, with no click and no tab change.
        w->lift_effectiveness_panel()->export_csv();
        QCOMPARE(watcher.boxes.size(), std::size_t(1));
        QCOMPARE(watcher.boxes[0].title, QString("Export error"));
        QCOMPARE(watcher.boxes[0].icon, QMessageBox::Critical);
        // The error text begins with the file name in quotes; the reason after it is left
        // unchecked.
        QVERIFY(watcher.boxes[0].text.startsWith("Cannot create 'Lift_effectiveness.csv': "));
    }

    // Each tab has one export, and it writes that tab's table and no other; the series' copy is on
    // the series' tab alone.
    void oneExportPerTab_data() {
        // Each row names a page, the file its export writes and the table header that must follow
        // the preamble.
        QTest::addColumn<int>("page");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("header"); // the table's first line after the wing's comment lines
        QTest::newRow("divergence speed") << 0 << "Divergence_analysis.csv" << "Terms,V_D [m/s],Change [m/s]";
        QTest::newRow("lift effectiveness") << 1 << "Lift_effectiveness.csv" << "V [m/s],η two terms [-],η converged [-]";
        QTest::newRow("sensitivities") << 2 << "Divergence_sensitivities.csv"
                                       << "Input,Elasticity two terms [-],Elasticity converged [-]";
        QTest::newRow("loads") << 3 << "Loads_V_300.0.csv" << "y [m],θ [°],L' flexible [N/m],L' rigid [N/m],w [m]";
        QTest::newRow("aileron") << 5 << "Aileron_effectiveness.csv" << "V [m/s],rolling_moment,lift,roll_rate,terms";
    }

    void oneExportPerTab() {
        QFETCH(int, page);
        QFETCH(QString, name);
        QFETCH(QString, header);
        QTemporaryDir dir;
        QVERIFY(QDir::setCurrent(dir.path()));
        Form form;
        auto* w = form.open();
        // Waiting until the window is exposed makes isVisible true only for the buttons on the
        // current page.
        QVERIFY(QTest::qWaitForWindowExposed(w));
        w->tabs()->setCurrentIndex(page);
        QList<QPushButton*> exports, copies;
        for (QPushButton* b : w->findChildren<QPushButton*>()) {
            // Buttons on hidden pages are skipped, so only the current page's are counted.
            if (!b->isVisible()) continue;
            if (b->text() == "Export CSV") exports << b;
            if (b->text() == "Copy table") copies << b;
        }
        QCOMPARE(exports.size(), 1);
        // "Copy table" is found only on the divergence speed page.
        QCOMPARE(copies.size(), page == 0 ? 1 : 0);
        // The one visible export belongs to the current page's widget.
        QVERIFY(w->tabs()->widget(page)->isAncestorOf(exports[0]));

        BoxWatcher watcher;
        QTest::mouseClick(exports[0], Qt::LeftButton);
        QCOMPARE(watcher.boxes.size(), std::size_t(1));
        QCOMPARE(watcher.boxes[0].text, "Data saved to " + name);
        // The directory then holds just that one file, so no other page's table was written.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{name});
        const QByteArray bytes = file_bytes(dir.filePath(name));
        const QByteArray preamble = QByteArray::fromStdString(wing_csv_preamble(form.texts));
        QVERIFY(bytes.startsWith(preamble));
        // The header must come right after the preamble; on failure the first 80 bytes after it
        // are printed.
        QVERIFY2(bytes.mid(preamble.size()).startsWith(header.toUtf8() + "\r\n"), bytes.mid(preamble.size(), 80).constData());
    }

    // An export's box belongs to the analysis window, so that answering it does not bring the main
    // window to the front.
    void exportBoxesBelongToTheAnalysisWindow_data() {
        QTest::addColumn<bool>("written");
        QTest::newRow("saved") << true;
        QTest::newRow("refused") << false;
    }

    void exportBoxesBelongToTheAnalysisWindow() {
        QFETCH(bool, written);
        QTemporaryDir dir;
        // For the refused case a folder occupies the file's name, so the export fails.
        if (!written) QVERIFY(QDir().mkpath(dir.filePath("Divergence_sensitivities.csv"))); // a folder in the way
        QVERIFY(QDir::setCurrent(dir.path()));
        Form form;
        auto* w = form.open();
        w->tabs()->setCurrentIndex(2);
        QPointer<QWidget> parent;
        QString title;
        // The click blocks while the box runs its own event loop; this timer fires inside that
        // loop every 5 ms to find the box.
        QTimer answer;
        answer.setInterval(5);
        connect(&answer, &QTimer::timeout, [&] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                parent = box->parentWidget();
                title = box->windowTitle();
                // Closing the box with Ok lets the click return and the comparisons run.
                box->done(QMessageBox::Ok);
            }
        });
        answer.start();
        QTest::mouseClick(w->sensitivity_panel()->export_button(), Qt::LeftButton);
        QCOMPARE(title, QString(written ? "Export" : "Export error"));
        // The box's parent must be the analysis window, in both the success and the error case.
        QCOMPARE(parent.data(), static_cast<QWidget*>(w));
    }

    // Every number a screen reader can hear; the speed field named by its label; plots and buttons
    // named.
    void accessibleNames() {
        Form form;
        auto* w = form.open();
        QVERIFY(QTest::qWaitForWindowExposed(w));
        // Page 0 is not checked here; every later page has its labels, plots and buttons checked.
        for (int page = 1; page < w->tabs()->count(); ++page) {
            w->tabs()->setCurrentIndex(page);
            QWidget* panel = w->tabs()->widget(page);
            for (QLabel* label : panel->findChildren<QLabel*>()) {
                // Hidden labels and labels with no accessible name of their own are skipped.
                if (!label->isVisibleTo(panel) || label->accessibleName().isEmpty()) continue;
                check_spoken(label, label->text());
            }
            for (QCustomPlot* plot : panel->findChildren<QCustomPlot*>()) QVERIFY(!plot->accessibleName().isEmpty());
            for (QPushButton* button : panel->findChildren<QPushButton*>())
                QVERIFY(!button->text().isEmpty() && !button->accessibleName().isEmpty());
        }
        QLineEdit* speed = w->loads_panel()->speed_field();
        // The speed field's name is the text of its label, colon included.
        QCOMPARE(QAccessible::queryAccessibleInterface(speed)->text(QAccessible::Name), QString("Speed V [m/s]:"));
        // A total's name adds its row, its column and the unit to the figure shown.
        QCOMPARE(QAccessible::queryAccessibleInterface(w->loads_panel()->total_label(LoadTotal::root_torque, 1))
                     ->text(QAccessible::Name),
                 "Root torque, converged: " + w->loads_panel()->total_label(LoadTotal::root_torque, 1)->text() + " N·m");
        QVERIFY(!w->tabs()->accessibleName().isEmpty());
    }

    // The toolbar's first view is the fitted view of the data shown, not of the data at opening.
    void homeFollowsTheData() {
        Form form;
        auto* w = form.open();
        w->tabs()->setCurrentIndex(1);
        LiftEffectivenessPanel* eta = w->lift_effectiveness_panel();
        eta->canvas()->xAxis->setRange(10, 20); // the user zooms in
        // The zoomed view is pushed onto the toolbar's history, as a zoom by the user would be.
        eta->toolbar()->push_current_view();
        form.set(Param::G, "60");
        w->refresh();
        // After the refresh with a stiffer wing the axis is fitted to the new curve, which reaches
        // beyond 400 m/s.
        const QCPRange fitted = eta->canvas()->xAxis->range();
        QVERIFY(fitted.upper > 400); // √2 × 323 m/s
        eta->canvas()->xAxis->setRange(10, 20);
        eta->toolbar()->push_current_view();
        // Home must return to the fitted view of the curve now shown, not to the view from when
        // the window opened.
        eta->toolbar()->home();
        QCOMPARE(eta->canvas()->xAxis->range().upper, fitted.upper);
        QCOMPARE(eta->canvas()->xAxis->range().lower, fitted.lower);
    }

private:
    QString work_dir_;
};

// QTEST_MAIN creates the application and runs the slots; the .moc include is needed because the
// Q_OBJECT class lives in this .cpp.
QTEST_MAIN(DivergenceAnalysisPanelsTest)
#include "divergence_analysis_panels_test.moc"
