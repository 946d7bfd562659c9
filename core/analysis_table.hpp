#pragma once
// The Ritz series of a divergence analysis as a table: one row per number of terms with its
// divergence speed and the change from one term fewer. The analysis window shows these rows, copies
// them to the clipboard as tab-separated text and exports them as CSV by the rules of the data
// table's export (UTF-8, CR LF after every record, fields quoted only where they need it, numbers in
// fixed point with six decimals), behind the wing's comment lines so that the file says which wing it
// belongs to. Pure: no window, no clipboard.

#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/wing_file.hpp"
#include "solver/divergence.hpp"

namespace wing {

// The file that the analysis window's export writes into the current working directory.
inline constexpr std::string_view kAnalysisCsvName = "Divergence_analysis.csv";

inline constexpr std::size_t kSeriesColumnCount = 3;
inline constexpr std::array<std::string_view, kSeriesColumnCount> kSeriesColumns{"Terms", "V_D [m/s]",
                                                                                  "Change [m/s]"};

struct SeriesRow {
    int terms;
    double V_D;                   // m/s
    std::optional<double> change; // V_D(N) − V_D(N − 1) in m/s; empty for the first row
};

// The rows of every number of terms that has a divergence speed, fewest terms first. A wing without
// divergence has none.
std::vector<SeriesRow> series_rows(const DivergenceAnalysis& analysis);

// The texts of a row's cells, in column order: "{}", "{:.6f}", "{:.6f}" (empty without a change).
std::array<std::string, kSeriesColumnCount> series_cells(const SeriesRow& row);

// The header line and one line a row, cells separated by tabs, each line ended by LF: what
// spreadsheets and text editors take from the clipboard.
std::string series_tsv(std::span<const SeriesRow> rows);

// The whole CSV file: the wing's comment lines (wing_csv_preamble), the header record, then one
// record a row.
std::string series_csv(std::span<const SeriesRow> rows, const WingTexts& wing);

// Writes series_csv to `path` as a whole or not at all. Throws ExportError on any failure.
void write_series_csv(const std::string& path, std::span<const SeriesRow> rows, const WingTexts& wing);

} // namespace wing
