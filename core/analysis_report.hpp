#pragma once
// The analysis report: a document a reviewer can read without the program, built from the wing's
// texts. Its content is what the program already says about the wing, gathered in one place: the wing
// file's lines, the model in two sentences, the divergence speeds and the Ritz series as the analysis
// window shows them, the margin, the sensitivities, the lift effectiveness, the loads at V_max, the
// plot grid of the main window and every caution that applies.
//
// This is the document's model only: sections of paragraphs, fixed-pitch lines, tables of texts and
// figures given by their data. Every number is computed by the core's one step for it (the divergence
// report, the solved speed series, the loads at a speed) and written by the same text rules as the
// window or `wingdiv divergence` write it; nothing is solved here. A front end lays the sections out on
// pages and draws the figures (app/report_export.h writes the PDF).
//
// Each section is written by one function in analysis_report.cpp, listed in the order of the
// document; a new result of the divergence report gets a section by adding one such function to that
// list.
//
// Cost: two divergence reports (the one `wingdiv divergence --json` writes, at the speeds of the plot
// grid, and the analysis window's, whose lift effectiveness is a curve of 51 speeds), the loads of
// both models at V_max and the speed series: about 2 ms; painting the PDF's pages takes some 60 times
// that (bench/report_bench). Pure and reentrant.

#include <ctime>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/effectiveness_table.hpp"
#include "core/speed_series.hpp"
#include "core/wing_file.hpp"

namespace wing {

// A paragraph of running text; a caution is set apart so that a reader sees it.
struct ReportParagraph {
    std::string text;
    bool caution = false;
    bool operator==(const ReportParagraph&) const = default;
};

// Lines set in a fixed-pitch face, as a file holds them.
struct ReportLines {
    std::vector<std::string> lines;
    bool operator==(const ReportLines&) const = default;
};

// A table of texts. Every row has as many cells as the header; a numeric column is aligned right.
struct ReportTable {
    std::vector<std::string> header;
    std::vector<bool> numeric; // per column
    std::vector<std::vector<std::string>> rows;
    bool operator==(const ReportTable&) const = default;
};

// The plot grid of the main window: one twist plot per solved speed, in the window's grid and
// colours, under the window's figure title ("Galerkin FEM – 6 speeds").
struct TwistGridFigure {
    std::string title;
    SolvedSeries series;
};

// The lift effectiveness against speed, as the analysis window draws it: both models' curves up to
// just below the lowest divergence speed, the vertical line at the reference V_D (for a wing that
// diverges), and η from 0 to axis_top (a wing that diverges) or fitted to the curves (one that does not).
struct EffectivenessFigure {
    EffectivenessCurves curves;
    std::optional<double> asymptote; // m/s: the reference V_D, marked "V_D = 322.94 m/s"
    double axis_top = 1.0;
};

using ReportBlock = std::variant<ReportParagraph, ReportLines, ReportTable, TwistGridFigure, EffectivenessFigure>;

struct ReportSection {
    std::string title;
    std::vector<ReportBlock> blocks;
};

// The title of the section that gathers every caution that applies to the wing.
inline constexpr std::string_view kCautionsTitle = "Cautions";

struct AnalysisReport {
    std::string title;              // the document's title
    std::vector<std::string> front; // below the title: the program and its version, the date, the wing's source
    std::vector<ReportSection> sections;
};

// What a report is made from: the wing's thirteen texts, where they came from ("defaults.wing", or
// "the form of the main window") and the moment it is written.
struct ReportSource {
    WingTexts texts;
    std::string wing_name;
    std::time_t written = 0;
};

// A wing the report cannot be made for: a text that does not read as a number (what() names the
// field and the text, "Field 't [m]' is not a number: '0.001x'").
class ReportRefused : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The report of the wing. Throws ReportRefused for a text that does not read and SolverError for a
// wing the solver refuses (no torsional stiffness, a zero span, …).
AnalysisReport analysis_report(const ReportSource& source);

// "2026-12-16 14:03 UTC+01:00": the moment in local time, with its offset from UTC.
std::string report_time_text(std::time_t moment);

// Every text of the report, in reading order, one line per paragraph, table row (cells joined by
// " | ") or fixed-pitch line; figures by their titles. What a search of the document can find, and a
// plain-text view of it.
std::string report_plain_text(const AnalysisReport& report);

} // namespace wing
