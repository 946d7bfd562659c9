// Wing files in the main window: File → New, Open, Save and Save As, the file's name at the right of
// the status bar, the file given at start, a dropped file, and Edit → Copy as command line.

#include <QAction>
#include <QClipboard>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMimeData>
#include <QProcess>
#include <QStatusBar>
#include <QtTest>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fmt/format.h>
#include <fstream>
#include <memory>
#include <sstream>
#include <sys/mount.h>
#include <unistd.h>

#include "app/galerkin_app.h"
#include "tests/file_bytes.h"
#include "app/galerkin_app_probe.h"
#include "app/wing_application.h"
#include "core/command_line.hpp"
#include "core/wing_file.hpp"
#include "divergence/divergence_analysis_window.h"
#include "gui_support.h"

using namespace wing;
using wing::test::BoxWatcher;
namespace fs = std::filesystem;

namespace {

using wing::test::put;
using wing::test::slurp;


QString q(const fs::path& p) { return QString::fromStdString(p.string()); }

void set_form(GalerkinApp& app, const FormTexts& texts) {
    for (std::size_t i = 0; i < kFormParamCount; ++i)
        app.entry(kWingParams[i].key)->setText(QString::fromStdString(texts[i]));
}

FormTexts with(std::initializer_list<std::pair<Param, std::string>> changes) {
    FormTexts texts = initial_texts();
    for (const auto& [p, text] : changes) texts[std::size_t(p)] = text;
    return texts;
}

QLabel* file_label(GalerkinApp& app) { return app.statusBar()->findChild<QLabel*>("wing_file"); }
QString status_text(GalerkinApp& app) { return app.statusBar()->findChild<QLabel*>("status")->text(); }

// What a shell command prints on standard output, and its exit status.
std::pair<int, QByteArray> run_shell(const QString& command) {
    QProcess shell;
    shell.start("/bin/sh", {"-c", command});
    shell.waitForFinished(60000);
    return {shell.exitCode(), shell.readAllStandardOutput()};
}

// Drags `urls` over `target` and drops them; returns whether the drop was taken.
bool drop_on(QWidget* target, const QList<QUrl>& urls) {
    QMimeData data;
    data.setUrls(urls);
    data.setText(urls.isEmpty() ? QString() : urls.first().toString());
    const QPoint at = target->rect().center();
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    if (!enter.isAccepted()) return false;
    QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
    return drop.isAccepted();
}

} // namespace

class WingFileWindowTest : public QObject {
    Q_OBJECT
    fs::path dir_;
    std::unique_ptr<GalerkinApp> app_;
    std::optional<fs::path> mounted_;

    // A tmpfs of 16 KiB, or the reason there is none.
    QString small_file_system(const fs::path& at) {
        fs::create_directories(at);
        if (geteuid() != 0) return "a private file system needs root";
        if (mount("tmpfs", at.c_str(), "tmpfs", 0, "size=16k") != 0)
            return QString("cannot mount a tmpfs: %1").arg(std::strerror(errno));
        mounted_ = at;
        return {};
    }

private slots:
    void init() {
        dir_ = fs::temp_directory_path() / fmt::format("wing_file_window_{}", getpid());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        app_ = std::make_unique<GalerkinApp>();
        app_->show();
        QVERIFY(QTest::qWaitForWindowExposed(app_.get()));
    }
    void cleanup() {
        app_.reset();
        if (mounted_) umount2(mounted_->c_str(), MNT_DETACH);
        mounted_.reset();
        fs::permissions(dir_, fs::perms::owner_all, fs::perm_options::add);
        fs::remove_all(dir_);
    }

    void menus() {
        QStringList menus;
        for (QAction* a : app_->menuBar()->actions()) menus << a->text();
        QCOMPARE(menus, (QStringList{"&File", "&Edit", "&Analysis", "&Help"}));
        QStringList file;
        for (QAction* a : app_->menuBar()->actions().first()->menu()->actions())
            file << (a->isSeparator() ? "-" : a->text() + " " + a->shortcut().toString());
        QCOMPARE(file, (QStringList{"New Ctrl+N", "Open… Ctrl+O", "Save Ctrl+S", "Save As… Ctrl+Shift+S",
                                    "Export report… ", "-", "Save plots as… ", "-", "Quit Ctrl+Q"}));
        QCOMPARE(app_->menuBar()->actions()[1]->menu()->actions().first()->text(), QString("Copy as command line"));
    }

    // Texts go through Save and Open byte for byte, whatever they look like, as long as they read.
    void round_trip_data() {
        QTest::addColumn<int>("param");
        QTest::addColumn<QString>("text");
        QTest::newRow("exponent") << int(Param::V) << "2e2";
        QTest::newRow("underscores") << int(Param::V) << "1_000";
        QTest::newRow("blanks") << int(Param::ag) << " 4.774 ";
        QTest::newRow("nan") << int(Param::k) << "nan";
        QTest::newRow("no-break space") << int(Param::rho) << "\u00a01.225";
        QTest::newRow("zero slope") << int(Param::l1) << "0";
        QTest::newRow("many digits") << int(Param::G) << "30.000000000000000000001";
    }
    void round_trip() {
        QFETCH(int, param);
        QFETCH(QString, text);
        FormTexts texts = initial_texts();
        texts[std::size_t(param)] = text.toStdString();
        set_form(*app_, texts);
        const fs::path file = dir_ / "wing.wing";
        QCOMPARE(app_->save_wing_file(q(file)), std::optional<std::string>());
        const std::string bytes = slurp(file);
        app_->new_wing();
        QCOMPARE(app_->form_texts(), initial_texts());
        QCOMPARE(app_->load_wing_file(q(file)), std::optional<std::string>());
        QCOMPARE(app_->form_texts(), texts);
        // Saved again, the file keeps its bytes.
        QCOMPARE(app_->save_wing_file(q(dir_ / "again.wing")), std::optional<std::string>());
        QCOMPARE(slurp(dir_ / "again.wing"), bytes);
        QCOMPARE(app_->windowTitle(), QString("3D Wing Divergence"));
    }

    // A refused file changes nothing: the texts, the file of the form and its modified state stay.
    void refused_open_data() {
        QTest::addColumn<QByteArray>("content"); // empty: no such file
        QTest::addColumn<QString>("reason");
        QTest::newRow("unknown key") << QByteArray("ag = 5\nspan = 3\n") << ":2: unknown key 'span'";
        QTest::newRow("key twice") << QByteArray("l1 = 0\nl1 = 0.1\n") << ":2: key 'l1' given twice (first on line 1)";
        QTest::newRow("no equals") << QByteArray("ag 5\n") << ":1: expected 'key = value', found 'ag 5'";
        QTest::newRow("unreadable value") << QByteArray("ag = 5\nt = 0,001\n") << ":2: t: Not a number: '0,001'";
        QTest::newRow("NUL byte") << QByteArray("ag = 5\0\n", 8) << ":1: a NUL byte at column 7";
        QTest::newRow("not UTF-8") << QByteArray("ag = 5\xff\n") << ":1: not UTF-8 text";
        QTest::newRow("missing file") << QByteArray() << "missing.wing";
    }
    void refused_open() {
        QFETCH(QByteArray, content);
        QFETCH(QString, reason);
        const fs::path kept = dir_ / "kept.wing";
        set_form(*app_, with({{Param::l1, "0"}}));
        QVERIFY(!app_->save_wing_file(q(kept)));
        app_->entry("graphs")->setText("4"); // edited after saving
        const FormTexts before = app_->form_texts();
        const fs::path file = dir_ / (content.isEmpty() ? "missing.wing" : "bad.wing");
        if (!content.isEmpty()) put(file, content.toStdString());

        BoxWatcher boxes;
        QVERIFY(!app_->open_wing(q(file)));
        QCOMPARE(boxes.boxes.size(), std::size_t(1));
        QCOMPARE(boxes.boxes[0].title, QString("Input error"));
        QVERIFY2(boxes.boxes[0].text.contains(q(file)), qPrintable(boxes.boxes[0].text));
        QVERIFY2(boxes.boxes[0].text.contains(reason), qPrintable(boxes.boxes[0].text));
        QCOMPARE(app_->form_texts(), before);
        QCOMPARE(app_->wing_file_path(), q(kept));
        QVERIFY(app_->wing_modified());
        QCOMPARE(file_label(*app_)->text(), QString("kept.wing — modified"));
    }

    // A form that does not read is not saved: the box names the field, the old file stays.
    void refused_save_data() {
        QTest::addColumn<int>("param");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("message");
        QTest::newRow("decimal comma") << int(Param::e) << "0,25" << "Cannot save 'wing.wing': e: Not a number: '0,25'";
        QTest::newRow("empty") << int(Param::t) << "" << "Cannot save 'wing.wing': t [m]: Not a number: ''";
        QTest::newRow("unit typed") << int(Param::G) << "30 GPa" << "Cannot save 'wing.wing': G [GPa]: Not a number: '30 GPa'";
    }
    void refused_save() {
        QFETCH(int, param);
        QFETCH(QString, text);
        QFETCH(QString, message);
        const fs::path file = dir_ / "wing.wing";
        put(file, "previous\n");
        app_->entry(kWingParams[std::size_t(param)].key)->setText(text);
        const auto refusal = app_->save_wing_file(q(file));
        QVERIFY(refusal);
        QCOMPARE(QString::fromStdString(*refusal), message);
        QCOMPARE(slurp(file), std::string("previous\n"));
        QVERIFY(app_->wing_file_path().isEmpty());
        QVERIFY(file_label(*app_)->isHidden());
    }

    // A write that fails, for want of permission or of space, says why and leaves the old file whole.
    void failed_write_data() {
        QTest::addColumn<QString>("how");
        QTest::newRow("folder without write permission") << "permission";
        QTest::newRow("read-only file system") << "read-only";
        QTest::newRow("full device") << "full";
    }
    void failed_write() {
        QFETCH(QString, how);
        const std::string previous = wing_file_text(initial_texts());
        fs::path folder = dir_ / "folder";
        std::string reason;
        if (how == "permission") {
            if (geteuid() == 0) QSKIP("root writes to any folder whatever its permissions; the read-only and full cases stand in");
            fs::create_directories(folder);
            put(folder / "wing.wing", previous);
            fs::permissions(folder, fs::perms(0555));
            reason = std::strerror(EACCES);
        } else {
            if (const QString why = small_file_system(folder); !why.isEmpty()) QSKIP(qPrintable(why));
            put(folder / "wing.wing", previous);
            if (how == "read-only") {
                QCOMPARE(mount("tmpfs", folder.c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY, "size=16k"), 0);
                reason = std::strerror(EROFS);
            } else {
                // Fill the file system to its last byte.
                std::ofstream filler(folder / "filler", std::ios::binary);
                const std::string block(512, 'x');
                while (filler.write(block.data(), block.size()) && filler.flush()) {}
                reason = std::strerror(ENOSPC);
            }
        }
        set_form(*app_, with({{Param::l1, "0"}, {Param::V, "2e2"}}));
        const auto refusal = app_->save_wing_file(q(folder / "wing.wing"));
        QVERIFY(refusal);
        QVERIFY2(refusal->find((folder / "wing.wing").string()) != std::string::npos, refusal->c_str());
        QVERIFY2(refusal->find(reason) != std::string::npos, refusal->c_str());
        QCOMPARE(slurp(folder / "wing.wing"), previous);
        for (const auto& entry : fs::directory_iterator(folder))
            QVERIFY2(entry.path().filename() == "wing.wing" || entry.path().filename() == "filler",
                     qPrintable(q(entry.path())));
        QVERIFY(app_->wing_file_path().isEmpty());
    }

    // The file's name at the right of the status bar: shown once a file is opened or saved, marked
    // modified by an edit, cleared by New; the window's title never changes.
    void file_label_and_modified_state() {
        QLabel* label = file_label(*app_);
        QVERIFY(label);
        QVERIFY(label->isHidden());
        const fs::path file = dir_ / "wing.wing";
        QVERIFY(!app_->save_wing_file(q(file)));
        const QString full = QFileInfo(q(file)).absoluteFilePath();
        QVERIFY(label->isVisible());
        QCOMPARE(label->text(), QString("wing.wing"));
        QCOMPARE(label->toolTip(), full);
        QCOMPARE(label->accessibleDescription(), full);
        QCOMPARE(status_text(*app_), QString("Saved wing.wing"));
        QVERIFY(!app_->wing_modified());

        QLineEdit* field = app_->entry("l1");
        field->setFocus();
        field->selectAll();
        QTest::keyClicks(field, "0");
        QVERIFY(app_->wing_modified());
        QCOMPARE(label->text(), QString("wing.wing — modified"));
        QCOMPARE(label->accessibleName(), QString("wing.wing — modified"));

        app_->save_wing(); // to the same file, without asking
        QCOMPARE(label->text(), QString("wing.wing"));
        QCOMPARE(read_wing_file(file.string())[std::size_t(Param::l1)], std::string("0"));

        // Opening a file, even one that changes every field, is not an edit.
        const fs::path other = dir_ / "other.wing";
        write_wing_file(other.string(), with({{Param::ag, "5"}, {Param::b2, "6"}}));
        QVERIFY(app_->open_wing(q(other)));
        QCOMPARE(label->text(), QString("other.wing"));
        QCOMPARE(status_text(*app_), QString("Opened other.wing"));

        app_->new_wing();
        QVERIFY(label->isHidden());
        QVERIFY(app_->wing_file_path().isEmpty());
        QCOMPARE(app_->form_texts(), initial_texts());
        QCOMPARE(app_->windowTitle(), QString("3D Wing Divergence"));

        // A form that belongs to no file is no document: an edit marks nothing, and the window
        // closes at once, without a question (a file's form asks: unsaved_changes_test).
        app_->entry("ag")->setText("5");
        QVERIFY(!app_->wing_modified());
        BoxWatcher boxes;
        QVERIFY(app_->close());
        QVERIFY(boxes.boxes.empty());
    }

    // Open replaces the texts and nothing else: the plots and an open analysis window stay, and the
    // analysis sees the new form whole.
    void open_leaves_plots_and_windows() {
        app_->entry("graphs")->setText("2");
        app_->calculate();
        QTRY_VERIFY(app_->findChild<QAction*>("save_plots")->isEnabled());
        const auto records = GalerkinAppProbe::axes_data(*app_).size();
        app_->open_divergence_analysis();
        auto* analysis = app_->findChild<DivergenceAnalysisWindow*>();
        QVERIFY(analysis);
        const fs::path file = dir_ / "uniform.wing";
        const FormTexts opened = with({{Param::l1, "0"}, {Param::graphs, "9"}});
        write_wing_file(file.string(), opened);
        // Whoever hears of a changed field finds every field already in place.
        std::vector<FormTexts> heard;
        for (const auto& [key, field] : GalerkinAppProbe::entries(*app_))
            connect(field, &QLineEdit::textChanged, this, [&] { heard.push_back(app_->form_texts()); });
        QVERIFY(app_->open_wing(q(file)));
        QCOMPARE(heard, (std::vector<FormTexts>{opened, opened})); // l1 and graphs changed
        QCOMPARE(app_->findChild<DivergenceAnalysisWindow*>(), analysis);
        QVERIFY(analysis->isVisible());
        QVERIFY(app_->findChild<QAction*>("save_plots")->isEnabled());
        QCOMPARE(GalerkinAppProbe::axes_data(*app_).size(), records);
        QCOMPARE(app_->entry("graphs")->text(), QString("9"));
    }

    // The window and the command line read one file to the same numbers: the command the window
    // copies, run in a shell, prints what `wingdiv --params FILE` prints.
    void same_numbers_as_the_command_line() {
        const fs::path file = dir_ / "wing.wing";
        put(file, "# by hand\r\nag = \" 5.1 \"\r\nl1 = 0\r\nG = 2_5\r\nCmac = -0.05\r\n");
        QVERIFY(app_->open_wing(q(file)));
        app_->copy_command_line();
        const QString command = QGuiApplication::clipboard()->text();
        QCOMPARE(command, QString("wingdiv divergence --ag=' 5.1 ' --Cmac=-0.05 --G=2_5 --l1=0"));
        QVERIFY(status_text(*app_).startsWith("Copied: wingdiv divergence"));
        const QString wingdiv = QString::fromStdString(shell_quote(WINGDIV));
        const auto from_window = run_shell(wingdiv + command.mid(QString("wingdiv").size()));
        const auto from_file = run_shell(wingdiv + " divergence --params " + q(file));
        const auto defaults = run_shell(wingdiv + " divergence");
        QCOMPARE(from_window.first, 0);
        QCOMPARE(from_file.first, 0);
        QCOMPARE(from_window.second, from_file.second);
        QVERIFY(from_window.second != defaults.second);
    }

    // `wing-divergence FILE`: the file's texts at start; a refused one shows its box, then the
    // initial texts.
    void file_argument_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("opened");
        QTest::newRow("readable") << QByteArray("l1 = 0\nV = 2e2\n") << true;
        QTest::newRow("refused") << QByteArray("l1 = zero\n") << false;
    }
    void file_argument() {
        QFETCH(QByteArray, content);
        QFETCH(bool, opened);
        app_.reset();
        const fs::path file = dir_ / "start.wing";
        put(file, content.toStdString());
        BoxWatcher boxes;
        FormTexts seen;
        QString label;
        const int code = run_main_window(
            [&](GalerkinApp& window) {
                QTimer::singleShot(200, &window, [&] {
                    seen = window.form_texts();
                    label = file_label(window)->text();
                    window.close();
                });
            },
            q(file));
        QCOMPARE(code, 0);
        if (opened) {
            QCOMPARE(seen, with({{Param::l1, "0"}, {Param::V, "2e2"}}));
            QCOMPARE(label, QString("start.wing"));
            QVERIFY(boxes.boxes.empty());
        } else {
            QCOMPARE(seen, initial_texts());
            QCOMPARE(label, QString());
            QCOMPARE(boxes.boxes.size(), std::size_t(1));
            QCOMPARE(boxes.boxes[0].title, QString("Input error"));
            QVERIFY(boxes.boxes[0].text.contains("l1: Not a number: 'zero'"));
        }
    }

    // A .wing file dropped on the window, or on a field, opens; anything else is not taken.
    void drop_data() {
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("taken");
        QTest::newRow("window") << "window" << "dropped.wing" << true;
        QTest::newRow("field") << "field" << "dropped.wing" << true;
        QTest::newRow("upper-case suffix") << "window" << "DROPPED.WING" << true;
        QTest::newRow("other suffix") << "window" << "dropped.txt" << false;
    }
    void drop() {
        QFETCH(QString, target);
        QFETCH(QString, name);
        QFETCH(bool, taken);
        const fs::path file = dir_ / name.toStdString();
        write_wing_file(file.string(), with({{Param::l1, "0"}}));
        QWidget* widget = target == "window" ? static_cast<QWidget*>(app_.get()) : app_->entry("ag");
        QCOMPARE(drop_on(widget, {QUrl::fromLocalFile(q(file))}), taken);
        if (taken) {
            QTRY_COMPARE(app_->form_texts(), with({{Param::l1, "0"}}));
            QCOMPARE(file_label(*app_)->text(), name);
            QCOMPARE(app_->entry("ag")->text(), QString("4.774")); // the field took no text of the drop
        } else {
            QTest::qWait(50);
            QCOMPARE(app_->form_texts(), initial_texts());
        }
    }
};

int main(int argc, char** argv) {
    WingApplication app(argc, argv);
    WingFileWindowTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "wing_file_window_test.moc"
