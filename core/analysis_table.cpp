/*
 * Turns the Ritz series of a divergence analysis into table rows, and writes them as cell texts,
 * tab-separated text or a CSV file. series_rows derives the rows with their changes, and
 * series_cells formats them. table_text writes the header and one record per row after an optional
 * preamble, in the record format chosen.
 */
#include "core/analysis_table.hpp"

#include <fmt/format.h>
#include <variant>

#include "core/csv_export.hpp"

namespace wing {
namespace {

std::string table_text(std::span<const SeriesRow> rows, RecordFormat format, std::string out = {}) {
    // Room for the preamble already in out, the header and about 48 characters per row.
    out.reserve(out.size() + 48 + 48 * rows.size());
    append_record(out, kSeriesColumns, format);
    for (const SeriesRow& row : rows) append_record(out, series_cells(row), format);
    return out;
}

} // namespace

std::vector<SeriesRow> series_rows(const DivergenceAnalysis& analysis) {
    std::vector<SeriesRow> rows;
    rows.reserve(analysis.series.size());
    std::optional<double> previous;
    for (const RitzResult& result : analysis.series) {
        const auto* value = std::get_if<RitzDivergence>(&result);
        // A number of terms without divergence breaks the run. If terms 3 and 5 diverge around a
        // failed 4, row 5 gets an empty change.
        if (!value) {
            previous.reset(); // a change is only ever taken between neighbouring numbers of terms
            continue;
        }
        std::optional<double> change;
        if (previous) change = value->V_D - *previous;
        rows.push_back({value->terms, value->V_D, change});
        previous = value->V_D;
    }
    return rows;
}

std::array<std::string, kSeriesColumnCount> series_cells(const SeriesRow& row) {
    return {fmt::format("{}", row.terms), fmt::format("{:.6f}", row.V_D),
            row.change ? fmt::format("{:.6f}", *row.change) : std::string()};
}

std::string series_tsv(std::span<const SeriesRow> rows) { return table_text(rows, kTsvRecord); }

std::string series_csv(std::span<const SeriesRow> rows, const WingTexts& wing) {
    return table_text(rows, kCsvRecord, wing_csv_preamble(wing));
}

void write_series_csv(const std::string& path, std::span<const SeriesRow> rows, const WingTexts& wing) {
    write_text_file(path, series_csv(rows, wing));
}

} // namespace wing
