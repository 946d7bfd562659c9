// The changes of a wing file's form are never lost without a word: New, Open…, a dropped file, the
// window's close button, File → Quit, Ctrl+Q and "Exit" first ask "Save changes to NAME?", and the
// answer (Save, Discard, Cancel) decides. The real question box is answered from the test.

#include <QAction>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QStatusBar>
#include <QWindow>
#include <QtTest>
#include <filesystem>
#include <fmt/format.h>
#include <unistd.h>

#include "app/galerkin_app.h"
#include "app/wing_application.h"
#include "core/wing_file.hpp"
#include "gui_support.h"

using namespace wing;
namespace fs = std::filesystem;

namespace {

QString q(const fs::path& p) { return QString::fromStdString(p.string()); }

FormTexts with(std::initializer_list<std::pair<Param, std::string>> changes) {
    FormTexts texts = initial_texts();
    for (const auto& [p, text] : changes) texts[std::size_t(p)] = text;
    return texts;
}

// Answers every modal box as it shows: a question with the next answer of the list, an open-file
// dialog with `open_path`; any other box is acknowledged. Remembers each box and its parent.
class BoxAnswers {
public:
    struct Seen {
        QString title, text;
        QWidget* parent;
        QMessageBox::StandardButtons buttons;
    };
    BoxAnswers(std::vector<QMessageBox::StandardButton> answers, QString open_path)
        : answers_(std::move(answers)), open_path_(std::move(open_path)) {
        timer_.setInterval(5);
        QObject::connect(&timer_, &QTimer::timeout, [this] { answer(); });
        timer_.start();
    }
    std::vector<Seen> boxes;
    int file_dialogs = 0;

private:
    void answer() {
        QWidget* modal = QApplication::activeModalWidget();
        if (auto* dialog = qobject_cast<QFileDialog*>(modal)) {
            ++file_dialogs;
            dialog->selectFile(open_path_);
            static_cast<QDialog*>(dialog)->accept(); // as its Open button does
            return;
        }
        auto* box = qobject_cast<QMessageBox*>(modal);
        if (!box || !box->isVisible()) return;
        boxes.push_back({box->windowTitle(), box->text(), box->parentWidget(), box->standardButtons()});
        QAbstractButton* button = box->button(QMessageBox::Ok);
        if (box->button(QMessageBox::Save)) {
            QVERIFY2(next_ < answers_.size(), "a question nobody expected");
            button = box->button(answers_[next_++]);
        }
        QVERIFY(button);
        button->click(); // as the user's press does: the box closes with this button's answer
    }

    std::vector<QMessageBox::StandardButton> answers_;
    std::size_t next_ = 0;
    QString open_path_;
    QTimer timer_;
};

bool drop_on(QWidget* target, const QUrl& url) {
    QMimeData data;
    data.setUrls({url});
    const QPoint at = target->rect().center();
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
    return drop.isAccepted();
}

QPushButton* button(GalerkinApp* app, const QString& text) {
    for (auto* b : app->findChildren<QPushButton*>())
        if (b->text() == text) return b;
    return nullptr;
}

} // namespace

class UnsavedChangesTest : public QObject {
    Q_OBJECT
    fs::path dir_;
    fs::path file_;  // the wing file the form was opened from
    fs::path other_; // the file that Open… and a drop open
    QPointer<GalerkinApp> app_;
    const FormTexts opened_ = with({{Param::l1, "0"}});
    const FormTexts other_texts_ = with({{Param::b2, "6"}});
    const FormTexts edited_ = with({{Param::l1, "0"}, {Param::ag, "5"}});

    // A window as the program makes it: it frees itself when it closes.
    void open_window() {
        wing::test::provide_logo(false);
        const wing::test::StreamCapture quiet(std::cout); // "Image not loaded: …"
        app_ = new GalerkinApp;
        app_->setAttribute(Qt::WA_DeleteOnClose);
        app_->show();
        QVERIFY(QTest::qWaitForWindowExposed(app_.data()));
    }

    // Carries out one way of leaving the form; true for the ways that close the window.
    bool leave(const QString& route) {
        if (route == "New") app_->findChild<QAction*>("new_wing")->trigger();
        if (route == "Open") app_->findChild<QAction*>("open_wing")->trigger();
        if (route == "drop") [&] { QVERIFY(drop_on(app_.data(), QUrl::fromLocalFile(q(other_)))); }();
        if (route == "close button") app_->windowHandle()->close(); // as the window manager asks
        if (route == "File → Quit") app_->findChild<QAction*>("quit")->trigger();
        if (route == "Ctrl+Q") {
            app_->activateWindow();
            [&] { QVERIFY(QTest::qWaitForWindowActive(app_.data())); }();
            app_->entry("ag")->setFocus();
            QTest::keyClick(app_->entry("ag"), Qt::Key_Q, Qt::ControlModifier);
        }
        if (route == "Exit") QTest::mouseClick(button(app_.data(), "Exit"), Qt::LeftButton);
        return route != "New" && route != "Open" && route != "drop";
    }

private slots:
    void init() {
        dir_ = fs::temp_directory_path() / fmt::format("wing_unsaved_{}", getpid());
        fs::remove_all(dir_);
        fs::create_directories(dir_ / "folder");
        file_ = dir_ / "folder" / "wing.wing";
        other_ = dir_ / "other.wing";
        write_wing_file(file_.string(), opened_);
        write_wing_file(other_.string(), other_texts_);
        open_window();
    }
    void cleanup() {
        delete app_.data();
        fs::remove_all(dir_);
    }

    void eachRouteAsks_data() {
        QTest::addColumn<QString>("route");
        QTest::addColumn<QString>("answer");
        for (const char* route : {"New", "Open", "drop", "close button", "File → Quit", "Ctrl+Q", "Exit"})
            for (const char* answer : {"Save", "Save failing", "Save refused", "Discard", "Cancel"})
                QTest::newRow(qPrintable(QString("%1, %2").arg(route, answer))) << route << answer;
    }
    void eachRouteAsks() {
        QFETCH(QString, route);
        QFETCH(QString, answer);
        QVERIFY(app_->open_wing(q(file_)));
        FormTexts edited = edited_;
        app_->entry("ag")->setText("5");
        if (answer == "Save refused") { // a form the program would not read back is not written
            app_->entry("e")->setText("0,25");
            edited[std::size_t(Param::e)] = "0,25";
        }
        QVERIFY(app_->wing_modified());
        if (answer == "Save failing") fs::remove_all(dir_ / "folder"); // nothing can be written there now

        const auto button = answer.startsWith("Save") ? QMessageBox::Save
                            : answer == "Discard"     ? QMessageBox::Discard
                                                      : QMessageBox::Cancel;
        BoxAnswers boxes({button}, q(other_));
        const bool closes = leave(route);
        const bool goes_on = answer == "Save" || answer == "Discard";
        const std::size_t expected_boxes = answer.startsWith("Save ") ? 2 : 1;
        QTRY_COMPARE(boxes.boxes.size(), expected_boxes);

        QCOMPARE(boxes.boxes[0].title, QString("Unsaved changes"));
        QCOMPARE(boxes.boxes[0].text, QString("Save changes to wing.wing?"));
        QCOMPARE(boxes.boxes[0].buttons, QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel);

        // The file: written with the edits on Save, untouched otherwise (and gone with its folder).
        if (answer == "Save failing") QVERIFY(!fs::exists(file_));
        else QCOMPARE(read_wing_file(file_.string()), answer == "Save" ? edited : opened_);

        if (expected_boxes == 2) { // the refusal says why, as File → Save does
            QCOMPARE(boxes.boxes[1].title, QString("Input error"));
            const QString why = answer == "Save failing" ? q(file_) : QString("e: Not a number: '0,25'");
            QVERIFY2(boxes.boxes[1].text.contains(why), qPrintable(boxes.boxes[1].text));
        }

        if (closes) {
            if (goes_on) {
                QTRY_VERIFY(!app_);
                return;
            }
            QTest::qWait(20);
            QVERIFY(app_);
            QVERIFY(app_->isVisible());
        } else if (goes_on) {
            const FormTexts next = route == "New" ? initial_texts() : other_texts_;
            QTRY_COMPARE(app_->form_texts(), next);
            QCOMPARE(app_->wing_file_path(), route == "New" ? QString() : q(other_));
            QVERIFY(!app_->wing_modified());
            QCOMPARE(boxes.file_dialogs, route == "Open" ? 1 : 0);
            return;
        }
        // Cancel, or a Save that did not write: the window, the form and its file stay as they were.
        QTest::qWait(20);
        QCOMPARE(boxes.file_dialogs, 0);
        QCOMPARE(app_->form_texts(), edited);
        QCOMPARE(app_->wing_file_path(), q(fs::absolute(file_)));
        QVERIFY(app_->wing_modified());
        QCOMPARE(app_->statusBar()->findChild<QLabel*>("wing_file")->text(), QString("wing.wing — modified"));
        QCOMPARE(app_->windowTitle(), QString("3D Wing Divergence"));
    }

    // No question where nothing would be lost: a form that never met a file, a file's form as it was
    // opened, and one whose changes were saved. A field typed back to the file's text still counts
    // as an edit.
    void noQuestionWithoutUnsavedChanges_data() {
        QTest::addColumn<QString>("form");
        QTest::addColumn<QString>("route");
        for (const char* form : {"never met a file", "as opened", "saved after the edit", "typed back"})
            for (const char* route : {"New", "close button", "File → Quit"})
                QTest::newRow(qPrintable(QString("%1, %2").arg(form, route))) << form << route;
    }
    void noQuestionWithoutUnsavedChanges() {
        QFETCH(QString, form);
        QFETCH(QString, route);
        if (form != "never met a file") QVERIFY(app_->open_wing(q(file_)));
        if (form != "as opened") app_->entry("ag")->setText("5");
        if (form == "saved after the edit") app_->save_wing();
        // Typed back to the file's text: still an edit, as in any document window, so it asks.
        if (form == "typed back") app_->entry("ag")->setText("4.774");
        const bool asks = form == "typed back";
        BoxAnswers boxes({QMessageBox::Discard}, {});
        const bool closes = leave(route);
        if (closes) QTRY_VERIFY(!app_);
        else QTRY_COMPARE(app_->form_texts(), initial_texts());
        QCOMPARE(boxes.boxes.size(), std::size_t(asks ? 1 : 0));
    }

    // The close event itself: refused while the question is cancelled, so the window stays open.
    void closeEventIsRefusedOnCancel_data() {
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("Save") << int(QMessageBox::Save) << true;
        QTest::newRow("Discard") << int(QMessageBox::Discard) << true;
        QTest::newRow("Cancel") << int(QMessageBox::Cancel) << false;
    }
    void closeEventIsRefusedOnCancel() {
        QFETCH(int, answer);
        QFETCH(bool, accepted);
        QVERIFY(app_->open_wing(q(file_)));
        app_->entry("graphs")->setText("4");
        BoxAnswers boxes({QMessageBox::StandardButton(answer)}, {});
        QCloseEvent event;
        QApplication::sendEvent(app_.data(), &event);
        QCOMPARE(event.isAccepted(), accepted);
        QCOMPARE(boxes.boxes.size(), std::size_t(1));
        QCOMPARE(boxes.boxes[0].parent, static_cast<QWidget*>(app_.data()));
        QCOMPARE(app_->wing_modified(), answer == QMessageBox::Save ? false : true);
    }
};

int main(int argc, char** argv) {
    WingApplication app(argc, argv);
    UnsavedChangesTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "unsaved_changes_test.moc"
