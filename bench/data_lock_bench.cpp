// What the data-folder lock costs: taking and releasing it alone, and a final
// weighing from the dialog's OK to refreshed lists with the folder to itself
// and with a second station storing weighings into the same folder all along.

#include "../tests/support/scripted_dialogs.h"
#include "core/app_context.h"
#include "core/data_file.h"
#include "core/data_lock.h"
#include "scale/scale_reading.h"
#include "weighing/weighing_dialog.h"
#include "weighing/weighing_lists.h"
#include "weighing/weighing_operations.h"

#include <QDir>
#include <QLabel>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QTimeZone>
#include <QTreeView>
#include <QTreeWidget>
#include <benchmark/benchmark.h>

using namespace tx;

namespace {

// The lock is a local object that leaves scope at the end of each iteration, so each iteration
// times one take and one release. Its state is passed to DoNotOptimize so the construction is not
// elided.
void BM_DataLockTakeAndRelease(benchmark::State& state) {
    QTemporaryDir dir;
    for (auto _ : state) {
        const DataLock lock(dir.path());
        benchmark::DoNotOptimize(lock.state());
    }
}
BENCHMARK(BM_DataLockTakeAndRelease)->Unit(benchmark::kMicrosecond);

// Builds a weighing with only its entry recorded: the net weight equals the entry weight of 4000 +
// n % 1000, so n = 1234 gives 4234. Drivers cycle through 300 names and clients through 500, and
// all five price fields are -1.
w_record on_site(int n, const QDateTime& t) {
    w_record r;
    r.weight_doc = QStringLiteral("dw-%1/2024").arg(n);
    r.registry = QStringLiteral("KR%1").arg(10000 + n);
    r.time_in = t;
    r.weight_in = 4000 + n % 1000;
    r.weight_net = r.weight_in;
    r.driver = QStringLiteral("Kierowca %1").arg(n % 300);
    r.client_name = QStringLiteral("Kontrahent %1").arg(n % 500);
    r.price_net = r.price_gross = r.total_price_net = r.total_vat = r.total_price_gross = -1;
    return r;
}

// range(0): 1 with a second station hammering the folder.
void BM_FinalWeighingWithSecondStation(benchmark::State& state) {
    const bool second_station = state.range(0) != 0;
    QTemporaryDir dir;
    QDir(dir.path()).mkpath(QStringLiteral("dane"));
    test::ScriptedDialogs dialogs;
    test::FakeClipboard clipboard;
    FixedClock clock(QDateTime(QDate(2024, 3, 28), QTime(12, 0, 0)));
    AppContext ctx;
    ctx.working_dir = dir.path();
    ctx.data = DataFolder::at(dir.path() + QStringLiteral("/dane/"));
    ctx.operator_name = QStringLiteral("ADMINISTRATOR");
    ctx.dialogs = &dialogs;
    ctx.clipboard = &clipboard;
    ctx.clock = &clock;
    ctx.settings.Ilosc_miejsc_dziesietnych = 0;
    ctx.settings.Drukowanie_dok_wazenia = 3;
    ctx.settings.Drukowanie_dok_wazenia_norvel = 3;
    ctx.settings.Ilosc_wazen_zakonczonych = 1000;

    // The March month file gets 1,000 finished issue weighings. Each enters at base plus i
    // minutes, leaves 30 minutes later 8000 heavier, and has a net weight of exactly 8000.
    QStringList month, site, cars;
    const QDateTime base(QDate(2024, 3, 1), QTime(6, 0, 0), QTimeZone::utc());
    for (int i = 0; i < 1000; ++i) {
        w_record r = on_site(i, base.addSecs(i * 60));
        r.time_out = r.time_in.addSecs(1800);
        r.weight_out = r.weight_in + 8000;
        r.weight_net = 8000;
        r.kind = kind_issue;
        month << format_w_record(r, 0);
    }
    // The 50 vehicles on site use numbers from 100000 up, apart from the finished ones (below
    // 1000) and the ones added in the loop (from 200000).
    for (int i = 0; i < 50; ++i)
        site << format_w_record(on_site(100000 + i, base.addSecs(i)), 0);
    // Registrations KR10000 to KR10999 match on_site for n below 1000. The loop's vehicles, with n
    // from 200000, get KR210000 and up.
    for (int i = 0; i < 1000; ++i)
        cars << QStringLiteral("KR%1\tKierowca\tKontrahent\t\t\t\t\t\t").arg(10000 + i);
    (void)write_lines_atomic(ctx.data.file(QStringLiteral("202403.txt")), month);
    (void)write_lines_atomic(ctx.data.plac, site);
    (void)write_lines_atomic(ctx.data.pojazdy, cars);
    (void)write_lines_atomic(ctx.data.material, {QStringLiteral("Piasek\t1\t0\t0\t10.00\t23\t12.30\t1\t0")});

    // The second station weighs its own vehicles in and out without a pause.
    QProcess other;
    if (second_station) {
        // The driver's output goes to the null device, so it does not build up in this process.
        other.setStandardOutputFile(QProcess::nullDevice());
        // The second argument, S2, is the line prefix that the count after the loop looks for.
        other.start(QStringLiteral(TARVOMEX_STATION_DRIVER),
                    {ctx.data.folder, QStringLiteral("S2"), QStringLiteral("0"), QStringLiteral("1"),
                     QStringLiteral("0"), QStringLiteral("own")});
        if (!other.waitForStarted()) {
            state.SkipWithError("station driver did not start");
            return;
        }
        // Gives the driver 200 ms to start storing before the first measured weighing.
        QThread::msleep(200);
    }

    WeighingContext wctx;
    ScaleReading reading;
    QTreeWidget LVsite;
    QTreeView LVlast;
    QLabel c1, c2;
    setup_site_list_columns(&LVsite);
    setup_last_list_columns(&LVlast);
    TFwazenie dialog(ctx, wctx);
    WeighingOperations ops(ctx, wctx, reading, dialog, {&LVsite, &c1, &LVlast, &c2});
    // Fills the lists once before the loop.
    ops.reload();
    // A fixed scale reading of 12000 gives every final weighing the same weight.
    reading.set_text(QStringLiteral("12000"));

    int n = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // Untimed setup: a new vehicle entered one hour before the clock time, with a unique
        // number 200000 + n, is appended to the site file, and the reloaded site list selects it.
        const w_record r = on_site(200000 + n++, clock.now().addSecs(-3600));
        (void)append_w_record(r, ctx.data.plac, 0);
        load_site_list(ctx, &LVsite, &c1);
        LVsite.clearSelection();
        for (int i = 0; i < LVsite.topLevelItemCount(); ++i)
            if (LVsite.topLevelItem(i)->text(site_col_doc) == r.weight_doc)
                LVsite.topLevelItem(i)->setSelected(true);
        // The clock moves 60 s per iteration, so successive weighings carry different times.
        clock.advance_secs(60);
        // The handler runs when weigh_final opens the dialog. Timing resumes only there, so the
        // measurement covers the OK and the refresh after it, not the steps weigh_final takes
        // before the dialog opens.
        dialogs.modal_handlers.push_back([&](QDialog& d) {
            auto& f = static_cast<TFwazenie&>(d);
            state.ResumeTiming();
            f.ok();
            return f.result() == QDialog::Accepted;
        });
        ops.weigh_final();
        benchmark::DoNotOptimize(LVlast.model()->rowCount());
    }
    if (second_station) {
        other.kill();
        other.waitForFinished();
        int finished_there = 0;
        // Counts the month-file lines that start with "S2-", the second station's weighings
        // finished in the same folder.
        for (const QString& l : read_lines_or_empty(ctx.data.file(QStringLiteral("202403.txt"))))
            finished_there += l.startsWith(QStringLiteral("S2-"));
        state.counters["second_station_finished"] = finished_there;
    }
    // The errors the scripted dialogs recorded across all iterations.
    state.counters["errors_shown"] = double(dialogs.errors().size());
}
// Arg 0 runs with the folder to itself; Arg 1 runs with the second station writing all along.
BENCHMARK(BM_FinalWeighingWithSecondStation)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace
