// The analysis window's "Aerodynamics" control and the Loads tab's rigid lift: the control shows the
// form's `aero` key and writes it back into the form (so that a Save keeps it), the whole window then
// shows the lifting line's analysis; the Loads tab draws the report's rigid lift, strip theory against
// the lifting line, and exports it; with strip theory that plot is hidden.
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFont>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QtTest>
#include <qcustomplot.h>

#include "app/wing_form.h"
#include "core/divergence_report.hpp"
#include "core/lifting_line_report.hpp"
#include "core/wing_file.hpp"
#include "divergence/analysis_form.h"
#include "divergence/divergence_analysis_window.h"
#include "divergence/loads_panel.h"
#include "gui_support.h"
#include "widgets/navigation_toolbar.h"

using namespace wing;
using wing::test::BoxWatcher;
using wing::test::Form;
using wing::test::index_of;

namespace {

// The main window's part: the form's texts, and a sink that writes a key into them and refreshes the
// window, as the form's changed() does.
struct FormWithControl : Form {
    int writes = 0;
    DivergenceAnalysisWindow* open_with_control() {
        window = new DivergenceAnalysisWindow(owner.get(), [this] { return texts; }, [this](Param p, const std::string& text) {
            if (texts[index_of(p)] == text) return; // the form hears only of a change
            ++writes;
            set(p, text);
            window->refresh();
        });
        window->show();
        return window;
    }
    DivergenceAnalysisWindow* window = nullptr;
};

void choose(QComboBox* box, int index) {
    box->setCurrentIndex(index);
    emit box->activated(index); // what a user's choice sends
}

std::vector<std::pair<double, double>> points(const QCPGraph* graph) {
    std::vector<std::pair<double, double>> out;
    for (auto it = graph->data()->constBegin(); it != graph->data()->constEnd(); ++it) out.emplace_back(it->key, it->value);
    return out;
}

} // namespace

class LiftingLineWindowTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { work_dir_ = QDir::currentPath(); }
    void init() { QDir::setCurrent(work_dir_); }

    // The control shows the form's key: each word its entry, a refused word neither (the status says why).
    void controlShowsTheFormsKey_data() {
        QTest::addColumn<QString>("aero");
        QTest::addColumn<int>("index");
        QTest::newRow("strip") << "strip" << 0;
        QTest::newRow("lifting line") << "lifting_line" << 1;
        QTest::newRow("refused word") << "panels" << -1;
    }
    void controlShowsTheFormsKey() {
        QFETCH(QString, aero);
        QFETCH(int, index);
        FormWithControl form;
        form.set(Param::aero, aero.toStdString());
        auto* w = form.open_with_control();
        QComboBox* box = w->aerodynamics();
        QCOMPARE(box->accessibleName(), QString("Aerodynamics"));
        QCOMPARE(box->count(), 2);
        QCOMPARE(box->itemText(0), QString("Strip theory"));
        QCOMPARE(box->itemText(1), QString("Lifting line"));
        QCOMPARE(box->currentIndex(), index);
        QVERIFY(box->isEnabled());
        if (index < 0) QVERIFY(w->status_label()->text().contains("aero"));
        QCOMPARE(form.writes, 0); // showing the key writes nothing
    }

    // A choice writes the key into the form, and the window shows that analysis; back again restores strip theory.
    void choiceWritesTheKeyAndTheWindowFollows() {
        FormWithControl form;
        auto* w = form.open_with_control();
        const DivergenceReport strip = std::get<DivergenceReport>(analysis_window_report(form.texts));
        QVERIFY(!w->loads_panel()->rigid_lift_box()->isVisibleTo(w));

        choose(w->aerodynamics(), 1);
        QCOMPARE(form.writes, 1);
        QCOMPARE(form.texts[index_of(Param::aero)], std::string("lifting_line"));
        const DivergenceReport ll = std::get<DivergenceReport>(analysis_window_report(form.texts));
        QVERIFY(ll.lifting_line && ll.analysis.converged);
        QVERIFY(ll.analysis.converged->V_D > strip.analysis.converged->V_D);
        w->tabs()->setCurrentWidget(w->loads_panel());
        QVERIFY(w->loads_panel()->rigid_lift_box()->isVisible());
        // The loads are the lifting line's: the rigid lift falls to zero at the tip.
        QVERIFY(w->loads_panel()->converged());
        QCOMPARE(w->loads_panel()->converged()->lift_rigid.back(), 0.0);

        choose(w->aerodynamics(), 0);
        QCOMPARE(form.texts[index_of(Param::aero)], std::string("strip"));
        QVERIFY(!w->loads_panel()->rigid_lift_box()->isVisible());
        QVERIFY(w->loads_panel()->converged()->lift_rigid.back() > 0.0);
        choose(w->aerodynamics(), 0); // the same choice again: no write
        QCOMPARE(form.writes, 2);
    }

    // Without a form to write to (a window opened on texts alone) the control is shown but disabled.
    void withoutASinkTheControlIsDisabled() {
        Form form;
        form.set(Param::aero, "lifting_line");
        auto* w = form.open();
        QVERIFY(!w->aerodynamics()->isEnabled());
        QCOMPARE(w->aerodynamics()->currentIndex(), 1);
    }

    // The main window's form keeps the key beside its entries: texts() carries it, a Save writes it,
    // and a change is heard as an edit.
    void formKeepsTheKeyForSave() {
        WingForm form(QFont(), nullptr);
        QSignalSpy changed(&form, &WingForm::changed);
        QVERIFY(wing_file_text(form.texts()).find("aero") == std::string::npos);
        form.set_model_text(Param::aero, "lifting_line");
        QCOMPARE(changed.count(), 1);
        QCOMPARE(form.texts()[index_of(Param::aero)], std::string("lifting_line"));
        QVERIFY(wing_file_text(form.texts()).find("lifting_line") != std::string::npos);
        QCOMPARE(read_params(form.texts()).index(), std::size_t(0)); // and it reads as the table says
        form.set_model_text(Param::aero, "lifting_line");
        QCOMPARE(changed.count(), 1);
    }

    // The Loads tab draws the report's rigid lift, strip theory against the lifting line, and exports it.
    void rigidLiftIsTheReportsAndExports() {
        QTemporaryDir dir;
        QVERIFY(QDir::setCurrent(dir.path()));
        Form form;
        form.set(Param::aero, "lifting_line");
        auto* w = form.open();
        w->tabs()->setCurrentWidget(w->loads_panel());
        LoadsPanel* panel = w->loads_panel();
        const DivergenceReport r = std::get<DivergenceReport>(analysis_window_report(form.texts));
        const LiftingLineReport& l = *r.lifting_line;
        QCustomPlot* plot = panel->rigid_lift_canvas();
        QCOMPARE(plot->graphCount(), 2);
        std::vector<std::pair<double, double>> strip, lifting;
        for (std::size_t k = 0; k < l.y.size(); ++k) {
            strip.emplace_back(l.y[k], l.strip_lift[k]);
            lifting.emplace_back(l.y[k], l.lifting_lift[k]);
        }
        QCOMPARE(points(plot->graph(0)), strip);
        QCOMPARE(points(plot->graph(1)), lifting);
        QCOMPARE(plot->graph(0)->name(), QString("Strip theory"));
        QCOMPARE(plot->graph(1)->name(), QString("Lifting line"));
        QVERIFY(!plot->accessibleName().isEmpty());
        QVERIFY(plot->legend->visible()); // which curve is which theory
        QVERIFY(panel->rigid_lift_toolbar() != nullptr);
        QVERIFY(plot->yAxis->range().lower <= 0.0); // from zero up

        QVERIFY(panel->rigid_lift_export_button()->isEnabled());
        BoxWatcher watcher;
        QTest::mouseClick(panel->rigid_lift_export_button(), Qt::LeftButton);
        QCOMPARE(watcher.boxes.size(), std::size_t(1));
        QCOMPARE(watcher.boxes[0].text, QString("Data saved to ") + kRigidLiftCsvName);
        QFile file(QDir(dir.path()).filePath(kRigidLiftCsvName));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        QCOMPARE(bytes, QByteArray::fromStdString(rigid_lift_csv(l, form.texts)));
        QVERIFY(bytes.startsWith(QByteArray::fromStdString(wing_csv_preamble(form.texts))));
        QVERIFY(bytes.contains("y [m],strip theory [m/rad],lifting line [m/rad]\r\n"));
    }

private:
    QString work_dir_;
};

QTEST_MAIN(LiftingLineWindowTest)
#include "lifting_line_window_test.moc"
