// The design map window: opened from the main window's menu, it maps the form's wing and follows the
// form as it is typed; a click types the two inputs under the pointer into the form; the pointer's
// read-out, the wings without a speed, the line V_D = 1.15·V_max and the exports.

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPointer>
#include <QStatusBar>
#include <QtTest>
#include <cmath>
#include <qcustomplot.h>

#include "app/galerkin_app.h"
#include "core/design_map.hpp"
#include "core/text_format.hpp"
#include "core/wing_file.hpp"
#include "divergence/design_map_window.h"
#include "divergence/divergence_analysis_window.h"
#include "gui_support.h"
#include "solver/divergence.hpp"
#include "widgets/navigation_toolbar.h"

using namespace wing;
using wing::test::BoxWatcher;

namespace {

std::unique_ptr<GalerkinApp> shown_app() {
    auto app = std::make_unique<GalerkinApp>();
    app->show();
    if (!QTest::qWaitForWindowExposed(app.get())) qWarning("window not exposed");
    return app;
}

// Opens the map from the main window as a user does: Ctrl+M typed in a field of the form.
DesignMapWindow* open_map(GalerkinApp* app) {
    app->activateWindow();
    if (!QTest::qWaitForWindowActive(app)) qWarning("main window not active");
    app->entry("G")->setFocus();
    const auto before = app->findChildren<DesignMapWindow*>().size();
    QTest::keyClick(app->entry("G"), Qt::Key_M, Qt::ControlModifier);
    if (app->findChildren<DesignMapWindow*>().size() != before + 1) return nullptr;
    DesignMapWindow* w = app->findChildren<DesignMapWindow*>().last();
    if (!QTest::qWaitForWindowExposed(w)) qWarning("map not exposed");
    return w;
}

// Waits until the map asked for last is on screen.
bool settled(DesignMapWindow* w) {
    QElapsedTimer t;
    t.start();
    while (w->busy() && t.elapsed() < 30000) QTest::qWait(5);
    return !w->busy();
}

// A pixel of the plotting area at fractions (fx, fy) of its width and height from its lower left.
QPoint pixel_at(DesignMapWindow* w, double fx, double fy) {
    const QRect r = w->canvas()->axisRect()->rect();
    return QPoint(r.left() + int(fx * r.width()), r.bottom() - int(fy * r.height()));
}

MapRequest request_of(GalerkinApp* app, DesignMapWindow* w) {
    MapRequest r;
    r.wing = std::get<WingParams>(app->read_form());
    r.quantity = MapQuantity(w->quantity_box()->currentData().toInt());
    for (int side = 0; side < 2; ++side) {
        MapAxis& a = side == 0 ? r.x : r.y;
        a.param = Param(w->input_box(side)->currentData().toInt());
        a.from = std::get<double>(read_number(w->from_edit(side)->text().toStdString()));
        a.to = std::get<double>(read_number(w->to_edit(side)->text().toStdString()));
    }
    return r;
}

// The map on screen is that of the form and the ranges as they stand, point for point.
void check_map_of_form(GalerkinApp* app, DesignMapWindow* w) {
    QVERIFY(settled(w));
    const DesignMap* shown = w->map();
    QVERIFY(shown);
    QVERIFY(!w->showing_preview());
    const DesignMap expected = compute_design_map(request_of(app, w));
    QCOMPARE(shown->request.wing.values(), expected.request.wing.values());
    QCOMPARE(shown->status, expected.status);
    QCOMPARE(shown->x, expected.x);
    QCOMPARE(shown->y, expected.y);
    for (std::size_t k = 0; k < expected.V_D.size(); k += 97) {
        // The converged series of a taper kept from an earlier map: a few units in the last place.
        if (std::isnan(expected.V_D[k])) QVERIFY(std::isnan(shown->V_D[k]));
        else QVERIFY2(std::abs(shown->V_D[k] - expected.V_D[k]) <= 1e-12 * expected.V_D[k], qPrintable(QString::number(k)));
    }
    // The colours are those values, cell for cell; a wing without a speed has no value (grey).
    QCPColorMapData* data = w->colour_map()->data();
    QCOMPARE(data->keySize(), int(shown->x.size()));
    QCOMPARE(data->valueSize(), int(shown->y.size()));
    for (int j = 0; j < data->valueSize(); j += 13)
        for (int i = 0; i < data->keySize(); i += 17) {
            const double v = shown->value(shown->index(std::size_t(i), std::size_t(j)));
            if (std::isnan(v)) QVERIFY(std::isnan(data->cell(i, j)));
            else QCOMPARE(data->cell(i, j), v);
        }
}

} // namespace

class DesignMapWindowTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { work_dir_ = QDir::currentPath(); }
    void init() { QDir::setCurrent(work_dir_); }

    // Analysis → Design map… with Ctrl+M opens one more map, owned by the main window, with the
    // inputs that move V_D in both lists and ranges around the form's values.
    void ctrlMOpensTheMapFromTheAnalysisMenu() {
        auto app = shown_app();
        auto* action = app->findChild<QAction*>("design_map");
        QVERIFY(action);
        QCOMPARE(action->text(), QString("Design map…"));
        QCOMPARE(action->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_M));
        QMenu* analysis = nullptr;
        for (QAction* menu : app->menuBar()->actions())
            if (menu->text().remove('&') == "Analysis") analysis = menu->menu();
        QVERIFY(analysis && analysis->actions().contains(action));

        DesignMapWindow* w = open_map(app.get());
        QVERIFY(w);
        QVERIFY(open_map(app.get())); // each press one more window
        QCOMPARE(app->findChildren<DesignMapWindow*>().size(), 2);
        QCOMPARE(w->parentWidget(), app.get());
        QVERIFY(w->isWindow());
        QCOMPARE(w->windowTitle(), QString("Design map"));
        QCOMPARE(app->entry("G")->text(), QString("30.0")); // the key did not edit the field

        for (int side = 0; side < 2; ++side) {
            QComboBox* box = w->input_box(side);
            QCOMPARE(box->count(), int(kMapInputs.size()));
            for (int n = 0; n < box->count(); ++n) {
                QCOMPARE(Param(box->itemData(n).toInt()), kMapInputs[std::size_t(n)]);
                QCOMPARE(box->itemText(n), QString::fromUtf8(param_row(kMapInputs[std::size_t(n)]).label.data()));
            }
            const Param p = Param(box->currentData().toInt());
            const MapAxis a = default_axis(p, initial_params());
            QCOMPARE(w->from_edit(side)->text(), QString::fromStdString(range_end_text(a.from)));
            QCOMPARE(w->to_edit(side)->text(), QString::fromStdString(range_end_text(a.to)));
        }
        QCOMPARE(w->quantity_box()->count(), int(kMapQuantities.size()));
        check_map_of_form(app.get(), w);
        QCOMPARE(w->colour_scale()->axis()->label(), QString("V_D [m/s]"));
        QVERIFY(w->export_action()->isEnabled());
        // The wing of the form is marked where it is.
        QCOMPARE(w->marker()->dataCount(), 1);
        QCOMPARE(w->marker()->data()->at(0)->key, 0.06);
        QCOMPARE(w->marker()->data()->at(0)->value, 0.25);
        // Every widget has a name for assistive tools.
        for (QWidget* child : w->findChildren<QWidget*>()) {
            if (!child->isVisibleTo(w) || qobject_cast<QLabel*>(child) || child->inherits("QToolButton") ||
                qobject_cast<QStatusBar*>(child) || child->parentWidget() != w)
                continue;
            QVERIFY2(!child->accessibleName().isEmpty() || !child->windowTitle().isEmpty(),
                     child->metaObject()->className());
        }
    }

    // The line where V_D = 1.15 × V_max is the core's, drawn and labelled; without a design speed it goes.
    void lineOfTheDesignSpeed() {
        auto app = shown_app();
        DesignMapWindow* w = open_map(app.get());
        QVERIFY(w);
        QVERIFY(settled(w));
        const auto lines = speed_limit_lines(*w->map());
        QVERIFY(!lines.empty());
        const auto curves = w->limit_curves();
        QCOMPARE(curves.size(), lines.size());
        QCOMPARE(curves[0]->dataCount(), int(lines[0].size()));
        QCOMPARE(curves[0]->data()->at(0)->key, lines[0][0].x);
        QCOMPARE(curves[0]->data()->at(0)->value, lines[0][0].y);
        QVERIFY(w->limit_label()->visible());
        QCOMPARE(w->limit_label()->text(), QString("V_D = 1.15 × V_max = 345.0 m/s"));
        app->entry("V")->setText("0");
        QVERIFY(settled(w));
        QVERIFY(w->limit_curves().empty());
        QVERIFY(!w->limit_label()->visible());
    }

    // The pointer's two values and the speed of that wing in the status bar, or why it has none; an
    // unreadable form gives its reason; nothing once the pointer has left.
    void readout_data() {
        QTest::addColumn<QString>("e_to");  // the vertical range (e) from -0.2 to this
        QTest::addColumn<double>("fy");      // where the pointer stands, as a fraction of the height
        QTest::addColumn<QString>("start"); // what the read-out says after the two values
        QTest::newRow("diverges") << "0.4" << 0.8 << "V_D = ";
        QTest::newRow("restoring moment") << "0.4" << 0.1 << "no divergence: ag·e < 0";
    }
    void readout() {
        QFETCH(QString, e_to);
        QFETCH(double, fy);
        QFETCH(QString, start);
        auto app = shown_app();
        DesignMapWindow* w = open_map(app.get());
        QVERIFY(w);
        w->from_edit(1)->setText("-0.2");
        w->to_edit(1)->setText(e_to);
        w->refresh();
        QVERIFY(settled(w));
        const QPoint at = pixel_at(w, 0.5, fy);
        // Moved through the window, as the window system delivers it.
        QTest::mouseMove(w->windowHandle(), w->canvas()->mapTo(w, at));
        QTRY_VERIFY(!w->readout_label()->text().isEmpty());
        const auto values = w->values_at(at);
        QVERIFY(values);
        const std::string expected = map_readout(request_of(app.get(), w), values->first, values->second);
        QCOMPARE(w->readout_label()->text(), QString::fromStdString(expected));
        QCOMPARE(w->readout_label()->accessibleName(), w->readout_label()->text());
        QVERIFY2(w->readout_label()->text().startsWith(QString::fromStdString(input_value_text(Param::l1, values->first))),
                 qPrintable(w->readout_label()->text()));
        QVERIFY2(w->readout_label()->text().contains(start), qPrintable(w->readout_label()->text()));
        // Wings below e = 0 are grey, and the legend says what grey is.
        QVERIFY(w->map()->without_speed() > 0);
        QVERIFY(w->summary_label()->text().contains("without a divergence speed (grey)"));
        QVERIFY(w->colour_map()->gradient().nanHandling() == QCPColorGradient::nhNanColor);
        bool grey_in_legend = false;
        for (int n = 0; n < w->canvas()->legend->itemCount(); ++n)
            if (auto* item = qobject_cast<QCPPlottableLegendItem*>(w->canvas()->legend->item(n)))
                grey_in_legend |= item->plottable()->name() == "No divergence speed";
        QVERIFY(grey_in_legend);

        w->point_at(std::nullopt); // the pointer leaves the canvas
        QCOMPARE(w->readout_label()->text(), QString());
        app->entry("e")->setText("0,3");
        w->point_at(at);
        QVERIFY2(w->readout_label()->text().startsWith("The form does not read: e: "), qPrintable(w->readout_label()->text()));
    }

    // A click types the values under the pointer into the form's two entries, as short as the pixel
    // allows; every window that follows the form follows, this one too. Panning, a press is the
    // toolbar's.
    void clickSetsTheFormsTwoInputs() {
        auto app = shown_app();
        DesignMapWindow* w = open_map(app.get());
        QVERIFY(w);
        QVERIFY(settled(w));
        app->open_divergence_analysis();
        auto* analysis = app->findChild<DivergenceAnalysisWindow*>();
        QVERIFY(analysis);
        const QPoint at = pixel_at(w, 0.8, 0.3);
        const auto values = w->values_at(at);
        QVERIFY(values);
        QTest::mouseClick(w->canvas(), Qt::LeftButton, {}, at);
        const QString l1 = QString::fromStdString(input_text(values->first));
        const QString e = QString::fromStdString(input_text(values->second));
        QCOMPARE(app->entry("l1")->text(), l1);
        QCOMPARE(app->entry("e")->text(), e);
        QVERIFY2(l1.size() <= 8 && e.size() <= 8, qPrintable(l1 + " " + e)); // snapped to the pixel, not 17 digits
        QCOMPARE(app->entry("G")->text(), QString("30.0")); // the others as they were
        // The analysis window shows the wing clicked.
        const auto clicked = std::get<WingParams>(app->read_form()).solver_inputs(0);
        const double V_D = std::get<TwoTermDivergence>(two_term_divergence(clicked)).V_D;
        QVERIFY2(analysis->findChild<QLabel*>("two_term_v")->text().contains(QString::fromStdString(fixed_text(V_D, 0, 3))),
                 qPrintable(analysis->findChild<QLabel*>("two_term_v")->text()));
        // The map keeps its ranges and marks the wing where it was clicked.
        check_map_of_form(app.get(), w);
        QCOMPARE(w->marker()->data()->at(0)->key, values->first);
        QCOMPARE(w->marker()->data()->at(0)->value, values->second);
        QCOMPARE(w->map()->request.x.from, 0.03);

        w->toolbar()->set_mode(NavigationToolbar::Mode::pan);
        QTest::mouseClick(w->canvas(), Qt::LeftButton, {}, pixel_at(w, 0.2, 0.2));
        QCOMPARE(app->entry("l1")->text(), l1);
        w->toolbar()->set_mode(NavigationToolbar::Mode::none);
        // Outside the plotting area a click types nothing.
        QTest::mouseClick(w->canvas(), Qt::LeftButton, {}, QPoint(2, 2));
        QCOMPARE(app->entry("e")->text(), e);
    }

    // The map follows the form as it is typed; a text that does not read, or a range that does not,
    // leaves no map but its reason, and nothing to export, until it reads again.
    void followsTheFormAsTyped() {
        auto app = shown_app();
        DesignMapWindow* w = open_map(app.get());
        QVERIFY(w);
        QVERIFY(settled(w));
        QLineEdit* g = app->entry("G");
        g->selectAll();
        QTest::keyClicks(g, "45");
        check_map_of_form(app.get(), w);
        QCOMPARE(w->map()->request.wing[Param::G], 45.0);
        QTest::keyClicks(g, "e"); // "45e": half an exponent
        QVERIFY(!w->busy());
        QVERIFY(!w->map());
        QVERIFY(!w->colour_map()->visible());
        QVERIFY(!w->marker()->visible());
        QVERIFY(!w->export_action()->isEnabled());
        QCOMPARE(w->summary_label()->text(), QString("No map"));
        auto* title = qobject_cast<QCPTextElement*>(w->canvas()->plotLayout()->element(0, 0));
        QVERIFY2(title->text().startsWith("No map: The form does not read: G: "), qPrintable(title->text()));
        QTest::keyClicks(g, "-1"); // 45e-1
        check_map_of_form(app.get(), w);
        QCOMPARE(w->map()->request.wing[Param::G], 4.5);
        QVERIFY(w->colour_map()->visible() && w->marker()->visible());

        // The ranges follow as they are typed too.
        w->to_edit(0)->selectAll();
        QTest::keyClicks(w->to_edit(0), "0.2");
        check_map_of_form(app.get(), w);
        QCOMPARE(w->map()->x.back(), 0.2);
        QTest::keyClicks(w->to_edit(0), "x");
        QVERIFY(!w->map());
        QVERIFY2(title->text().startsWith("No map: The range of l1 does not read"), qPrintable(title->text()));
        w->to_edit(0)->setText(w->from_edit(0)->text());
        w->refresh();
        QVERIFY2(title->text().contains("has no extent"), qPrintable(title->text()));
        w->centre_button()->click();
        check_map_of_form(app.get(), w);
        QCOMPARE(w->to_edit(0)->text(), QString("0.09"));

        // Another quantity, another input: the lists follow.
        w->quantity_box()->setCurrentIndex(w->quantity_box()->findData(int(MapQuantity::margin)));
        check_map_of_form(app.get(), w);
        QCOMPARE(w->colour_scale()->axis()->label(), QString("Margin [%]"));
        QCOMPARE(w->map()->value(0), (w->map()->V_D[0] - 345.0) / 345.0 * 100.0);
        QComboBox* x = w->input_box(0);
        x->setCurrentIndex(x->findData(int(Param::t)));
        check_map_of_form(app.get(), w);
        QCOMPARE(w->map()->request.x.param, Param::t);
        QCOMPARE(w->from_edit(0)->text(), QString("0.0005"));
        QCOMPARE(w->canvas()->xAxis->label(), QString("t [m]"));
        // Choosing the other side's input swaps the two sides.
        x->setCurrentIndex(x->findData(int(Param::e)));
        QCOMPARE(Param(w->input_box(1)->currentData().toInt()), Param::t);
        QCOMPARE(w->from_edit(1)->text(), QString("0.0005"));
        QCOMPARE(w->from_edit(0)->text(), QString("0.125"));
        check_map_of_form(app.get(), w);
    }

    // The grid as CSV through the toolbar, with the wing's texts at its head; the figure as PNG and PDF.
    void exports() {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QDir::setCurrent(dir.path());
        auto app = shown_app();
        DesignMapWindow* w = open_map(app.get());
        QVERIFY(w);
        QVERIFY(settled(w));
        QVERIFY(w->toolbar()->actions().contains(w->export_action()));
        {
            BoxWatcher boxes;
            w->export_action()->trigger();
            QTRY_COMPARE(boxes.boxes.size(), std::size_t(1));
            QCOMPARE(boxes.boxes[0].title, QString("Export"));
            QCOMPARE(boxes.boxes[0].text, QString("Data saved to Design_map.csv"));
        }
        QFile csv("Design_map.csv");
        QVERIFY(csv.open(QIODevice::ReadOnly));
        const QByteArray content = csv.readAll();
        QCOMPARE(content.toStdString(), design_map_csv(*w->map(), app->form_texts()));
        QVERIFY(content.startsWith(QByteArray::fromStdString(wing_csv_preamble(app->form_texts()))));
        const auto preamble_lines = QByteArray::fromStdString(wing_csv_preamble(app->form_texts())).count("\r\n");
        QCOMPARE(content.count("\r\n"), preamble_lines + 1 + qsizetype(kMapPoints * kMapPoints));

        for (const char* name : {"map.png", "map.pdf"}) {
            QVERIFY(w->toolbar()->save_figure_to(name));
            QFile f(name);
            QVERIFY(f.open(QIODevice::ReadOnly));
            QVERIFY(f.read(4) == (QString(name).endsWith("png") ? QByteArray("\x89PNG") : QByteArray("%PDF")));
        }
        // Without a map there is nothing to write.
        app->entry("k")->setText("");
        QVERIFY(!w->export_action()->isEnabled());
        BoxWatcher none;
        w->export_csv();
        QTest::qWait(20);
        QVERIFY(none.boxes.empty());
    }

    // A map that takes long comes first as a preview, and a window closed while it is being made goes
    // without waiting for it and without a word from the worker afterwards.
    void slowMapPreviewsAndClosingDoesNotWait() {
        auto app = shown_app();
        DesignMapWindow* w = open_map(app.get());
        QVERIFY(w);
        QComboBox* y = w->input_box(1);
        y->setCurrentIndex(y->findData(int(Param::l0)));
        QVERIFY(settled(w)); // l1 against l0: a series at every point
        app->entry("b2")->setText("5.5"); // every taper new
        QTRY_VERIFY_WITH_TIMEOUT(w->map() && (w->showing_preview() || !w->busy()), 30000);
        if (w->showing_preview()) {
            QCOMPARE(w->map()->x.size(), MapWorker::kPreviewPoints);
            QVERIFY(w->summary_label()->text().startsWith("Preview of 40 × 40 wings"));
            QVERIFY(!w->export_action()->isEnabled());
        }
        app->entry("b2")->setText("6.0");
        QPointer<DesignMapWindow> gone = w;
        QElapsedTimer t;
        t.start();
        w->close();
        QTRY_VERIFY(!gone);
        QVERIFY(t.elapsed() < 500);
        QTest::qWait(1500); // the worker finishes its block and stops, telling no one
    }

private:
    QString work_dir_;
};

QTEST_MAIN(DesignMapWindowTest)
#include "design_map_window_test.moc"
