// The analysis report: its document (core), its pages (PDF painting) and the whole export to a file,
// as File → Export report… and `wing-divergence --report` run it, for the form's wing with 6 and with
// 16 plots. Prints the median and the worst of each.
// Run: QT_QPA_PLATFORM=offscreen build/bench/report_bench
#include <QApplication>
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include "app/report_export.h"
#include "bench_support.h"
#include "core/wing_params.hpp"

using wing::bench::Clock;
using wing::bench::ms_since;

namespace {

struct Times {
    std::vector<double> runs;
    void print(const char* what, const char* graphs) {
        std::sort(runs.begin(), runs.end());
        std::printf("%-28s %s graphs: median %7.2f ms, worst %7.2f ms (%zu runs)\n", what, graphs,
                    runs[runs.size() / 2], runs.back(), runs.size());
    }
};

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const std::string path =
        (std::filesystem::temp_directory_path() / ("report_bench_" + std::to_string(getpid()) + ".pdf")).string();
    for (const char* graphs : {"6", "16"}) {
        wing::WingTexts texts = wing::initial_texts();
        texts[std::size_t(wing::Param::graphs)] = graphs;
        const wing::ReportSource source{texts, "bench.wing", 0};
        Times document, pages, whole;
        std::size_t bytes = 0;
        for (int i = 0; i < 30; ++i) {
            auto t = Clock::now();
            const wing::AnalysisReport report = wing::analysis_report(source);
            document.runs.push_back(ms_since(t));
            t = Clock::now();
            bytes = std::size_t(wing::report_pdf(report).size());
            pages.runs.push_back(ms_since(t));
            t = Clock::now();
            if (wing::export_report(path, source)) return 1;
            whole.runs.push_back(ms_since(t));
        }
        document.print("document (core)", graphs);
        pages.print("pages (PDF painting)", graphs);
        whole.print("export to a file", graphs);
        std::printf("%-28s %s graphs: %zu bytes\n", "PDF size", graphs, bytes);
    }
    std::filesystem::remove(path);
    return 0;
}
