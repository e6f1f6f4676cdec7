// The weighing report: "Generuj" over a year of finished weighings into the
// shown list, and the spreadsheet export of a large report.

#include "core/app_context.h"
#include "core/data_file.h"
#include "core/data_folder.h"
#include "print/weighing_printing.h"
#include "report/report_output.h"
#include "report/report_window.h"
#include "report/xlsx_workbook.h"
#include "support/silent_devices.h"
#include "ui/qt_devices.h"
#include "weighing/weighing_context.h"
#include "weighing/weighing_dialog.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QProcess>
#include <QTemporaryDir>
#include <QTreeView>
#include <benchmark/benchmark.h>

using namespace tx;

namespace {

constexpr int year = 2023;
constexpr int weighings_per_year = 100000;

w_record sample_record(int i, QDate month) {
    w_record r;
    r.weight_doc = QStringLiteral("dw-%1/%2").arg(i + 1).arg(month.year());
    r.time_in =
        QDateTime(QDate(month.year(), month.month(), 1 + i % 28), QTime(6 + i % 12, i % 60, 0), Qt::UTC);
    r.time_out = r.time_in.addSecs(1800);
    r.kind = 1 + i % 5;
    r.weight_in = 12000 + i % 500;
    r.weight_out = 4000 + i % 300;
    r.weight_net = r.weight_in - r.weight_out;
    r.registry = QStringLiteral("WA%1").arg(10000 + i % 900);
    r.driver = QString::fromUtf8("Zbigniew Łęcki");
    r.client_code = QStringLiteral("K%1").arg(i % 300);
    r.client_name = QString::fromUtf8("Przedsiębiorstwo Handlowo-Usługowe Łąka sp. z o.o.");
    r.material_code = QStringLiteral("ZW%1").arg(i % 40);
    r.material_name = QString::fromUtf8("Żwir płukany 2-8 mm");
    r.info = QStringLiteral("rampa 2");
    r.operator_name = QStringLiteral("ADMINISTRATOR");
    r.price_net = 42.5;
    r.vat = QStringLiteral("23");
    r.price_gross = 52.28;
    r.total_price_net = r.weight_net * r.price_net / 1000;
    r.total_vat = r.total_price_net * 0.23;
    r.total_price_gross = r.total_price_net + r.total_vat;
    r.box_name = QStringLiteral("paleta");
    r.weight_dirty = i % 3 ? -1 : 20;
    return r;
}

// Twelve month files of one year, 100,000 finished weighings, and the report
// window over them.
struct YearOfWeighings {
    QTemporaryDir dir;
    AppContext ctx;
    FixedClock clock{QDateTime(QDate(year + 1, 1, 10), QTime(12, 0))};
    bench::SilentDialogs dialogs;
    ui::QtPrinters printers{dir.path() + QStringLiteral("/wydruki")};
    WeighingContext wctx;
    std::unique_ptr<TFwazenie> weighing;
    std::unique_ptr<WeighingPrinter> printer;
    std::unique_ptr<TFreport> window;

    YearOfWeighings() {
        QDir(dir.path()).mkpath(QStringLiteral("dane"));
        ctx.working_dir = dir.path();
        ctx.data = DataFolder::at(dir.path() + QStringLiteral("/dane/"));
        ctx.clock = &clock;
        ctx.dialogs = &dialogs;
        ctx.printers = &printers;
        for (int m = 1; m <= 12; ++m) {
            const QDate month(year, m, 1);
            const int count = weighings_per_year / 12 + (m <= weighings_per_year % 12 ? 1 : 0);
            QStringList lines;
            lines.reserve(count);
            for (int i = 0; i < count; ++i)
                lines << format_w_record(sample_record(i, month), 0);
            if (!write_lines_atomic(ctx.data.file(month.toString(QStringLiteral("yyyyMM")) + ".txt"), lines))
                qFatal("cannot write the month files");
        }
        weighing = std::make_unique<TFwazenie>(ctx, wctx);
        printer = std::make_unique<WeighingPrinter>(ctx);
        window = std::make_unique<TFreport>(ctx, wctx, *weighing, *printer);
        window->resize(1024, 768);
        window->show();
        window->Lday_from->setText(QStringLiteral("2023-01-01"));
        window->Lday_to->setText(QStringLiteral("2023-12-31"));
        QApplication::processEvents();
    }
    // The windows end with the application object, before this static does:
    // only the files are cleaned up here.
    ~YearOfWeighings() {
        (void)window.release();
        (void)printer.release();
        (void)weighing.release();
    }
};

YearOfWeighings& year_of_weighings() {
    static YearOfWeighings y;
    return y;
}

// "Generuj" until the list is painted with its first screen of rows.
void BM_ReportGenerateYear(benchmark::State& state) {
    YearOfWeighings& y = year_of_weighings();
    for (auto _ : state) {
        y.window->generate();
        y.window->LVreport->viewport()->repaint();
    }
    state.counters["rows"] = double(y.window->table().size());
}
BENCHMARK(BM_ReportGenerateYear)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same selection without the window: reading, parsing, filtering, texts;
// every weighing matching the client, or none (the lines the filter refuses
// by their few fields are not parsed whole).
void BM_ReportRowsYear(benchmark::State& state, const char* client) {
    YearOfWeighings& y = year_of_weighings();
    report::ReportFilter f;
    f.from = QDate(year, 1, 1);
    f.to = QDate(year, 12, 31);
    f.client = QString::fromUtf8(client);
    for (auto _ : state)
        benchmark::DoNotOptimize(report::generate_report(y.ctx.data, f, 0, QStringLiteral("<brak ważeń>")));
}
BENCHMARK_CAPTURE(BM_ReportRowsYear, every_row, "łąka")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_ReportRowsYear, no_match, "żwirownia")->Unit(benchmark::kMillisecond)->UseRealTime();

// The same filter and sums by a plain python3 script (bench/report_peer.py),
// the peer the report is measured against; its start is included.
void BM_ReportRowsYearPythonPeer(benchmark::State& state) {
    YearOfWeighings& y = year_of_weighings();
    for (auto _ : state) {
        QProcess p;
        p.start(QStringLiteral("python3"), {QStringLiteral(TARVOMEX_SOURCE_DIR "/bench/report_peer.py"),
                                            y.ctx.data.folder, QStringLiteral("2023-01-01"),
                                            QStringLiteral("2023-12-31"), QString::fromUtf8("łąka")});
        if (!p.waitForFinished(60000) || p.exitCode() != 0) {
            state.SkipWithError("the python script failed");
            return;
        }
        state.counters["rows"] = p.readAllStandardOutput().split(' ').value(0).toDouble();
    }
}
BENCHMARK(BM_ReportRowsYearPythonPeer)->Unit(benchmark::kMillisecond)->UseRealTime();

// "Zapisz do Excel" of 10,000 rows of 17 columns into a new .xlsx file.
void BM_XlsxExport10k(benchmark::State& state) {
    report::ReportTable table;
    for (int i = 0; i < 10000; ++i) {
        const w_record r = sample_record(i, QDate(year, 3, 1));
        table.rows.push_back(report::weighing_row(format_w_record(r, 0), r, 0));
    }
    table.rows.push_back(report::totals_row(table.rows, 0));
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("raport ważeń.xlsx"));
    for (auto _ : state) {
        report::XlsxWorkbook book;
        report::fill_report_sheet(book, report::report_column_titles(), table);
        if (!book.save_as(file))
            state.SkipWithError("save failed");
    }
    state.counters["bytes"] = double(QFileInfo(file).size());
}
BENCHMARK(BM_XlsxExport10k)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
