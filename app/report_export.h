#pragma once
// The analysis report as a PDF: File → Export report… in the main window, and
// `wing-divergence --report WING.wing -o REPORT.pdf` without a window.
//
// The document's content comes from the core (core/analysis_report.hpp); here it is laid out on A4
// pages: headings, paragraphs, fixed-pitch lines, tables that carry their header onto the next page,
// and the figures, drawn as vectors by the plotting library into the page (the plot grid of the main
// window and the analysis window's lift effectiveness). Every text is text in the file, so a reader
// can search and copy it. A footer on every page names the program, the wing and the page.
//
// Needs a QApplication (fonts and the plotting library); `--report` makes one on the offscreen
// platform, so no display is needed.

#include <QByteArray>
#include <QString>
#include <iosfwd>
#include <optional>
#include <string>

#include "core/analysis_report.hpp"

class QWidget;

namespace wing {

// The pages of `report` as the bytes of a PDF file.
QByteArray report_pdf(const AnalysisReport& report);

// Why a report was not written. A refused wing (a text that does not read) and a wing the solver
// cannot take are the wing's fault; an output failure is the file's.
struct ReportFailure {
    enum class Kind { refused, solver, output };
    Kind kind;
    std::string why; // one line
};

// Makes the report of `source` and writes it to `path` as a whole or not at all: a failure leaves an
// older file whole and creates no new one.
std::optional<ReportFailure> export_report(const std::string& path, const ReportSource& source);

// Asks for the PDF to write, with `parent` as the dialog's owner, starting beside the wing file (if
// any) under its name with "_report.pdf". A name typed without a suffix takes ".pdf". Empty when cancelled.
QString ask_report_path(QWidget* parent, const QString& wing_file);

// `wing-divergence --report WING -o PDF`: reads the wing file by the wing file's rules and writes its
// report. Messages go to `err`, each one line after "wing-divergence: ". Returns the exit status: 0
// written, 2 a refused wing file (nothing is written), 3 a wing the solver cannot take, 4 the report
// could not be written.
int report_command(const std::string& wing_file, const std::string& output, std::ostream& err);

} // namespace wing
