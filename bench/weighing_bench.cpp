// Weighing records and lists: parsing and formatting one record line, and
// filling the finished list from two years of month files.

#include "core/app_context.h"
#include "core/data_file.h"
#include "core/data_folder.h"
#include "weighing/w_record.h"
#include "weighing/weighing_lists.h"

#include <QApplication>
#include <QLabel>
#include <QTemporaryDir>
#include <QTreeView>
#include <benchmark/benchmark.h>
#include <memory>

using namespace tx;

namespace {

// A fixed day keeps file names and today's rows the same on every run. Going 25 months back from
// here gives the files 202203.txt to 202403.txt.
const QDate today(2024, 3, 15);
constexpr int months = 25;
// With 25 months this gives 250,000 lines on disk.
constexpr int lines_per_month = 10000;

// Every field comes from i and the month. For example, i = 7 gives dw-8/2024 on day 8 at 13:07,
// kind 3, 12007 in, 4007 out, 8000 net, totals 340, 78.2 and 418.2, and a dirty weight of -1.
w_record sample_record(int i, QDate month) {
    w_record r;
    r.weight_doc = QStringLiteral("dw-%1/%2").arg(i + 1).arg(month.year());
    r.time_in =
        QDateTime(QDate(month.year(), month.month(), 1 + i % 28), QTime(6 + i % 12, i % 60, 0), Qt::UTC);
    r.time_out = r.time_in.addSecs(1800);
    // Kinds cycle through 1..5, so all five appear in every month.
    r.kind = 1 + i % 5;
    r.weight_in = 12000 + i % 500;
    r.weight_out = 4000 + i % 300;
    r.weight_net = r.weight_in - r.weight_out;
    r.registry = QStringLiteral("WA%1").arg(10000 + i % 900);
    r.registry2 = QStringLiteral("WB%1").arg(i % 90);
    r.driver = QString::fromUtf8("Zbigniew Łęcki");
    r.client_code = QStringLiteral("K%1").arg(i % 300);
    r.client_shortname = QString::fromUtf8("ŁĄKA");
    r.client_name = QString::fromUtf8("Przedsiębiorstwo Handlowo-Usługowe Łąka sp. z o.o.");
    r.client_address = QString::fromUtf8("ul. Żwirowa 12, 00-950 Warszawa");
    r.client_nip = QStringLiteral("5261040828");
    r.client_regon = QStringLiteral("012345678");
    r.material_code = QStringLiteral("ZW%1").arg(i % 40);
    r.material_name = QString::fromUtf8("Żwir płukany 2-8 mm");
    r.transport_name = QString::fromUtf8("Transport Ciężarowy Nowak");
    r.transport_address = QString::fromUtf8("Łódź, ul. Piotrkowska 1");
    r.transport_nip = QStringLiteral("7251234567");
    r.transport_regon = QStringLiteral("987654321");
    r.info = QStringLiteral("rampa 2");
    r.operator_name = QStringLiteral("ADMINISTRATOR");
    r.price_net = 42.5;
    r.vat = QStringLiteral("23");
    r.price_gross = 52.28;
    r.total_price_net = r.weight_net * r.price_net / 1000;
    r.total_vat = r.total_price_net * 0.23;
    r.total_price_gross = r.total_price_net + r.total_vat;
    r.city = QStringLiteral("Kutno");
    r.box_name = QStringLiteral("paleta");
    // Records with i divisible by 3 carry a dirty weight of 20; the others carry -1.
    r.weight_dirty = i % 3 ? -1 : 20;
    return r;
}

// 25 month files of 10,000 lines each, made once per run.
struct MonthFiles {
    QTemporaryDir dir;
    AppContext ctx;
    // Noon of the same fixed day, so code that reads ctx.clock sees the same today that the
    // benchmarks pass in.
    FixedClock clock{QDateTime(today, QTime(12, 0))};
    MonthFiles() {
        ctx.data = DataFolder::at(dir.path() + QStringLiteral("/"));
        ctx.clock = &clock;
        // Matches the 1000 passed to collect_last_rows below.
        ctx.settings.Ilosc_wazen_zakonczonych = 1000;
        for (int m = 0; m < months; ++m) {
            // m = 0 is the month of today; m = 24 is two years earlier.
            const QDate month = QDate(today.year(), today.month(), 1).addMonths(-m);
            QStringList lines;
            lines.reserve(lines_per_month);
            for (int i = 0; i < lines_per_month; ++i)
                lines << format_w_record(sample_record(i, month), 0);
            if (!write_lines_atomic(ctx.data.file(month.toString(QStringLiteral("yyyyMM")) + ".txt"), lines))
                qFatal("cannot write the month files");
        }
    }
};

// Every benchmark that uses the files calls this before its loop, so writing them is never timed.
MonthFiles& month_files() {
    static MonthFiles files;
    return files;
}

void BM_ParseWRecord(benchmark::State& state) {
    // Formatted once, so only parsing is timed; record 7 is the one traced at sample_record.
    const QString line = format_w_record(sample_record(7, today), 0);
    for (auto _ : state)
        benchmark::DoNotOptimize(parse_w_record(line));
    // Gives lines per second, one line per iteration.
    state.SetItemsProcessed(state.iterations());
    state.SetLabel("lines");
}
BENCHMARK(BM_ParseWRecord);

void BM_FormatWRecord(benchmark::State& state) {
    const w_record r = sample_record(7, today);
    for (auto _ : state)
        benchmark::DoNotOptimize(format_w_record(r, 0));
    state.SetItemsProcessed(state.iterations());
    state.SetLabel("lines");
}
BENCHMARK(BM_FormatWRecord);

// The finished list with L = 1000: the rows collected from the files.
void BM_CollectLastRows(benchmark::State& state) {
    MonthFiles& f = month_files();
    // Arg(0) collects with only_today false and Arg(1) with it true.
    const bool only_today = state.range(0) != 0;
    size_t rows = 0;
    // Keeps the row count of the last iteration for the counter.
    for (auto _ : state)
        rows = collect_last_rows(f.ctx.data, today, 1000, only_today, 0).rows.size();
    state.counters["rows"] = double(rows);
    state.SetLabel(only_today ? "only today's: the last 1000 lines of all 25 months" : "L = 1000");
}
BENCHMARK(BM_CollectLastRows)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// For comparison: reading and decoding one month file of 10,000 lines.
void BM_ReadMonthFile(benchmark::State& state) {
    MonthFiles& f = month_files();
    // Only the newest month, 202403.txt.
    const QString file = f.ctx.data.file(today.toString(QStringLiteral("yyyyMM")) + ".txt");
    for (auto _ : state)
        benchmark::DoNotOptimize(read_lines(file));
}
BENCHMARK(BM_ReadMonthFile)->Unit(benchmark::kMillisecond);

// What the finished list reads of that file with L = 1000: its last 1000 lines.
void BM_ReadMonthFileTail(benchmark::State& state) {
    MonthFiles& f = month_files();
    const QString file = f.ctx.data.file(today.toString(QStringLiteral("yyyyMM")) + ".txt");
    for (auto _ : state)
        benchmark::DoNotOptimize(read_last_nonempty_lines(file, 1000));
}
BENCHMARK(BM_ReadMonthFileTail)->Unit(benchmark::kMillisecond);

// The same, until LVlast holds the sorted rows.
void BM_LoadLastList(benchmark::State& state) {
    MonthFiles& f = month_files();
    QTreeView list;
    QLabel count;
    setup_last_list_columns(&list);
    // Each iteration reloads the same view and its count label.
    for (auto _ : state)
        load_last_list(f.ctx, &list, &count);
    // Row count left in the model after the last reload.
    state.counters["rows"] = list.model()->rowCount();
}
BENCHMARK(BM_LoadLastList)->Unit(benchmark::kMillisecond);

} // namespace
