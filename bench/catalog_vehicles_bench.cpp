// The vehicle catalogue with 50,000 vehicles: opening the window, one search
// keystroke, and the lookups of the weighing dialog. "Cold" runs read and parse
// the files first (as after another station changed them), "warm" runs reuse
// the parsed copies.

#include "core/app_context.h"
#include "core/data_file.h"
#include "core/text_util.h"
#include "catalog/vehicle_store.h"
#include "catalog/vehicle_window.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QLocale>
#include <QTemporaryDir>
#include <QTreeView>
#include "support/silent_devices.h"

#include <benchmark/benchmark.h>

#include <random>

using namespace tx;
using tx::bench::NullClipboard;
using tx::bench::SilentDialogs;

namespace {

// TARVOMEX_BENCH_VEHICLES=500000 measures a larger catalogue.
const int vehicle_count = qEnvironmentVariableIntValue("TARVOMEX_BENCH_VEHICLES") > 0
                              ? qEnvironmentVariableIntValue("TARVOMEX_BENCH_VEHICLES")
                              : 50000;

// The vehicle catalogue fixture: a temporary folder, a context wired to silent dialogs and
// clipboard, and a clock held at one fixed moment, so anything the code stamps with the current
// time is the same in every run.
struct Catalogue {
    QTemporaryDir dir;
    AppContext ctx;
    SilentDialogs dialogs;
    NullClipboard clipboard;
    FixedClock clock{QDateTime(QDate(2024, 3, 5), QTime(7, 4, 9))};

    Catalogue() {
        QDir(dir.path()).mkpath(QStringLiteral("dane"));
        ctx.working_dir = dir.path();
        ctx.data = DataFolder::at(dir.path() + QStringLiteral("/dane/"));
        ctx.dialogs = &dialogs;
        ctx.clipboard = &clipboard;
        ctx.clock = &clock;
        ctx.settings.Ilosc_miejsc_dziesietnych = 0;

        // The fixed seed gives the same catalogue in every run.
        std::mt19937 rng(42);
        const char* counties[] = {"WA", "KR", "PO", "GD", "WR", "LU", "KT", "BI", "OL", "SZ"};
        const QString drivers[] = {
            QStringLiteral("Jan Kowalski"),      QStringLiteral("Piotr Nowak"),
            QStringLiteral("Łukasz Wiśniewski"), QStringLiteral("Anna Wójcik"),
            QStringLiteral("Marek Kamiński"),    QStringLiteral("Zbigniew Lewandowski")};
        QStringList vehicles, tares;
        vehicles.reserve(vehicle_count);
        for (int i = 0; i < vehicle_count; ++i) {
            // One of ten prefixes followed by a number from 10000 to 99999, so a prefix of WA and
            // a draw of 12345 give "WA12345". With 50,000 vehicles drawn from 900,000 possible
            // registrations, duplicates can occur, and nothing here removes them.
            const QString reg =
                QString::fromLatin1(counties[rng() % 10]) + QString::number(10000 + rng() % 90000);
            // Each vehicle's client number lies between 0 and 2999, and every company, address and
            // code field is derived from it. The arg calls pad with zeros, so client 42 gives
            // "5260000042" and "010000042".
            const int client = int(rng() % 3000);
            vehicles.append(format_vehicle_record(
                {reg, drivers[rng() % 6] + u' ' + QString::number(i % 97),
                 QStringLiteral("Przedsiębiorstwo Handlowo-Usługowe nr %1 Sp. z o.o.").arg(client),
                 QStringLiteral("ul. Długa %1, 00-%2 Miasto").arg(client % 200).arg(100 + client % 900),
                 QString::number(client), QStringLiteral("5260%1").arg(client, 6, 10, QChar(u'0')),
                 QStringLiteral("PHU%1").arg(client), QStringLiteral("01%1").arg(client, 7, 10, QChar(u'0')),
                 i % 10 == 0 ? QStringLiteral("CARD%1").arg(i) : QString()}));
            // Only vehicles with even indexes get a tare line, so the tare file holds half as many
            // lines as the vehicle file: 25,000 at the default count. Every sixth index, which is
            // always even, also gets a "PR" field.
            if (i % 2 == 0)
                tares.append(format_vehicle_tare_record(
                    {reg, i % 6 == 0 ? QStringLiteral("PR%1").arg(i) : QString(),
                     QString::number(8000 + rng() % 12000), QStringLiteral("2024-02-01, 08:00:00")}));
        }
        // A catalogue that cannot be written stops the process, before any benchmark times an
        // empty catalogue.
        if (!write_lines_atomic(ctx.data.pojazdy, vehicles) ||
            !write_lines_atomic(ctx.data.pojazdy_tara, tares))
            std::abort();
    }
};

// Built once on the first call and shared by every benchmark in this file.
Catalogue& catalogue() {
    static Catalogue c;
    return c;
}

// One window is shared by all the window benchmarks, so each one calls activate before it measures
// anything.
TFcars& window() {
    static TFcars w(catalogue().ctx);
    return w;
}

void BM_OpenCatalogueCold(benchmark::State& state) {
    for (auto _ : state) {
        // Dropping the parsed copies forces activate to read and parse both files again, the cold
        // case.
        forget_vehicle_files();
        window().activate();
    }
    state.counters["rows"] = double(window().list().size());
}
BENCHMARK(BM_OpenCatalogueCold)->Unit(benchmark::kMillisecond);

// The same with a Polish default locale, as on the office PC: the
// registrations are collated by the locale rather than by code units.
void BM_OpenCatalogueColdPolish(benchmark::State& state) {
    // A default-constructed QLocale copies the current default. Restoring it after the loop lets
    // later benchmarks run with the original collation.
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::Polish, QLocale::Poland));
    for (auto _ : state) {
        forget_vehicle_files();
        window().activate();
    }
    QLocale::setDefault(saved);
    // Drops the copies read while the Polish locale was set, so the benchmarks that follow parse
    // the files again under the restored locale.
    forget_vehicle_files();
    state.counters["rows"] = double(window().list().size());
}
BENCHMARK(BM_OpenCatalogueColdPolish)->Unit(benchmark::kMillisecond);

void BM_OpenCatalogueWarm(benchmark::State& state) {
    // One untimed activation loads the parsed copies, so every timed activation is warm.
    window().activate();
    for (auto _ : state)
        window().activate();
    state.counters["rows"] = double(window().list().size());
}
BENCHMARK(BM_OpenCatalogueWarm)->Unit(benchmark::kMillisecond);

// The rows of the full list without the window (the part below the widget).
void BM_ListRowsOnlyWarm(benchmark::State& state) {
    const auto& ctx = catalogue().ctx;
    // Calls load_vehicle_list directly, with no widget involved, so comparing this with
    // BM_OpenCatalogueWarm separates the window's own cost.
    for (auto _ : state)
        benchmark::DoNotOptimize(load_vehicle_list(ctx.data.pojazdy, ctx.data.pojazdy_tara, QString(), 0));
}
BENCHMARK(BM_ListRowsOnlyWarm)->Unit(benchmark::kMillisecond);

// The third character typed into the full list: the filter starts.
void BM_SearchKeystrokeFromFullList(benchmark::State& state) {
    TFcars& w = window();
    for (auto _ : state) {
        // Resetting to the full list and typing "KOW" are untimed; only the key release that
        // starts the filter is measured.
        state.PauseTiming();
        w.activate();
        w.Esearch_car->setText(QStringLiteral("KOW"));
        state.ResumeTiming();
        w.search_key_released();
    }
    state.counters["rows"] = double(w.list().size());
}
BENCHMARK(BM_SearchKeystrokeFromFullList)->Unit(benchmark::kMillisecond);

// The same as the operator meets it: the window shown at 1024 x 768 and the
// list painted with its first screen of rows after the keystroke.
void BM_SearchKeystrokePainted(benchmark::State& state) {
    TFcars& w = window();
    w.resize(1024, 768);
    w.show();
    for (auto _ : state) {
        state.PauseTiming();
        w.activate();
        w.Esearch_car->setText(QStringLiteral("KOW"));
        // Handles the events queued by the setup, including pending paint and layout work, so they
        // are not counted in the timed step.
        QApplication::processEvents();
        state.ResumeTiming();
        w.search_key_released();
        // repaint paints the viewport at once, unlike update, so the painting of the first screen
        // of rows falls inside the timed iteration.
        w.LVcar->viewport()->repaint();
    }
    w.hide();
    state.counters["rows"] = double(w.list().size());
}
BENCHMARK(BM_SearchKeystrokePainted)->Unit(benchmark::kMillisecond)->UseRealTime();

// A further character narrowing an active filter.
void BM_SearchKeystrokeNarrowing(benchmark::State& state) {
    TFcars& w = window();
    // A three-character filter is made active before timing, so the timed release works on a list
    // that is already filtered.
    w.activate();
    w.Esearch_car->setText(QStringLiteral("WA1"));
    w.search_key_released();
    for (auto _ : state) {
        w.Esearch_car->setText(QStringLiteral("WA12"));
        w.search_key_released();
    }
    state.counters["rows"] = double(w.list().size());
}
BENCHMARK(BM_SearchKeystrokeNarrowing)->Unit(benchmark::kMillisecond);

// Back below three characters: the full list returns.
void BM_SearchKeystrokeToFullList(benchmark::State& state) {
    TFcars& w = window();
    for (auto _ : state) {
        state.PauseTiming();
        w.activate();
        w.Esearch_car->setText(QStringLiteral("KOW"));
        // The filter "KOW" is made active untimed and then the text drops to two characters, so
        // only the release that brings the full list back is timed.
        w.search_key_released();
        w.Esearch_car->setText(QStringLiteral("KO"));
        state.ResumeTiming();
        w.search_key_released();
    }
    state.counters["rows"] = double(w.list().size());
}
BENCHMARK(BM_SearchKeystrokeToFullList)->Unit(benchmark::kMillisecond);

// The shared body of the three captures. In the cold case, the parsed files are dropped before
// each lookup. drivers and client are output parameters, and the drivers size left by the last
// iteration becomes the counter.
void BM_VehicleDetails(benchmark::State& state, bool cold, QString registry) {
    const QString path = catalogue().ctx.data.pojazdy;
    QStringList drivers;
    client_record client;
    for (auto _ : state) {
        if (cold)
            forget_vehicle_files();
        benchmark::DoNotOptimize(vehicle_details_by_registry(path, registry, QString(), drivers, client));
    }
    state.counters["drivers"] = double(drivers.size());
}
BENCHMARK_CAPTURE(BM_VehicleDetails, cold, true, QStringLiteral("WA123"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_VehicleDetails, warm, false, QStringLiteral("WA123"))->Unit(benchmark::kMillisecond);
// The display form with a blank: the second, blank-free pass runs too.
BENCHMARK_CAPTURE(BM_VehicleDetails, warm_blank, false, QStringLiteral("WA 123"))
    ->Unit(benchmark::kMillisecond);

void BM_FindTare(benchmark::State& state, bool cold) {
    const QString path = catalogue().ctx.data.pojazdy_tara;
    // The registration is read before the loop, so only find_tare is timed.
    const QString reg = get_field(read_lines_or_empty(path).value(25000), 0);
    for (auto _ : state) {
        if (cold)
            forget_vehicle_files();
        benchmark::DoNotOptimize(find_tare(path, reg, QString()));
    }
}
BENCHMARK_CAPTURE(BM_FindTare, cold, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FindTare, warm, false)->Unit(benchmark::kMillisecond);

// The floor under every cold lookup: reading and decoding the file alone.
void BM_ReadTareFileOnly(benchmark::State& state) {
    const QString path = catalogue().ctx.data.pojazdy_tara;
    for (auto _ : state)
        benchmark::DoNotOptimize(read_lines(path));
}
BENCHMARK(BM_ReadTareFileOnly)->Unit(benchmark::kMillisecond);

void BM_CardLookup(benchmark::State& state) {
    const QString path = catalogue().ctx.data.pojazdy;
    // Cards go to every tenth index as "CARD<i>", so CARD49990 belongs to the vehicle at index
    // 49990. At the default count of 50,000 that is one of the last 10 vehicles.
    for (auto _ : state)
        benchmark::DoNotOptimize(registry_by_card(path, QStringLiteral("CARD49990")));
}
BENCHMARK(BM_CardLookup)->Unit(benchmark::kMicrosecond);

void BM_SetVehicleTare(benchmark::State& state) {
    const QString path = catalogue().ctx.data.pojazdy_tara;
    for (auto _ : state)
        if (set_vehicle_tare(path, QStringLiteral("WA99999"), QString(), 12345, 0,
                             QDateTime::currentDateTime()) != VehicleWrite::Ok)
            state.SkipWithError("write failed");
}
BENCHMARK(BM_SetVehicleTare)->Unit(benchmark::kMillisecond);

} // namespace
