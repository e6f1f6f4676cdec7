// Plays one weighbridge station on a data folder that other stations share:
// initial and final weighings and catalogue edits in a quick random mix,
// through the same store the weighing dialog uses. Started twice (or more) on
// one folder it shows whether the stations keep each other's data.
//
//   station_driver FOLDER NAME OPERATIONS SEED [STALE_MS [own|sweep]]
//
// OPERATIONS 0 runs until killed, or until SIGTERM, which ends it after the
// step in progress. STALE_MS (0: the program's own) shortens
// the age after which a lock left by a killed station is taken over. "own"
// finishes only the vehicles this station weighed in; "sweep" only finishes
// every vehicle on site, until none is left. One line per stored weighing
// on standard output, "I<TAB>document<TAB>registry" for an initial and
// "F<TAB>document<TAB>registry" for a final weighing, and "E<TAB>text" for
// each message the station would show.

#include "printed_dialogs.h"
#include "catalog/client_store.h"
#include "catalog/material_store.h"
#include "catalog/vehicle_store.h"
#include "core/app_context.h"
#include "core/data_file.h"
#include "core/data_lock.h"
#include "core/text_util.h"
#include "weighing/doc_number.h"
#include "weighing/weighing_store.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <random>

using namespace tx;

namespace {

std::atomic<bool> asked_to_stop{false};
void stop_after_this_step(int) {
    asked_to_stop = true;
}

void say(const char* kind, const QString& a, const QString& b = {}) {
    std::printf("%s\t%s\t%s\n", kind, qPrintable(a), qPrintable(b));
    std::fflush(stdout);
}

class Station {
public:
    Station(const QString& folder, QString name, unsigned seed, bool own_only)
        : name_(std::move(name)), own_only_(own_only), random_(seed),
          clock_(QDateTime(QDate(2024, 3, 5), QTime(6, 0))) {
        ctx_.data = DataFolder::at(folder);
        ctx_.dialogs = &dialogs_;
        ctx_.clock = &clock_;
        ctx_.operator_name = QStringLiteral("ADMINISTRATOR");
        ctx_.settings.Ilosc_miejsc_dziesietnych = 0;
        ctx_.settings.Drukowanie_dok_wazenia = 3;
        ctx_.settings.Drukowanie_dok_wazenia_norvel = 3;
        ctx_.settings.Blad_gdy_brak_nrrej = false;
        ctx_.settings.Blad_gdy_brak_material = false;
        ctx_.settings.Blad_gdy_brak_klient = false;
    }

    // A final weighing of a vehicle on site; false when none is left.
    bool sweep_step() {
        clock_.advance_secs(1);
        return final_weighing();
    }

    void step(int n) {
        clock_.advance_secs(1);
        const int pick = int(random_() % 100);
        if (pick < 45 || !final_weighing())
            initial_weighing(n);
        if (pick >= 85)
            catalogue_edit(n);
    }

private:
    DocumentFields fields(const QString& time_in, double weight_in, const QString& registry) const {
        DocumentFields f;
        f.time_in = time_in;
        f.weight_in = mass_text(weight_in, 0);
        f.weight_out = QStringLiteral("-");
        f.weight_net = QStringLiteral("-");
        f.registry = registry;
        f.driver = QStringLiteral("Kierowca ") + name_;
        f.operator_name = ctx_.operator_name;
        f.vat = QStringLiteral("23");
        f.direction = QStringLiteral("-");
        return f;
    }

    WeighingStore::Result store(int mode, const DocumentFields& f) {
        wctx_.weighing_mode = mode;
        WeighingStore s(ctx_, wctx_, default_store_hooks(ctx_));
        s.begin();
        const auto result = s.store(f, MaterialTable{});
        last_doc_ = s.record().weight_doc;
        return result;
    }

    void initial_weighing(int n) {
        wctx_.weighing_time = format_datetime(clock_.now());
        load_next_doc_number(ctx_);
        const QString registry = QStringLiteral("%1-%2").arg(name_).arg(n);
        DocumentFields f = fields(wctx_.weighing_time, 4000 + random_() % 1000, registry);
        f.weight_doc = format_doc_number(ctx_, clock_.now());
        if (store(mode_initial, f).outcome == WeighingStore::Outcome::stored)
            say("I", last_doc_, registry);
    }

    // A vehicle on site, whichever station weighed it in; false when none.
    bool final_weighing() {
        QStringList site = read_lines_or_empty(ctx_.data.plac);
        if (own_only_)
            site = site.filter(QRegularExpression(QStringLiteral("^%1-\\d+\t").arg(name_)));
        if (site.isEmpty())
            return false;
        const auto rec = parse_w_record(site[int(random_() % unsigned(site.size()))]);
        if (!rec)
            return false;
        const QString time_in = format_record_time(rec->time_in);
        const double out = 10000 + random_() % 5000;
        DocumentFields f = fields(time_in, rec->weight_in, rec->registry);
        f.weight_doc = rec->weight_doc;
        f.time_out = format_datetime(clock_.now());
        f.weight_out = mass_text(out, 0);
        f.weight_net = mass_text(std::abs(out - rec->weight_in), 0);
        f.material_code = QStringLiteral("1");
        f.material_name = QStringLiteral("Piasek");
        f.direction = ctx_.msg(random_() % 2 ? u"M_FWEIGHT_LOADING" : u"M_FWEIGHT_UNLOADING");
        wctx_.site_row = {rec->weight_doc, rec->registry, time_in};
        if (store(mode_final, f).outcome == WeighingStore::Outcome::stored)
            say("F", rec->weight_doc, rec->registry);
        return true;
    }

    void catalogue_edit(int n) {
        bool ok = true;
        switch (n % 3) {
        case 0: {
            client_record c;
            c.name = QStringLiteral("Klient %1 %2").arg(name_).arg(n);
            c.code = QString::number(next_client_code(ctx_.data.klient));
            ok = add_client(ctx_.data.klient, c, c.code).has_value();
            break;
        }
        case 1:
            if (auto m = find_material(ctx_.data.material, QStringLiteral("2"), QStringLiteral("Żwir"))) {
                m_record priced = *m;
                priced.price_net = double(random_() % 100);
                const EditOutcome e = edit_material(ctx_.data.material, m->code, m->name, *m, priced, 0,
                                                    [](const QList<FieldClash>&) { return ClashChoice::mine; });
                ok = e != EditOutcome::failed && e != EditOutcome::gone;
            }
            break;
        default: {
            vehicle_record v;
            v.registry = QStringLiteral("%1-V%2").arg(name_).arg(n);
            v.driver = QStringLiteral("Kierowca");
            ok = add_vehicle(ctx_.data.pojazdy, v) == VehicleWrite::Ok;
            break;
        }
        }
        if (!ok)
            dialogs_.error(QStringLiteral("catalogue: ") + write_error_text());
    }

    QString name_;
    bool own_only_;
    std::minstd_rand random_;
    FixedClock clock_;
    PrintedDialogs dialogs_{true};
    AppContext ctx_;
    WeighingContext wctx_;
    QString last_doc_;
};

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 5) {
        std::fprintf(stderr, "usage: station_driver FOLDER NAME OPERATIONS SEED [STALE_MS]\n");
        return 2;
    }
    if (args.size() > 5 && args[5].toInt() > 0) {
        DataLockTiming timing = data_lock_timing();
        timing.stale_ms = args[5].toInt();
        timing.beat_ms = std::max(1, timing.stale_ms / 3);
        set_data_lock_timing(timing);
    }
    QString folder = args[1];
    if (!folder.endsWith(u'/'))
        folder += u'/';
    Station station(folder, args[2], args[4].toUInt(), args.value(6) == QStringLiteral("own"));
    const int operations = args[3].toInt();
    std::signal(SIGTERM, stop_after_this_step);
    if (args.value(6) == QStringLiteral("sweep")) {
        for (int n = 0; (operations == 0 || n < operations) && !asked_to_stop && station.sweep_step(); ++n) {
        }
        return 0;
    }
    for (int n = 0; (operations == 0 || n < operations) && !asked_to_stop; ++n)
        station.step(n);
    return 0;
}
