// The template reports at their limits: 5000 weighings collected from two
// month files of 20,000 each, a summary of 200 columns and a detailed report
// of 62 day sheets, written as .xlsx.

#include "core/data_file.h"
#include "core/data_folder.h"
#include "report/spreadsheet_engine.h"
#include "report/template_rules.h"
#include "report/template_workbooks.h"
#include "weighing/w_record.h"

#include <QDir>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace tx;
using namespace tx::report;

namespace {

// Lines written per month file, so the collection below reads from 40,000 lines in all.
constexpr int per_month = 20000;

struct TwoMonths {
    QTemporaryDir dir;
    // Initialised after dir because members are built in declaration order; placed above dir, it
    // would take the path of an unbuilt QTemporaryDir.
    DataFolder data = DataFolder::at(dir.path() + QStringLiteral("/"));
    ReportTemplate t;

    TwoMonths() {
        for (int m = 1; m <= 2; ++m) {
            QStringList lines;
            for (int i = 0; i < per_month; ++i) {
                w_record r;
                r.weight_doc = QStringLiteral("%1/2024").arg(i);
                // Days cycle through 1..28, which exist in every month including February; hours
                // run 6..17. For example, i = 30 gives day 3 at 12:30.
                r.time_in = QDateTime(QDate(2024, m, 1 + i % 28), QTime(6 + i % 12, i % 60), Qt::UTC);
                r.time_out = r.time_in.addSecs(1800);
                r.kind = kind_receipt;
                r.weight_net = 10000 + i % 700;
                r.registry = QStringLiteral("WA%1").arg(i % 50);
                r.client_shortname = QStringLiteral("K%1").arg(i % 20);
                r.material_code = QStringLiteral("M%1").arg(i % 7);
                r.price_net = r.price_gross = r.weight_dirty = -1;
                lines << format_w_record(r, 0);
            }
            // With m = 1 this names 202401.txt; the one-digit month only fits this pattern for m
            // up to 9. qFatal ends the run instead of timing an empty folder.
            if (!write_lines_atomic(data.file(QStringLiteral("20240%1.txt").arg(m)), lines))
                qFatal("cannot write the month files");
        }
        t.name = QStringLiteral("Wszystko");
        // K0..K19 and M0..M6 are exactly the i % 20 and i % 7 values the records above carry.
        for (int c = 0; c < 20; ++c)
            t.clients.push_back({QStringLiteral("K%1").arg(c), QString()});
        for (int m = 0; m < 7; ++m)
            t.materials.push_back({QStringLiteral("M%1").arg(m), QString()});
    }
    // The range from 1 January to 2 March spans both month files, whose records fall only on days
    // 1..28.
    Collection collect() const { return collect_weighings(data, t, QDate(2024, 1, 1), QDate(2024, 3, 2)); }
};

// Built on the first call and kept for the rest of the run, so the 40,000 lines are written only
// once for all three benchmarks.
TwoMonths& two_months() {
    static TwoMonths m;
    return m;
}

void BM_TemplateCollect(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(two_months().collect());
    // One more collection after the loop, outside the timing, to report how many weighings it
    // holds.
    state.counters["weighings"] = double(two_months().collect().weighings.size());
}
BENCHMARK(BM_TemplateCollect)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_TemplateSummaryXlsx(benchmark::State& state) {
    // Collected once before the loop, so only building and saving the workbook is timed.
    const Collection c = two_months().collect();
    SpreadsheetEngine engine;
    const QString file = two_months().dir.path() + QStringLiteral("/zbio.xlsx");
    for (auto _ : state) {
        auto book = engine.start(false);
        const WorkbookCuts cuts =
            write_summary_workbook(*book, two_months().t, QDate(2024, 1, 1), QDate(2024, 3, 2), c.weighings);
        if (!book->save_as(file))
            state.SkipWithError("save failed");
        // Set on each iteration, so the reported value is the last iteration's.
        state.counters["skipped_keys"] = cuts.skipped_keys;
    }
}
// Real time is used because saving the .xlsx is file work that CPU time would miss.
BENCHMARK(BM_TemplateSummaryXlsx)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_TemplateDetailedXlsx(benchmark::State& state) {
    const Collection c = two_months().collect();
    SpreadsheetEngine engine;
    const QString file = two_months().dir.path() + QStringLiteral("/szcz.xlsx");
    for (auto _ : state) {
        auto book = engine.start(false);
        write_detailed_workbook(*book, two_months().t, c.weighings);
        if (!book->save_as(file))
            state.SkipWithError("save failed");
    }
}
BENCHMARK(BM_TemplateDetailedXlsx)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
