// File → Export report… in the main window: the report of the form as it stands, named after its wing
// file; refusals in their boxes; and the pages of the PDF, A4 and numbered.
#include <QAction>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QProcess>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTimer>
#include <QtTest>
#include <filesystem>
#include <memory>

#include "app/galerkin_app.h"
#include "app/report_export.h"
#include "app/wing_application.h"
#include "app/wing_document.h"
#include "core/text_format.hpp"
#include "core/wing_file.hpp"
#include "gui_support.h"

using namespace wing;
namespace fs = std::filesystem;

namespace {

QString run(const QString& tool, const QStringList& args) {
    const QString program = QStandardPaths::findExecutable(tool);
    if (program.isEmpty()) qFatal("%s (poppler-utils) is missing: scripts/install-deps.sh installs it", qPrintable(tool));
    QProcess process;
    process.start(program, args);
    process.waitForFinished(60000);
    return QString::fromUtf8(process.readAllStandardOutput());
}

// Runs of blanks and line ends as one blank, as a reader's search sees the page.
QString collapsed(const QString& text) { return text.simplified(); }

// Answers the save dialog with `path` and acknowledges every box, remembering its title and text.
class Answers {
public:
    explicit Answers(QString path) : path_(std::move(path)) {
        timer_.setInterval(5);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            QWidget* modal = QApplication::activeModalWidget();
            if (auto* dialog = qobject_cast<QFileDialog*>(modal)) {
                ++dialogs;
                dialog->selectFile(path_);
                static_cast<QDialog*>(dialog)->accept();
            } else if (auto* box = qobject_cast<QMessageBox*>(modal); box && box->isVisible()) {
                boxes.push_back({box->windowTitle(), box->text()});
                box->done(QMessageBox::Ok);
            }
        });
        timer_.start();
    }
    struct Box {
        QString title, text;
    };
    std::vector<Box> boxes;
    int dialogs = 0;

private:
    QString path_;
    QTimer timer_;
};

QAction* export_action(GalerkinApp* app) {
    for (QAction* menu : app->menuBar()->actions())
        if (menu->text() == "&File")
            for (QAction* action : menu->menu()->actions())
                if (action->objectName() == "export_report") return action;
    return nullptr;
}

} // namespace

class ReportExportTest : public QObject {
    Q_OBJECT
    fs::path dir_;

private slots:
    void init() {
        dir_ = fs::temp_directory_path() / ("report_export_" + std::to_string(QCoreApplication::applicationPid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void cleanup() { fs::remove_all(dir_); }

    // The report is of the form as it stands, named after the wing file it came from.
    void exportsTheFormFromTheFileMenu_data() {
        QTest::addColumn<bool>("opened");
        QTest::addColumn<bool>("edited");
        QTest::addColumn<QString>("title");
        QTest::newRow("saved wing") << true << false << "Divergence analysis of w.wing";
        QTest::newRow("edited since") << true << true << "Divergence analysis of w.wing (as edited in the form)";
        QTest::newRow("no file") << false << true << "Divergence analysis of the wing of the main window's form";
    }
    void exportsTheFormFromTheFileMenu() {
        QFETCH(bool, opened);
        QFETCH(bool, edited);
        QFETCH(QString, title);
        auto app = std::make_unique<GalerkinApp>();
        app->show();
        const fs::path wing_file = dir_ / "w.wing";
        write_wing_file(wing_file.string(), initial_texts());
        if (opened) QVERIFY(app->open_wing(QString::fromStdString(wing_file.string())));
        if (edited) app->entry("b2")->setText("6");

        QAction* action = export_action(app.get());
        QVERIFY(action);
        QCOMPARE(action->text(), QString("Export report…"));
        // Typed without a suffix: the report takes ".pdf".
        Answers answers(QString::fromStdString((dir_ / "typed").string()));
        action->trigger();
        QCOMPARE(answers.dialogs, 1);
        QVERIFY2(answers.boxes.empty(), answers.boxes.empty() ? "" : qPrintable(answers.boxes[0].text));
        const QString pdf = QString::fromStdString((dir_ / "typed.pdf").string());
        QVERIFY(QFile::exists(pdf));
        QCOMPARE(app->statusBar()->findChild<QLabel*>("status")->text(), QString("Report written to typed.pdf"));
        const QString text = collapsed(run("pdftotext", {"-layout", "-enc", "UTF-8", pdf, "-"}));
        QVERIFY2(text.contains(title), qPrintable(text.left(400)));
        QVERIFY2(text.contains(edited ? "b2 = 6 # b2 [m]" : "b2 = 5.0 # b2 [m]"), qPrintable(text.left(1500)));
        QVERIFY2(run("pdfinfo", {pdf}).contains(title), "the document's title");
    }

    // A form that gives no wing is refused in an "Input error" box and nothing is written.
    void refusesAFormWithoutAWing_data() {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("says");
        QTest::newRow("not a number") << "t" << "0.001x" << "Field 't [m]' is not a number: '0.001x'";
        QTest::newRow("solver refuses") << "t" << "0" << "The solver cannot take this wing: ";
    }
    void refusesAFormWithoutAWing() {
        QFETCH(QString, key);
        QFETCH(QString, text);
        QFETCH(QString, says);
        GalerkinApp app;
        app.show();
        app.entry(key.toStdString())->setText(text);
        Answers answers(QString::fromStdString((dir_ / "refused.pdf").string()));
        export_action(&app)->trigger();
        QCOMPARE(answers.boxes.size(), std::size_t(1));
        QCOMPARE(answers.boxes[0].title, QString("Input error"));
        QVERIFY2(answers.boxes[0].text.startsWith(says), qPrintable(answers.boxes[0].text));
        QVERIFY(!fs::exists(dir_ / "refused.pdf"));
        QCOMPARE(app.entry(key.toStdString())->text(), text); // the form stays as typed
    }

    // A file that cannot be written is the output's failure (an "Export error" box), and leaves nothing.
    void anUnwritableFileIsAnOutputFailure() {
        GalerkinApp app;
        auto* document = app.findChild<WingDocument*>();
        QVERIFY(document);
        const auto failure = document->export_report_to(QString::fromStdString((dir_ / "nowhere" / "r.pdf").string()));
        QVERIFY(failure);
        QCOMPARE(int(failure->kind), int(ReportFailure::Kind::output));
        QVERIFY2(failure->why.find("nowhere/r.pdf") != std::string::npos, failure->why.c_str());
        QVERIFY(fs::is_empty(dir_));
    }

    // A4 pages, each with its footer: the program, the wing and "page n of N".
    void pagesAreA4AndNumbered() {
        FormTexts texts = initial_texts();
        texts[std::size_t(Param::graphs)] = "16";
        const QByteArray bytes = report_pdf(analysis_report({texts, "sixteen.wing", 0}));
        const QString pdf = QString::fromStdString((dir_ / "sixteen.pdf").string());
        QFile file(pdf);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        file.close();
        const QString info = run("pdfinfo", {pdf});
        QVERIFY2(info.contains("(A4)"), qPrintable(info));
        const QRegularExpressionMatch pages = QRegularExpression("Pages: +(\\d+)").match(info);
        QVERIFY(pages.hasMatch());
        const int count = pages.captured(1).toInt();
        QVERIFY2(count >= 3, qPrintable(info));
        for (int page = 1; page <= count; ++page) {
            const QString text = run("pdftotext", {"-f", QString::number(page), "-l", QString::number(page), "-enc",
                                                   "UTF-8", pdf, "-"});
            QVERIFY2(text.contains(QString("page %1 of %2").arg(page).arg(count)), qPrintable(text));
            QVERIFY2(text.contains("Divergence analysis of sixteen.wing"), qPrintable(text));
        }
        // The sixteen twist plots, each titled by its speed.
        const QString all = run("pdftotext", {"-enc", "UTF-8", pdf, "-"});
        QVERIFY(all.contains(QString::fromUtf8("Galerkin FEM – 16 speeds")));
        for (int i = 1; i <= 16; ++i)
            QVERIFY2(all.contains(QString::fromStdString(speed_text(18.75 * i))), qPrintable(QString::number(i)));
    }
};

int main(int argc, char** argv) {
    WingApplication app(argc, argv);
    ReportExportTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "report_export_test.moc"
