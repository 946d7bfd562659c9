#include "app/wing_document.h"

#include <QAction>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QTimer>
#include <ctime>
#include <fmt/format.h>

#include "app/wing_form.h"
#include "core/file_io.hpp"
#include "core/wing_file.hpp"
#include "widgets/guarded.h"

namespace wing {
namespace {

const QString kWingFilter = "Wing files (*.wing);;All files (*)";

std::string file_name(const QString& path) { return QFileInfo(path).fileName().toStdString(); }

// A drop that carries a local file named *.wing; the first such file is the one opened.
bool is_wing_drop(const QDropEvent& event, QString* path) {
    const QMimeData* data = event.mimeData();
    if (!data || !data->hasUrls()) return false;
    for (const QUrl& url : data->urls()) {
        if (!url.isLocalFile()) continue;
        const QString local = url.toLocalFile();
        if (QFileInfo(local).suffix().compare("wing", Qt::CaseInsensitive) != 0) continue;
        if (path) *path = local;
        return true;
    }
    return false;
}

} // namespace

// The file label is empty until the form is opened from or saved to a file. Every edit of a field
// marks the file modified; replacing the texts as a whole does not.
WingDocument::WingDocument(QMainWindow* window, WingForm* form)
    : QObject(window), window_(window), form_(form), file_label_(new QLabel) {
    file_label_->setObjectName("wing_file");
    file_label_->setTextFormat(Qt::PlainText);
    file_label_->setAccessibleName("Wing file");
    file_label_->hide();
    connect(form_, &WingForm::changed, this, [this] {
        if (form_->replacing() || is_modified() || current_file_.isEmpty()) return;
        set_window_modified(true);
    });
    // A wing file dropped on the window opens it; so does one dropped on a field, which would
    // otherwise take the file's name as its text.
    window_->installEventFilter(this);
    for (const auto& [key, field] : form_->entries()) field->installEventFilter(this);
}

void WingDocument::add_file_actions(QMenu* file) {
    QAction* new_action = file->addAction("New");
    new_action->setObjectName("new_wing");
    new_action->setShortcut(QKeySequence::New);
    connect(new_action, &QAction::triggered, this, guarded("New", [this] { new_wing(); }));
    QAction* open_action = file->addAction("Open…");
    open_action->setObjectName("open_wing");
    open_action->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
    connect(open_action, &QAction::triggered, this, guarded("Open", [this] { open_as(); }));
    QAction* save_action = file->addAction("Save");
    save_action->setObjectName("save_wing");
    save_action->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    connect(save_action, &QAction::triggered, this, guarded("Save", [this] { save(); }));
    QAction* save_as_action = file->addAction("Save As…");
    save_as_action->setObjectName("save_wing_as");
    save_as_action->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S));
    connect(save_as_action, &QAction::triggered, this, guarded("Save As", [this] { save_as(); }));
    QAction* report_action = file->addAction("Export report…");
    report_action->setObjectName("export_report");
    connect(report_action, &QAction::triggered, this, guarded("Export report", [this] { export_report(); }));
    file->addSeparator();
}

// ---- the document's state -----------------------------------------------------------------------

bool WingDocument::is_modified() const { return window_->isWindowModified(); }

void WingDocument::set_current_file(const QString& path) {
    current_file_ = path.isEmpty() ? QString() : QFileInfo(path).absoluteFilePath();
    set_window_modified(false);
}

// The window's own modified flag holds the state, as for any document window. The title stays the
// program's name alone: it has no "[*]" placeholder, so the flag is set as an attribute (which is all
// isWindowModified reads) rather than through QWidget::setWindowModified, which warns on every call
// for a title without the placeholder. The status bar's file label shows the state instead.
void WingDocument::set_window_modified(bool modified) {
    window_->setAttribute(Qt::WA_WindowModified, modified);
    update_file_label();
}

void WingDocument::update_file_label() {
    if (current_file_.isEmpty()) {
        file_label_->clear();
        file_label_->setToolTip({});
        file_label_->setAccessibleDescription({});
        file_label_->setAccessibleName("Wing file");
        file_label_->hide();
        return;
    }
    const QString name = QFileInfo(current_file_).fileName();
    file_label_->setText(is_modified() ? name + " — modified" : name);
    file_label_->setAccessibleName(file_label_->text());
    file_label_->setToolTip(current_file_);
    file_label_->setAccessibleDescription(current_file_);
    file_label_->show();
}

void WingDocument::refuse(const std::string& why) {
    QMessageBox::critical(window_, "Input error", QString::fromStdString(why));
}

bool WingDocument::maybe_save() {
    if (!is_modified()) return true;
    const QString name = QFileInfo(current_file_).fileName();
    const auto answer = QMessageBox::warning(window_, "Unsaved changes", QString("Save changes to %1?").arg(name),
                                             QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel,
                                             QMessageBox::Save);
    switch (answer) {
    case QMessageBox::Save:
        if (const auto refusal = save_to(current_file_)) {
            refuse(*refusal);
            return false;
        }
        return true;
    case QMessageBox::Discard:
        return true;
    default: // Cancel, or the box closed by Escape or its frame
        return false;
    }
}

// ---- New, Open, Save ----------------------------------------------------------------------------

void WingDocument::new_wing() {
    if (!maybe_save()) return;
    form_->set_texts(initial_texts());
    set_current_file({});
    emit status("New wing: the initial values");
}

std::optional<std::string> WingDocument::load(const QString& path) {
    WingTexts texts;
    try {
        texts = read_wing_file(path.toStdString());
    } catch (const WingFileError& e) {
        return std::string(e.what());
    } catch (const FileError& e) {
        return std::string(e.what());
    }
    form_->set_texts(texts);
    set_current_file(path);
    emit status(fmt::format("Opened {}", file_name(path)));
    return std::nullopt;
}

bool WingDocument::open(const QString& path) {
    const auto refusal = load(path);
    if (refusal) refuse(*refusal);
    return !refusal;
}

void WingDocument::open_as() {
    if (!maybe_save()) return;
    const QString dir = current_file_.isEmpty() ? QString() : QFileInfo(current_file_).absolutePath();
    const QString path = QFileDialog::getOpenFileName(window_, "Open wing file", dir, kWingFilter);
    if (!path.isEmpty()) open(path);
}

// The file holds every text as typed, so only a form that reads as a whole is saved: a file that
// the program itself would refuse to open is never written.
std::optional<std::string> WingDocument::save_to(const QString& path) {
    const FormTexts texts = form_->texts();
    const auto form = read_params(texts);
    if (const auto* failure = std::get_if<ReadFailure>(&form)) {
        const std::string_view label = failure->param ? param_row(*failure->param).label : std::string_view("?");
        return fmt::format("Cannot save '{}': {}: {}", file_name(path), label, failure->description);
    }
    try {
        write_wing_file(path.toStdString(), texts);
    } catch (const FileError& e) {
        return std::string(e.what());
    }
    set_current_file(path);
    emit status(fmt::format("Saved {}", file_name(path)));
    return std::nullopt;
}

void WingDocument::save() {
    if (current_file_.isEmpty()) {
        save_as();
        return;
    }
    if (const auto refusal = save_to(current_file_)) refuse(*refusal);
}

void WingDocument::save_as() {
    QString filter;
    const QString start = current_file_.isEmpty() ? QString("wing.wing") : current_file_;
    QString path = QFileDialog::getSaveFileName(window_, "Save wing file", start, kWingFilter, &filter);
    if (path.isEmpty()) return;
    // A name typed without a suffix takes the wing file's, unless every file was asked for.
    if (QFileInfo(path).suffix().isEmpty() && !filter.startsWith("All")) path += ".wing";
    if (const auto refusal = save_to(path)) refuse(*refusal);
}

// ---- the analysis report -----------------------------------------------------------------------

std::optional<ReportFailure> WingDocument::export_report_to(const QString& path) {
    ReportSource source;
    source.texts = form_->texts();
    if (current_file_.isEmpty()) source.wing_name = "the wing of the main window's form";
    else source.wing_name = file_name(current_file_) + (is_modified() ? " (as edited in the form)" : "");
    source.written = std::time(nullptr);
    const auto failure = wing::export_report(path.toStdString(), source);
    if (!failure) emit status(fmt::format("Report written to {}", file_name(path)));
    return failure;
}

void WingDocument::export_report() {
    const QString path = ask_report_path(window_, current_file_);
    if (path.isEmpty()) return;
    const auto failure = export_report_to(path);
    if (!failure) return;
    if (failure->kind == ReportFailure::Kind::output)
        QMessageBox::critical(window_, "Export error", QString::fromStdString(failure->why));
    else
        refuse(failure->why);
}

// ---- drops --------------------------------------------------------------------------------------

// A wing file dragged over the window or a field is taken; anything else goes on to the widget as
// before. The file is opened once the drop is over, so the box of a refusal does not hold the
// dragging program.
bool WingDocument::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        auto* drag = static_cast<QDragMoveEvent*>(event);
        if (!is_wing_drop(*drag, nullptr)) break;
        drag->acceptProposedAction();
        return true;
    }
    case QEvent::Drop: {
        auto* drop = static_cast<QDropEvent*>(event);
        QString path;
        if (!is_wing_drop(*drop, &path)) break;
        drop->acceptProposedAction();
        QTimer::singleShot(0, this, guarded("a dropped wing file", [this, path] {
            if (maybe_save()) open(path);
        }));
        return true;
    }
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace wing
