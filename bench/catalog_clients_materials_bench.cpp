// The client window with 5,000 clients and the material window with 2,000
// materials: opening each window (read, parse, sort, fill the list) and one
// search keystroke (filtered in memory), plus the observed list of the main
// window and one stock booking.

#include "core/app_context.h"
#include "core/data_file.h"
#include "core/text_util.h"
#include "catalog/client_window.h"
#include "catalog/material_store.h"
#include "catalog/material_window.h"
#include "catalog/observed_materials.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTreeWidget>
#include "support/silent_devices.h"

#include <benchmark/benchmark.h>

#include <random>

using namespace tx;
using tx::bench::NullClipboard;
using tx::bench::SilentDialogs;

namespace {

// The pool every client and material name, street and town is drawn from; several entries hold
// Polish letters outside ASCII, and the search texts below use such letters too.
const char* const words[] = {"Piasek", "Żwir",  "Cement",    "Gruz",   "Kruszywo", "Beton",
                             "Łupek",  "Glina", "Transport", "Handel", "Spółka",   "Usługi",
                             "Budowa", "Śląsk", "Kraków",    "Łódź"};

// Shared state for all benchmarks in this file. The dialogs and clipboard are members so the
// pointers stored into ctx stay valid as long as ctx does.
struct Fixture {
    QTemporaryDir dir;
    SilentDialogs dialogs;
    NullClipboard clipboard;
    AppContext ctx;

    Fixture() {
        QDir(dir.path()).mkpath(QStringLiteral("dane"));
        ctx.working_dir = dir.path();
        ctx.data = DataFolder::at(dir.path() + QStringLiteral("/dane/"));
        ctx.operator_name = QStringLiteral("ADMINISTRATOR");
        ctx.dialogs = &dialogs;
        ctx.clipboard = &clipboard;
        // A fixed seed makes every run generate the same records, so timings can be compared
        // between runs.
        std::mt19937 rng(7);
        // Each call picks one of the 16 words with rng() % 16.
        auto word = [&] { return QString::fromUtf8(words[rng() % std::size(words)]); };
        QStringList clients;
        // Each client name ends with its running number i, so all 5,000 names differ even when the
        // two random words repeat.
        for (int i = 1; i <= 5000; ++i)
            clients << word() + u' ' + word() + u' ' + QString::number(i) + u'\t' + QStringLiteral("ul. ") +
                           word() + u' ' + QString::number(rng() % 200) + QStringLiteral(", ") + word() +
                           u'\t' + word().left(6).toUpper() + u'\t' +
                           QString::number(1000000000 + rng() % 999999999) + u'\t' + QString::number(i) +
                           u'\t' + QString::number(rng() % 99999999) + u'\t' +
                           QString::number(rng() % 999999999);
        QStringList materials;
        // The third field is int(rng() % 20000) - 1000, which lies between -1000 and 18999, so
        // some values are negative. Every 50th material gets T in the fourth field, 40 of the
        // 2,000. The price field is rng() % 10000 / 100.0 with two decimals, so a draw of 1234
        // becomes "12.34".
        for (int i = 1; i <= 2000; ++i)
            materials << word() + u' ' + QString::number(i) + u'\t' + QString::number(rng() % 1000) + u'\t' +
                             QString::number(int(rng() % 20000) - 1000) + u'\t' +
                             (i % 50 == 0 ? u'T' : u'N') + u'\t' +
                             QString::number(rng() % 10000 / 100.0, 'f', 2) + QStringLiteral("\t23\t") +
                             QStringLiteral("0.00") + u'\t' + QString::number(i) + u'\t' +
                             QString::number(i % 9999 + 1);
        // If any of the three files cannot be written, the process stops with qFatal before any
        // benchmark times an empty or partial catalogue.
        if (!write_lines_atomic(ctx.data.klient, clients) ||
            !write_lines_atomic(ctx.data.material, materials) ||
            !write_lines_atomic(ctx.data.vat,
                                {QStringLiteral("23"), QStringLiteral("8"), QStringLiteral("zw.")}))
            qFatal("cannot write the benchmark data");
    }
};

// The function-local static builds the fixture on the first call only. Every benchmark calls this
// before its timed loop, so generating and writing the files is never timed.
Fixture& fixture() {
    static Fixture f;
    return f;
}

void BM_ClientWindowOpen(benchmark::State& state) {
    Fixture& f = fixture();
    // The window is constructed outside the loop, so each iteration times only open_for_picking.
    TFclient w(f.ctx);
    for (auto _ : state) {
        w.open_for_picking();
        // The row count is passed to DoNotOptimize so the filled list counts as used.
        benchmark::DoNotOptimize(w.LVclient->topLevelItemCount());
    }
}
BENCHMARK(BM_ClientWindowOpen)->Unit(benchmark::kMillisecond);

void BM_ClientSearchKeystroke(benchmark::State& state) {
    Fixture& f = fixture();
    TFclient w(f.ctx);
    // The window is opened once before timing, so every keystroke works on an already filled list.
    w.open_for_picking();
    // Alternate two texts so every keystroke changes the list.
    bool odd = false;
    for (auto _ : state) {
        // The text is set and the handler is called directly, so the filtering is timed without
        // the event loop delivering the edit signal.
        w.Esearch->setText(odd ? QStringLiteral("łód") : QStringLiteral("kra"));
        w.on_search_edited();
        odd = !odd;
        benchmark::DoNotOptimize(w.LVclient->topLevelItemCount());
    }
}
BENCHMARK(BM_ClientSearchKeystroke)->Unit(benchmark::kMillisecond);

void BM_MaterialWindowOpen(benchmark::State& state) {
    Fixture& f = fixture();
    TFmaterial w(f.ctx);
    for (auto _ : state) {
        w.open_for_picking();
        benchmark::DoNotOptimize(w.LVmaterial->topLevelItemCount());
    }
}
BENCHMARK(BM_MaterialWindowOpen)->Unit(benchmark::kMillisecond);

void BM_MaterialSearchKeystroke(benchmark::State& state) {
    Fixture& f = fixture();
    TFmaterial w(f.ctx);
    w.open_for_picking();
    bool odd = false;
    for (auto _ : state) {
        // As with the clients, the two texts alternate; here one is upper case and the other lower
        // case.
        w.Esearch->setText(odd ? QStringLiteral("ŻWI") : QStringLiteral("pia"));
        w.on_search_edited();
        odd = !odd;
        benchmark::DoNotOptimize(w.LVmaterial->topLevelItemCount());
    }
}
BENCHMARK(BM_MaterialSearchKeystroke)->Unit(benchmark::kMillisecond);

void BM_ObservedListLoad(benchmark::State& state) {
    Fixture& f = fixture();
    QTreeWidget lv;
    QLabel count;
    // The columns are set up once outside the loop; each iteration times only
    // load_observed_materials filling lv and the count label.
    setup_observed_columns(&lv);
    for (auto _ : state)
        benchmark::DoNotOptimize(load_observed_materials(f.ctx, &lv, &count));
}
BENCHMARK(BM_ObservedListLoad)->Unit(benchmark::kMillisecond);

void BM_ChangeStock(benchmark::State& state) {
    Fixture& f = fixture();
    // Takes the line at index 1000 and its first field, whose number suffix is 1001 because
    // material numbers start at 1. The name is looked up before the loop, so only change_stock is
    // timed.
    const QString name = get_field(read_lines_or_empty(f.ctx.data.material).value(1000), 0);
    for (auto _ : state)
        benchmark::DoNotOptimize(change_stock(f.ctx, name, 1.0));
}
BENCHMARK(BM_ChangeStock)->Unit(benchmark::kMillisecond);

} // namespace
