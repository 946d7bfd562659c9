// The cautions the windows show beside a result that is easy to misread: the divergence analysis
// window's caution beside the sweep's report, and the main window's status bar after a Calculate
// whose series passes the divergence speed or whose numbers lie far outside any real wing.

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QStatusBar>
#include <QtTest>
#include <memory>

#include "app/galerkin_app.h"
#include "core/wing_params.hpp"
#include "divergence/divergence_analysis_window.h"
#include "gui_support.h"

using namespace wing;
using wing::test::BoxWatcher;
using wing::test::StreamCapture;

namespace {

// Sets "key=text,key=text" on top of the form's initial texts.
FormTexts texts_with(const QString& changes) {
    FormTexts texts = initial_texts();
    for (const QString& change : changes.split(',', Qt::SkipEmptyParts)) {
        const QStringList kv = change.split('=');
        texts[std::size_t(*find_param(kv[0].toStdString()))] = kv[1].toStdString();
    }
    return texts;
}

QPushButton* button(QWidget* w, const QString& text) {
    for (auto* b : w->findChildren<QPushButton*>())
        if (b->text() == text) return b;
    return nullptr;
}

} // namespace

class CautionMessagesTest : public QObject {
    Q_OBJECT
private slots:
    // The report itself stays; the caution beside it says why it is no divergence speed, and goes
    // when the form describes a wing whose report is its divergence.
    void analysisWindowCautionsBesideTheSweepReport_data() {
        QTest::addColumn<QString>("form");
        QTest::addColumn<QString>("report");  // the sweep line, as the window has always shown it
        QTest::addColumn<QString>("caution"); // a pattern for the whole caution; empty: none shown
        QTest::newRow("diverges") << "" << "The sweep reports at 324 m/s" << "";
        QTest::newRow("nose up just") << "alpha_deg=1.93" << "The sweep reports at 324 m/s" << "";
        QTest::newRow("nose down")
            << "alpha_deg=1.92" << "The sweep reports at 1 m/s"
            << "Caution: the tip twist is negative from the first step: the load twists the wing nose-down; this is "
               "not divergence; divergence analysis: V_D = 322\\.94 m/s converged \\(6 terms\\), 323\\.19 m/s in the "
               "two-term model";
        QTest::newRow("cannot diverge") << "e=-0.1" << "The sweep reports at 1 m/s"
                                        << "Caution: the tip twist is negative .*no divergence \\(ag·e < 0: .*\\)";
        QTest::newRow("cannot diverge nose up") << "e=-0.1,Cmac=0.1" << "The sweep finds no sign change up to 1000000 m/s"
                                                << "Caution: the wing cannot diverge: .*";
        QTest::newRow("no load") << "Cmac=0,alpha_deg=0" << "The sweep finds no sign change up to 1000000 m/s"
                                 << "Caution: no load twists the wing .*V_D = 322\\.94 m/s.*";
    }
    void analysisWindowCautionsBesideTheSweepReport() {
        QFETCH(QString, form);
        QFETCH(QString, report);
        QFETCH(QString, caution);
        QWidget owner;
        FormTexts texts = texts_with(form);
        auto* w = new DivergenceAnalysisWindow(&owner, [&texts] { return texts; });
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w));
        QCOMPARE(w->findChild<QLabel*>("sweep_reports")->text(), report);
        auto* label = w->findChild<QLabel*>("sweep_caution");
        QVERIFY(label);
        QCOMPARE(label->isVisibleTo(w), !caution.isEmpty());
        if (caution.isEmpty()) return;
        QVERIFY2(QRegularExpression(QRegularExpression::anchoredPattern(caution)).match(label->text()).hasMatch(),
                 qPrintable(label->text()));
        // A screen reader reads the same words.
        QCOMPARE(label->accessibleName(), label->text());
        // Back to the default wing: the caution goes.
        texts = initial_texts();
        w->refresh();
        QVERIFY(!label->isVisibleTo(w));
    }

    // After a Calculate the status bar names the speeds of the series at or above the converged
    // divergence speed and the numbers far outside real wings; the plots keep their titles.
    void statusBarNamesSpeedsPastDivergence_data() {
        QTest::addColumn<QString>("form");
        QTest::addColumn<QString>("status"); // a pattern for the whole text
        QTest::newRow("below") << "graphs=4" << R"(Solved 4 speeds in \d+ ms)";
        QTest::newRow("one past")
            << "graphs=4,V=400"
            << R"(Solved 4 speeds in \d+ ms — warning: V = 400\.0 m/s is at or above the divergence speed V_D = 322\.94 m/s \(converged, 6 terms; 323\.19 m/s in the two-term model\), where the wing has no stable equilibrium)";
        QTest::newRow("several past") << "graphs=4,V=800" << R"(Solved 4 speeds in \d+ ms — warning: V = 400\.0, 600\.0, 800\.0 m/s are at or above .+)";
        QTest::newRow("G in pascals")
            << "graphs=2,G=30e9"
            << R"(Solved 2 speeds in \d+ ms — warning: G = 30000000000 GPa is far outside real wings \(0\.01 … 1000 GPa\); G is entered in GPa: 30 GPa is written 30)";
        QTest::newRow("past and far outside")
            << "graphs=1,V=400,e=1.5"
            << R"(Solved 1 speed in \d+ ms — warning: V = 400\.0 m/s is at or above .+ — warning: e = 1\.5 - is far outside real wings \(-1 … 1 -\))";
    }
    void statusBarNamesSpeedsPastDivergence() {
        QFETCH(QString, form);
        QFETCH(QString, status);
        GalerkinApp app;
        app.show();
        QVERIFY(QTest::qWaitForWindowExposed(&app));
        BoxWatcher watcher;
        StreamCapture err(std::cerr);
        const FormTexts texts = texts_with(form);
        for (std::size_t i = 0; i < kFormParamCount; ++i)
            app.entry(kWingParams[i].key)->setText(QString::fromStdString(texts[i]));
        QTest::mouseClick(button(&app, "Calculate"), Qt::LeftButton);
        const QString shown = app.statusBar()->findChild<QLabel*>("status")->text();
        QVERIFY2(QRegularExpression(QRegularExpression::anchoredPattern(status)).match(shown).hasMatch(), qPrintable(shown));
    }
};

QTEST_MAIN(CautionMessagesTest)
#include "caution_messages_test.moc"
