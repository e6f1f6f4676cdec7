// Time of a final weighing from the dialog's OK to refreshed lists, over a
// data folder with a busy site and a full month of finished weighings.

#include "../tests/support/scripted_dialogs.h"
#include "core/app_context.h"
#include "core/data_file.h"
#include "scale/scale_reading.h"
#include "weighing/weighing_dialog.h"
#include "weighing/weighing_lists.h"
#include "weighing/weighing_operations.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QTemporaryDir>
#include <QTimeZone>
#include <QTreeView>
#include <QTreeWidget>
#include <benchmark/benchmark.h>

using namespace tx;

namespace {

// Builds an open weighing with only the entry side filled. For example, n = 200000 gives KR210000,
// 4000 in, Kierowca 200 and Kontrahent 0.
w_record on_site(int n, const QDateTime& t) {
    w_record r;
    r.weight_doc = QStringLiteral("dw-%1/2024").arg(n);
    r.registry = QStringLiteral("KR%1").arg(10000 + n);
    r.time_in = t;
    r.weight_in = 4000 + n % 1000;
    r.weight_net = r.weight_in;
    r.driver = QStringLiteral("Kierowca %1").arg(n % 300);
    r.client_name = QStringLiteral("Kontrahent %1").arg(n % 500);
    // The chained assignment sets all five price fields to -1.
    r.price_net = r.price_gross = r.total_price_net = r.total_vat = r.total_price_gross = -1;
    return r;
}

void BM_FinalWeighingOkToRefreshedLists(benchmark::State& state) {
    // Args pairs supply range(0) as the number of finished lines and range(1) as the number of
    // catalogue vehicles.
    const int finished = int(state.range(0));
    const int vehicles = int(state.range(1));
    // Each Args pair builds its own folder here, removed when the function returns, so the two
    // sizes never share files.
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

    // A month of finished weighings, a busy site and a large vehicle catalogue.
    QStringList month, site, cars;
    const QDateTime base(QDate(2024, 3, 1), QTime(6, 0, 0), QTimeZone::utc());
    // Entry i arrives i minutes after base and leaves 30 minutes later. With 10,000 entries, the
    // last one arrives on 7 March.
    for (int i = 0; i < finished; ++i) {
        w_record r = on_site(i, base.addSecs(i * 60));
        r.time_out = r.time_in.addSecs(1800);
        r.weight_out = r.weight_in + 8000;
        r.weight_net = 8000;
        r.kind = kind_issue;
        month << format_w_record(r, 0);
    }
    // Site documents 100000..100049 cannot clash with the 200000+ ones added on each iteration.
    for (int i = 0; i < 50; ++i)
        site << format_w_record(on_site(100000 + i, base.addSecs(i)), 0);
    for (int i = 0; i < vehicles; ++i)
        cars << QStringLiteral("KR%1\tKierowca\tKontrahent\t\t\t\t\t\t").arg(10000 + i);
    (void)write_lines_atomic(ctx.data.file(QStringLiteral("202403.txt")), month);
    (void)write_lines_atomic(ctx.data.plac, site);
    (void)write_lines_atomic(ctx.data.pojazdy, cars);

    WeighingContext wctx;
    ScaleReading reading;
    QTreeWidget LVsite;
    QTreeView LVlast;
    QLabel c1, c2;
    setup_site_list_columns(&LVsite);
    setup_last_list_columns(&LVlast);
    TFwazenie dialog(ctx, wctx);
    WeighingOperations ops(ctx, wctx, reading, dialog, {&LVsite, &c1, &LVlast, &c2});
    // Fills both lists once before timing.
    ops.reload();
    reading.set_text(QStringLiteral("12000"));

    int n = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // Entered an hour before the clock's now, so the final weighing comes later than the
        // entry.
        const w_record r = on_site(200000 + n++, clock.now().addSecs(-3600));
        (void)append_w_record(r, ctx.data.plac, 0);
        // Reloaded without timing so the new vehicle's row exists before it is selected by
        // document number.
        load_site_list(ctx, &LVsite, &c1);
        LVsite.clearSelection();
        for (int i = 0; i < LVsite.topLevelItemCount(); ++i)
            if (LVsite.topLevelItem(i)->text(site_col_doc) == r.weight_doc)
                LVsite.topLevelItem(i)->setSelected(true);
        // Advances 60 s per iteration, so each final weighing gets a later time.
        clock.advance_secs(60);
        // Timed from the OK press through storing, removal from the site and
        // both list reloads.
        dialogs.modal_handlers.push_back([&](QDialog& d) {
            // The cast holds only while the modal dialog here is the TFwazenie passed to ops.
            auto& f = static_cast<TFwazenie&>(d);
            state.ResumeTiming();
            f.ok();
            return f.result() == QDialog::Accepted;
        });
        ops.weigh_final();
        // Still timed, and reading the row count keeps the reloaded list from being optimised
        // away.
        benchmark::DoNotOptimize(LVlast.model()->rowCount());
    }
}
// A small case of 1000 finished and 1000 vehicles, and a large one of 10,000 finished and 30,000
// vehicles.
BENCHMARK(BM_FinalWeighingOkToRefreshedLists)
    ->Args({1000, 1000})
    ->Args({10000, 30000})
    ->Unit(benchmark::kMillisecond);

} // namespace
