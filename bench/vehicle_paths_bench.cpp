// The paths an operator waits on with a large vehicle catalogue, each at
// 50,000 and 500,000 vehicles: a key in the registration field of the
// weighing dialog (the first one and a third one), opening the dialog, the
// final weighing's OK through the refreshed lists for a known and for a new
// vehicle, a search key and a cold opening of the vehicle catalogue.
// Keys are sent as key events to the shown widgets, as the operator types.

#include "../tests/support/scripted_dialogs.h"
#include "catalog/vehicle_store.h"
#include "catalog/vehicle_window.h"
#include "core/app_context.h"
#include "core/data_file.h"
#include "scale/scale_reading.h"
#include "weighing/weighing_dialog.h"
#include "weighing/weighing_lists.h"
#include "weighing/weighing_operations.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>
#include <QTreeView>
#include <QTreeWidget>
#include <benchmark/benchmark.h>

#include <atomic>
#include <map>
#include <memory>
#include <random>

using namespace tx;

namespace {

// Registrations as on Polish plates: a county of two or three letters and
// five digits; drivers and clients repeat as they do in an office's catalogue.
vehicle_record generated_vehicle(std::mt19937& rng, int i) {
    static const char* counties[] = {"WA", "WPR", "WX", "WB", "KR", "KRA", "PO", "PZ", "GD", "GA",
                                     "WR", "DW",  "LU", "LB", "KT", "SK",  "BI", "OL", "SZ", "ZS"};
    const QString reg = QString::fromLatin1(counties[rng() % 20]) + QString::number(10000 + rng() % 90000);
    const int client = int(rng() % 5000);
    return {reg,
            QStringLiteral("Kierowca %1").arg(i % 997),
            QStringLiteral("Przedsiębiorstwo Handlowo-Usługowe nr %1 Sp. z o.o.").arg(client),
            QStringLiteral("ul. Długa %1, 00-%2 Miasto").arg(client % 200).arg(100 + client % 900),
            QString::number(client),
            QStringLiteral("5260%1").arg(client, 6, 10, QChar(u'0')),
            QStringLiteral("PHU%1").arg(client),
            QStringLiteral("01%1").arg(client, 7, 10, QChar(u'0')),
            {}};
}

// A data folder with `vehicles` vehicles, half of them tared, and a month of
// 10,000 finished weighings with 50 vehicles on site.
struct Office {
    QTemporaryDir dir;
    test::ScriptedDialogs dialogs;
    test::FakeClipboard clipboard;
    FixedClock clock{QDateTime(QDate(2024, 3, 28), QTime(12, 0, 0))};
    AppContext ctx;
    std::vector<vehicle_record> catalogue;

    explicit Office(int vehicles) {
        QDir(dir.path()).mkpath(QStringLiteral("dane"));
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

        std::mt19937 rng(42);
        QStringList cars, tares;
        cars.reserve(vehicles);
        catalogue.reserve(size_t(vehicles));
        for (int i = 0; i < vehicles; ++i) {
            catalogue.push_back(generated_vehicle(rng, i));
            cars.append(format_vehicle_record(catalogue.back()));
            if (i % 2 == 0)
                tares.append(format_vehicle_tare_record({catalogue.back().registry, QString(),
                                                         QString::number(8000 + rng() % 12000),
                                                         QStringLiteral("2024-02-01, 08:00:00")}));
        }
        QStringList month, site;
        const QDateTime base(QDate(2024, 3, 1), QTime(6, 0, 0), QTimeZone::utc());
        for (int i = 0; i < 10000; ++i) {
            w_record r = on_site(catalogue[size_t(i % vehicles)], i, base.addSecs(i * 60));
            r.time_out = r.time_in.addSecs(1800);
            r.weight_out = r.weight_in + 8000;
            r.weight_net = 8000;
            r.kind = kind_issue;
            month << format_w_record(r, 0);
        }
        for (int i = 0; i < 50; ++i)
            site << format_w_record(on_site(catalogue[size_t(i)], 100000 + i, base.addSecs(i)), 0);
        if (!write_lines_atomic(ctx.data.pojazdy, cars) ||
            !write_lines_atomic(ctx.data.pojazdy_tara, tares) ||
            !write_lines_atomic(ctx.data.file(QStringLiteral("202403.txt")), month) ||
            !write_lines_atomic(ctx.data.plac, site))
            std::abort();
    }

    static w_record on_site(const vehicle_record& v, int n, const QDateTime& t) {
        w_record r;
        r.weight_doc = QStringLiteral("dw-%1/2024").arg(n);
        r.registry = v.registry;
        r.time_in = t;
        r.weight_in = 4000 + n % 1000;
        r.weight_net = r.weight_in;
        r.driver = v.driver;
        r.client_name = v.client_name;
        r.client_address = v.client_address;
        r.client_code = v.client_code;
        r.client_nip = v.client_nip;
        r.client_shortname = v.client_shortname;
        r.client_regon = v.client_regon;
        r.price_net = r.price_gross = r.total_price_net = r.total_vat = r.total_price_gross = -1;
        return r;
    }
};

// One office per size, kept for every benchmark of that size.
Office& office(int vehicles) {
    static std::map<int, std::unique_ptr<Office>> offices;
    auto& o = offices[vehicles];
    if (!o)
        o = std::make_unique<Office>(vehicles);
    return *o;
}

void close_popups() {
    while (QWidget* p = QApplication::activePopupWidget())
        p->close();
}

// What leaves the parsed catalogue out of date: another station appending a
// vehicle to the shared file, or nothing read yet (the first use after the
// start, before the main window's read-ahead is done).
enum class Cold { AnotherStationAppended, NothingRead };

void make_cold(Office& o, Cold cold) {
    if (cold == Cold::NothingRead) {
        forget_vehicle_files();
        return;
    }
    // A second process adds one vehicle to the shared file, as another station does.
    static int n = 0;
    const vehicle_record v{QStringLiteral("XS%1").arg(++n, 6, 10, QChar(u'0')), QStringLiteral("Kierowca")};
    if (QProcess::execute(QStringLiteral("/bin/sh"),
                          {QStringLiteral("-c"), QStringLiteral("printf '%s\\r\\n' \"$1\" >> \"$0\""),
                           o.ctx.data.pojazdy, format_vehicle_record(v)}) != 0)
        std::abort();
}

// The weighing dialog shown for an initial weighing.
struct ShownDialog {
    WeighingContext wctx;
    TFwazenie dialog;
    QLineEdit* registry;

    explicit ShownDialog(Office& o) : dialog(o.ctx, wctx) {
        wctx.weighing_mode = mode_initial;
        wctx.weighing_time = QStringLiteral("2024-03-28, 12:00:00");
        dialog.show();
        dialog.open_for_mode();
        registry = dialog.findChild<QComboBox*>(QStringLiteral("CBregistry"))->lineEdit();
    }
};

// A key typed into the registration field holding `before`.
void BM_RegistrationKey(benchmark::State& state, QString before, char key) {
    ShownDialog d(office(int(state.range(0))));
    for (auto _ : state) {
        state.PauseTiming();
        close_popups();
        d.registry->setText(before);
        d.registry->setFocus();
        state.ResumeTiming();
        QTest::keyClick(d.registry, key);
    }
    close_popups();
}
BENCHMARK_CAPTURE(BM_RegistrationKey, first_W, QString(), 'W')
    ->Arg(50000)
    ->Arg(500000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_RegistrationKey, WA1, QStringLiteral("WA"), '1')
    ->Arg(50000)
    ->Arg(500000)
    ->Unit(benchmark::kMillisecond);

// The first key after the catalogue changed on disk: the file is read again
// and indexed.
void BM_RegistrationKeyCold(benchmark::State& state, Cold cold) {
    Office& o = office(int(state.range(0)));
    ShownDialog d(o);
    for (auto _ : state) {
        state.PauseTiming();
        close_popups();
        d.registry->clear();
        d.registry->setFocus();
        make_cold(o, cold);
        state.ResumeTiming();
        QTest::keyClick(d.registry, 'W');
    }
    close_popups();
}
BENCHMARK_CAPTURE(BM_RegistrationKeyCold, another_station_appended, Cold::AnotherStationAppended)
    ->Arg(50000)
    ->Arg(500000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_RegistrationKeyCold, nothing_read, Cold::NothingRead)
    ->Arg(50000)
    ->Arg(500000)
    ->Unit(benchmark::kMillisecond);

void BM_OpenWeighingDialog(benchmark::State& state) {
    ShownDialog d(office(int(state.range(0))));
    for (auto _ : state)
        benchmark::DoNotOptimize(d.dialog.open_for_mode());
}
BENCHMARK(BM_OpenWeighingDialog)->Arg(50000)->Arg(500000)->Unit(benchmark::kMillisecond);

// Syncs of data files and folders, counted while an OK runs.
std::atomic<long> syncs{0};
int counted_sync(int fd) {
    ++syncs;
    return default_file_sync_calls().sync(fd);
}

// The final weighing's OK through storing, removal from the site and both
// list reloads; `known` vehicles are in the catalogue with the same fields.
// Also tells the syncs an OK makes.
void BM_FinalWeighingOk(benchmark::State& state, bool known) {
    Office& o = office(int(state.range(0)));
    WeighingContext wctx;
    ScaleReading reading;
    QTreeWidget LVsite;
    QTreeView LVlast;
    QLabel c1, c2;
    setup_site_list_columns(&LVsite);
    setup_last_list_columns(&LVlast);
    TFwazenie dialog(o.ctx, wctx);
    WeighingOperations ops(o.ctx, wctx, reading, dialog, {&LVsite, &c1, &LVlast, &c2});
    ops.reload();
    reading.set_text(QStringLiteral("12000"));
    static int n = 0;
    set_file_sync_calls({&counted_sync, default_file_sync_calls().close});
    long ok_syncs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        ++n;
        vehicle_record v = o.catalogue[size_t(n * 7919) % o.catalogue.size()];
        if (!known)
            v.registry = QStringLiteral("NW%1").arg(n, 6, 10, QChar(u'0'));
        const w_record r = Office::on_site(v, 200000 + n, o.clock.now().addSecs(-3600));
        (void)append_w_record(r, o.ctx.data.plac, 0);
        load_site_list(o.ctx, &LVsite, &c1);
        LVsite.clearSelection();
        for (int i = 0; i < LVsite.topLevelItemCount(); ++i)
            if (LVsite.topLevelItem(i)->text(site_col_doc) == r.weight_doc)
                LVsite.topLevelItem(i)->setSelected(true);
        o.clock.advance_secs(60);
        o.dialogs.modal_handlers.push_back([&](QDialog& d) {
            auto& f = static_cast<TFwazenie&>(d);
            state.ResumeTiming();
            const long before = syncs;
            f.ok();
            ok_syncs += syncs - before;
            return f.result() == QDialog::Accepted;
        });
        ops.weigh_final();
        benchmark::DoNotOptimize(LVlast.model()->rowCount());
    }
    set_file_sync_calls(default_file_sync_calls());
    state.counters["syncs_per_ok"] = double(ok_syncs) / double(state.iterations());
}
BENCHMARK_CAPTURE(BM_FinalWeighingOk, known_vehicle, true)
    ->Arg(50000)
    ->Arg(500000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FinalWeighingOk, new_vehicle, false)
    ->Arg(50000)
    ->Arg(500000)
    ->Unit(benchmark::kMillisecond);

// The third character typed into the catalogue's search field, from the full list.
void BM_CatalogueSearchWA1(benchmark::State& state) {
    Office& o = office(int(state.range(0)));
    TFcars w(o.ctx);
    w.show();
    for (auto _ : state) {
        state.PauseTiming();
        w.activate();
        w.Esearch_car->setText(QStringLiteral("WA"));
        w.Esearch_car->setFocus();
        state.ResumeTiming();
        QTest::keyClick(w.Esearch_car, '1');
    }
    state.counters["rows"] = double(w.list().size());
}
BENCHMARK(BM_CatalogueSearchWA1)->Arg(50000)->Arg(500000)->Unit(benchmark::kMillisecond);

// The first search after the file was read: the search's own copy of the text is made.
void BM_CatalogueFirstSearch(benchmark::State& state) {
    Office& o = office(int(state.range(0)));
    TFcars w(o.ctx);
    w.show();
    for (auto _ : state) {
        state.PauseTiming();
        forget_vehicle_files();
        w.activate();
        w.Esearch_car->setText(QStringLiteral("WA"));
        w.Esearch_car->setFocus();
        state.ResumeTiming();
        QTest::keyClick(w.Esearch_car, '1');
    }
    state.counters["rows"] = double(w.list().size());
}
BENCHMARK(BM_CatalogueFirstSearch)->Arg(50000)->Arg(500000)->Unit(benchmark::kMillisecond);

// Opening the catalogue when the parsed copy is out of date, with the
// registrations collated by code units and as an office PC in Poland does.
void BM_CatalogueColdOpen(benchmark::State& state, QLocale locale, Cold cold) {
    const QLocale saved;
    QLocale::setDefault(locale);
    Office& o = office(int(state.range(0)));
    TFcars w(o.ctx);
    int rows = 0;
    for (auto _ : state) {
        // Timed until the list is shown; closing it (which lets go of the
        // list) is not part of the opening.
        state.PauseTiming();
        make_cold(o, cold);
        state.ResumeTiming();
        o.dialogs.modal_handlers.push_back([&](QDialog&) {
            state.PauseTiming();
            rows = w.list().size();
            return true;
        });
        w.show_catalogue();
        state.ResumeTiming();
    }
    state.counters["rows"] = double(rows);
    QLocale::setDefault(saved);
}
BENCHMARK_CAPTURE(BM_CatalogueColdOpen, c_locale, QLocale::c(), Cold::AnotherStationAppended)
    ->Arg(50000)
    ->Arg(500000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_CatalogueColdOpen, polish, QLocale(QLocale::Polish, QLocale::Poland),
                  Cold::AnotherStationAppended)
    ->Arg(50000)
    ->Arg(500000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_CatalogueColdOpen, c_locale_nothing_read, QLocale::c(), Cold::NothingRead)
    ->Arg(50000)
    ->Arg(500000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_CatalogueColdOpen, polish_nothing_read, QLocale(QLocale::Polish, QLocale::Poland),
                  Cold::NothingRead)
    ->Arg(50000)
    ->Arg(500000)
    ->Unit(benchmark::kMillisecond);

// Opening the catalogue with the files read ahead, as the main window keeps them.
void BM_CatalogueOpen(benchmark::State& state) {
    Office& o = office(int(state.range(0)));
    TFcars w(o.ctx);
    w.activate();
    for (auto _ : state)
        w.activate();
    state.counters["rows"] = double(w.list().size());
}
BENCHMARK(BM_CatalogueOpen)->Arg(50000)->Arg(500000)->Unit(benchmark::kMillisecond);

} // namespace
