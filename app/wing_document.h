#pragma once
// The main window's form as a document: the wing file it was last opened from or saved to, whether
// a field was edited since (the window's modified flag), and every way of replacing or leaving it:
// File → New, Open…, Save and Save As…, a wing file dropped on the window or on a field, and closing
// the window, each of which first asks whether to save the changes (maybe_save); and File → Export
// report…, the analysis report of the form's wing as a PDF.
//
// The file's name is shown at the right of the status bar, with " — modified" after an edit; the
// window's title stays the program's name.

#include <QObject>
#include <QString>
#include <optional>
#include <string>

#include "app/report_export.h"

class QDropEvent;
class QLabel;
class QMainWindow;
class QMenu;

namespace wing {

class WingForm;

class WingDocument : public QObject {
    Q_OBJECT
public:
    // The document of `form` in `window`, which it asks its questions from and whose modified flag
    // it keeps. Drops on the window and on the form's fields come here from now on.
    WingDocument(QMainWindow* window, WingForm* form);

    // New, Open…, Save, Save As… (with their shortcuts) and Export report…, at the end of `file`.
    void add_file_actions(QMenu* file);
    // The file's name, for the status bar: hidden while there is no file.
    QLabel* file_label() const { return file_label_; }

    // The wing file of the form, or empty; and whether a field was edited since it was opened or saved.
    QString current_file() const { return current_file_; }
    bool is_modified() const;

    // Asks "Save changes to NAME?" when the form of a wing file has changed since it was opened or
    // saved, and saves it if so answered. Returns whether the caller may go on and replace or close
    // the form: true without changes, on Discard and after a Save that wrote the file; false on
    // Cancel and after a Save that was refused (its box says why).
    bool maybe_save();

    // The File menu's actions: they ask for a file and show a refusal in an "Input error" box.
    void new_wing(); // the initial texts, and no file
    void open_as();
    void save();     // to the current file, or as Save As… without one
    void save_as();
    // Opens `path`, showing a refusal in an "Input error" box. Returns whether it was opened.
    bool open(const QString& path);
    // The work behind them, which returns the refusal's text instead: replaces the thirteen texts
    // with those of the file at `path`, or writes the form's texts to `path` as a whole; either
    // changes nothing and says why when it cannot.
    std::optional<std::string> load(const QString& path);
    std::optional<std::string> save_to(const QString& path);

    // File → Export report…: asks for a PDF, then export_report_to; a form that does not give a wing
    // is shown in an "Input error" box, a file that cannot be written in an "Export error" box.
    void export_report();
    // Writes the analysis report of the form's texts to `path`, named after the wing file (and marked
    // as edited in the form when it is). Returns why it could not, or nothing once written.
    std::optional<ReportFailure> export_report_to(const QString& path);

signals:
    // What the status bar is to say after an action: "Opened NAME", "Saved NAME", …
    void status(const std::string& text);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void set_current_file(const QString& path);
    void set_window_modified(bool modified);
    void update_file_label();
    void refuse(const std::string& why); // the "Input error" box

    QMainWindow* window_;
    WingForm* form_;
    QLabel* file_label_;
    QString current_file_;
};

} // namespace wing
