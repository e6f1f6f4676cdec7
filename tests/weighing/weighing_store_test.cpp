/*
 * Tests WeighingStore, which turns the weighing dialog's fields into lines of the shared data
 * folder. It writes the on-site list plac.txt, intermediate parts in plac_p.txt, finished
 * weighings in month files such as 202403.txt, and axle sets beside them. It also updates material
 * stock in material.txt, the vehicle catalogue, and the document counter nast_dok.txt. A store is
 * built from the context, the weighing context and hooks, and begin is called before store, which
 * returns an outcome. The tests check the files, the stock, the error dialogs and the station
 * events after each OK. They cover refusals that write nothing, take-backs after a failed write,
 * repeated OK presses on one store, and two stations sharing one folder under its lock.
 */
#include "catalog/vehicle_store.h"
#include "core/data_file.h"
#include "core/data_lock.h"
#include "core/text_util.h"
#include "support/disk_full.h"
#include "support/workspace.h"
#include "weighing/doc_number.h"
#include "weighing/weighing_files.h"
#include "weighing/weighing_store.h"

#include <gtest/gtest.h>

using namespace tx;
using namespace tx::test;

namespace {

// Direction texts as the dialog shows them; next() sets the loading text when the new mass is
// above the first weighing, and the unloading text otherwise.
const QString loading = QStringLiteral("wydanie (załadunek)");
const QString unloading = QStringLiteral("przyjęcie (rozładunek)");

struct StoreFixture : ::testing::Test {
    Workspace ws;
    WeighingContext wctx;
    StoreHooks hooks;
    MaterialTable table;

    StoreFixture() {
        // Zero decimals, so masses are written as whole numbers such as "12000".
        ws.ctx.settings.Ilosc_miejsc_dziesietnych = 0;
        ws.ctx.settings.Drukowanie_dok_wazenia = 3;
        ws.ctx.settings.Drukowanie_dok_wazenia_norvel = 3;
        // Both catalogue materials start with stock 0 in field 2, which stock() reads. Piasek has
        // code 1, price 10.00 and VAT 23. Żwir has code 2, price 2.00 and VAT "zw.".
        ws.write_data("vat.txt", "23\n8\nzw.\n");
        ws.write_data("material.txt", "Piasek\t0\t0\t0\t10.00\t23\t12.30\t1\t0\n"
                                      "Żwir\t0\t0\t0\t2.00\tzw.\t2.00\t2\t0\n");
        // Tests replace single hooks afterwards, such as print, remember_vehicle and
        // finished_axles. Each store() call picks up the current hooks.
        hooks = default_store_hooks(ws.ctx);
    }

    // Builds a new WeighingStore on each call, so each call stands for a separate opening of the
    // dialog. The mode is set on the shared wctx before the store is built, and original carries
    // the record being edited.
    WeighingStore::Result store(int mode, const DocumentFields& f, std::optional<w_record> original = {}) {
        wctx.weighing_mode = mode;
        WeighingStore s(ws.ctx, wctx, hooks);
        s.begin(original);
        return s.store(f, table);
    }

    // Every document gets the number "dw-1/2024" and registry KR12345 unless a test changes them.
    // A "-" for the second mass and the net stands for a field the dialog leaves unfilled.
    static DocumentFields doc(const QString& time_in, const QString& in, const QString& out = "-",
                              const QString& net = "-") {
        DocumentFields f;
        f.weight_doc = "dw-1/2024";
        f.time_in = time_in;
        f.weight_in = in;
        f.weight_out = out;
        f.weight_net = net;
        f.registry = "KR12345";
        f.operator_name = "ADMINISTRATOR";
        f.vat = "23";
        f.direction = "-";
        return f;
    }

    // An intermediate or final weighing of the on-site line `site`.
    DocumentFields next(const w_record& site, const QString& time_out, double mass, const QString& material) {
        // Keeps the site line's first mass and time and uses the new mass as weight_out. The net
        // is their absolute difference: 4000 to 9000 gives 5000. wctx.site_row identifies the
        // on-site line by document, registry and time.
        DocumentFields f = doc(format_record_time(site.time_in), mass_text(site.weight_in, 0),
                               mass_text(mass, 0), mass_text(std::abs(mass - site.weight_in), 0));
        f.time_out = time_out;
        f.material_name = material;
        f.direction = mass > site.weight_in ? loading : unloading;
        wctx.site_row = {site.weight_doc, site.registry, format_record_time(site.time_in)};
        return f;
    }

    QStringList lines(const QString& name) const { return read_lines_or_empty(ws.ctx.data.file(name)); }
    // Adds a test failure if the file has more or fewer lines than one. An empty or unreadable
    // file gives a default record, so the later field checks fail visibly instead of crashing.
    w_record only_record(const QString& name) const {
        const QStringList l = lines(name);
        EXPECT_EQ(l.size(), 1) << name.toStdString();
        return parse_w_record(l.value(0)).value_or(w_record{});
    }
    // −99999 marks a material that is missing or a stock field that cannot be read.
    double stock(const QString& name) const {
        for (const QString& l : lines("material.txt"))
            if (get_field(l, 0) == name)
                return to_number(get_field(l, 2)).value_or(-99999);
        return -99999;
    }
};

} // namespace

TEST_F(StoreFixture, InitialWeighingWithEmptyFieldsAddsOnlyTheOnSiteLine) {
    // A number the operator cannot edit is stored as the program gave it.
    ws.ctx.settings.Mozliwosc_edycji_numeru_dokumentu_wagowego = false;
    DocumentFields f = doc("2024-03-05, 07:04:09", "12000");
    f.registry.clear();
    f.weight_doc.clear();
    // With an empty registry and document number, the initial weighing still stores and adds only
    // the site line.
    ASSERT_EQ(store(mode_initial, f).outcome, WeighingStore::Outcome::stored);
    const QStringList l = lines("plac.txt");
    ASSERT_EQ(l.size(), 1);
    // An unfinished line keeps time_out empty and weight_out 0, and carries weight_in as its net
    // until the second weighing.
    EXPECT_EQ(get_field(l[0], 8), "");       // time_out
    EXPECT_EQ(get_field(l[0], 10), "0");     // weight_out
    EXPECT_EQ(get_field(l[0], 11), "12000"); // net = weight_in
    EXPECT_EQ(get_field(l[0], 33), "0");
    // Nothing is written to the vehicle catalogue for this weighing.
    EXPECT_FALSE(QFile::exists(ws.ctx.data.pojazdy));
}

TEST_F(StoreFixture, RequiredFieldsRefuseBeforeAnythingIsWritten) {
    struct Case {
        int mode;
        bool reg, mat, cli;
        QString material_code, material_name, client_code, client_name;
        DocField field;
        QString text;
    };
    const Case cases[] = {
        {mode_single, true, false, false, "", "", "", "", DocField::registry,
         "Numer rejestracyjny nie może być pusty!"},
        {mode_single, false, true, false, "", "", "", "", DocField::material_name,
         "Nazwa materiału nie może być pusta!"},
        {mode_single, false, true, false, "", "Piasek", "", "", DocField::none, ""}, // code not needed
        {mode_edit_finished, false, true, false, "", "Piasek", "", "", DocField::material_code,
         "Kod materiału nie może być pusty!"},
        {mode_final, false, false, true, "", "", "", "Firma", DocField::client_code,
         "Kod kontrahenta nie może być pusty!"},
        {mode_intermediate, false, false, true, "", "", "K1", "", DocField::client_name,
         "Nazwa kontrahenta nie może być pusta!"},
        {mode_initial, true, true, true, "", "", "", "", DocField::none, ""}, // checks nothing
    };
    // Each Blad_gdy_brak_* setting turns on one check, and the first missing field is reported
    // with its message. A single weighing needs only the material name, while editing a finished
    // one also needs the code. The initial mode checks nothing even with all three settings on.
    for (const Case& c : cases) {
        ws.ctx.settings.Blad_gdy_brak_nrrej = c.reg;
        ws.ctx.settings.Blad_gdy_brak_material = c.mat;
        ws.ctx.settings.Blad_gdy_brak_klient = c.cli;
        DocumentFields f = doc("2024-03-05, 07:04:09", "12000");
        f.registry.clear();
        f.material_code = c.material_code;
        f.material_name = c.material_name;
        f.client_code = c.client_code;
        f.client_name = c.client_name;
        const RequiredFieldError e = check_required_fields(ws.ctx, c.mode, f);
        EXPECT_EQ(e.field, c.field) << c.mode;
        EXPECT_EQ(e.text, c.text);
    }
    // A refusal writes nothing and names the field.
    ws.ctx.settings.Blad_gdy_brak_nrrej = true;
    DocumentFields f = doc("2024-03-05, 07:04:09", "12000", "4000", "8000");
    f.registry.clear();
    // The refusal comes before any write, so the month file stays empty and the dialog can focus
    // the named field.
    const auto r = store(mode_single, f);
    EXPECT_EQ(r.outcome, WeighingStore::Outcome::refused);
    EXPECT_EQ(r.focus, DocField::registry);
    EXPECT_EQ(ws.dialogs.errors(), QStringList{"Numer rejestracyjny nie może być pusty!"});
    EXPECT_TRUE(lines("202403.txt").isEmpty());
}

TEST_F(StoreFixture, TwoIntermediateWeighingsAndAFinalGiveSummaryAndThreeParts) {
    // Masses 4000, 9000, 15000 and 21000. Each intermediate weighing appends a part to plac_p.txt
    // and restarts the site line from its own mass and time. The restarted line clears the
    // material but keeps the VAT.
    ASSERT_EQ(store(mode_initial, doc("2024-03-05, 07:00:00", "4000")).outcome,
              WeighingStore::Outcome::stored);
    const char* materials[] = {"Piasek", "Żwir"};
    const double masses[] = {9000, 15000};
    const char* times[] = {"2024-03-05, 08:00:00", "2024-03-05, 09:00:00"};
    for (int i = 0; i < 2; ++i) {
        const w_record site = only_record("plac.txt");
        ASSERT_EQ(store(mode_intermediate, next(site, times[i], masses[i], materials[i])).outcome,
                  WeighingStore::Outcome::stored);
    }
    // the on-site line restarted from the last intermediate weighing
    const w_record site = only_record("plac.txt");
    EXPECT_EQ(site.weight_in, 15000);
    EXPECT_EQ(site.weight_net, 15000);
    EXPECT_EQ(format_record_time(site.time_in), "2024-03-05, 09:00:00");
    EXPECT_EQ(site.material_name, "");
    EXPECT_EQ(site.vat, "23");
    EXPECT_EQ(lines("plac_p.txt").size(), 2);

    ASSERT_EQ(store(mode_final, next(site, "2024-03-05, 10:00:00", 21000, "Piasek")).outcome,
              WeighingStore::Outcome::stored);
    // The final weighing writes one summary, 4000 to 21000 with net 17000 as an issue, plus the
    // three parts that chain each mass to the next.
    const w_record sum = only_record("202403.txt");
    EXPECT_EQ(sum.material_name, "<ważenie wielokrotne>");
    EXPECT_EQ(sum.weight_in, 4000);
    EXPECT_EQ(sum.weight_out, 21000);
    EXPECT_EQ(sum.weight_net, 17000);
    EXPECT_EQ(format_record_time(sum.time_in), "2024-03-05, 07:00:00");
    EXPECT_EQ(sum.kind, kind_issue);
    QList<w_record> parts;
    // read_parts finds the parts by document number and registry and returns how many it read.
    ASSERT_EQ(read_parts(ws.ctx.data.file("202403.txt"), "dw-1/2024", "KR12345", &parts, nullptr), 3);
    const double from[] = {4000, 9000, 15000}, to[] = {9000, 15000, 21000};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(parts[i].weight_in, from[i]);
        EXPECT_EQ(parts[i].weight_out, to[i]);
    }
    // each part booked once as an issue: Piasek 5000 + 6000, Żwir 6000
    EXPECT_EQ(stock("Piasek"), -11000);
    EXPECT_EQ(stock("Żwir"), -6000);
}

TEST_F(StoreFixture, MaterialSplitOfAReceiptBooksEachRowsMaterial) {
    // A receipt from 12000 down to 4000, so net 8000, split in the table as 3000 Piasek and 5000
    // Żwir.
    ASSERT_EQ(store(mode_initial, doc("2024-03-05, 07:00:00", "12000")).outcome,
              WeighingStore::Outcome::stored);
    const w_record site = only_record("plac.txt");
    table.set_context(8000, 0, hooks.find_material);
    table.add("1", "Piasek", QString("3000"));
    table.add("2", "Żwir", QString("5000"));
    DocumentFields f = next(site, "2024-03-05, 08:00:00", 4000, "Piasek");
    f.table_layout = true;
    f.weight_dirty = "0";
    ASSERT_EQ(store(mode_final, f).outcome, WeighingStore::Outcome::stored);

    const w_record sum = only_record("202403.txt");
    EXPECT_EQ(sum.material_name, "<ważenie wielokrotne>");
    EXPECT_EQ(sum.weight_net, 8000);
    // Summary totals add the rows: 3000 × 10 = 30000 plus 5000 × 2 = 10000 gives 40000 net. Only
    // Piasek carries VAT, so the gross is 36900 + 10000 = 46900.
    EXPECT_EQ(sum.total_price_net, 40000);
    EXPECT_EQ(sum.total_price_gross, 46900);
    QList<w_record> parts;
    ASSERT_EQ(read_parts(ws.ctx.data.file("202403.txt"), "dw-1/2024", "KR12345", &parts, nullptr), 2);
    EXPECT_EQ(parts[0].material_name, "Piasek");
    // The parts follow the table order, each starting where the previous ended: 12000 − 3000 =
    // 9000, then 9000 − 5000 = 4000.
    EXPECT_EQ(parts[0].weight_in, 12000);
    EXPECT_EQ(parts[0].weight_out, 9000);
    EXPECT_EQ(parts[0].weight_net, 3000);
    EXPECT_EQ(parts[0].price_net, 10);
    EXPECT_EQ(parts[1].weight_in, 9000);
    EXPECT_EQ(parts[1].weight_out, 4000);
    EXPECT_EQ(parts[1].weight_net, 5000);
    EXPECT_EQ(parts[1].vat, "zw.");
    EXPECT_EQ(stock("Piasek"), 3000); // not the whole 8000 of the hidden single field
    EXPECT_EQ(stock("Żwir"), 5000);
}

TEST_F(StoreFixture, MaterialSplitRefusals) {
    // The rows sum to 7000 of the 8000 net, so 1000 stays unassigned.
    table.set_context(8000, 0, hooks.find_material);
    table.add("1", "Piasek", QString("3000"));
    table.add("2", "Żwir", QString("4000"));
    ASSERT_EQ(store(mode_initial, doc("2024-03-05, 07:00:00", "12000")).outcome,
              WeighingStore::Outcome::stored);
    const w_record site = only_record("plac.txt");
    DocumentFields f = next(site, "2024-03-05, 08:00:00", 4000, "");
    f.table_layout = true;
    f.weight_dirty = "150";
    // The deduction is checked first and refused outright. With deduction 0, the 1000 left over
    // refuses the second OK, and neither attempt creates the month file.
    EXPECT_EQ(store(mode_final, f).outcome, WeighingStore::Outcome::refused);
    f.weight_dirty = "0";
    EXPECT_EQ(store(mode_final, f).outcome, WeighingStore::Outcome::refused);
    EXPECT_EQ(
        ws.dialogs.errors(),
        (QStringList{"Przy wyborze wielu materiałów nie można wprowadzać masy opakowania/zanieczyszczeń!",
                     "Brakująca masa jest różna od zera! Popraw tabelę materiałów"}));
    EXPECT_FALSE(QFile::exists(ws.ctx.data.file("202403.txt")));
}

TEST_F(StoreFixture, CancelledPrintStoresNothing) {
    ws.ctx.settings.Drukowanie_dok_wazenia = 1; // receipts only
    int shown = 0;
    bool cancel = true;
    hooks.print = [&](const w_record&, const QList<w_record>&, PrintChoice c, const AxleData&) {
        ++shown;
        EXPECT_TRUE(c.a4);
        return !cancel;
    };
    // Under this setting the hook is called only for the receipt, and it answers true unless
    // cancel is set.
    ASSERT_EQ(store(mode_initial, doc("2024-03-05, 07:00:00", "4000")).outcome,
              WeighingStore::Outcome::stored);
    w_record site = only_record("plac.txt");
    // an issue shows no window with "receipts only"
    EXPECT_EQ(store(mode_final, next(site, "2024-03-05, 08:00:00", 12000, "")).outcome,
              WeighingStore::Outcome::stored);
    EXPECT_EQ(shown, 0);
    EXPECT_TRUE(lines("plac.txt").isEmpty()); // finished: off the site
    // A fresh site line starting at 12000 makes the next final weighing, down to 4000, a receipt.
    // Its print is shown and cancelled.
    site.weight_in = 12000;
    ASSERT_TRUE(append_w_record(site, ws.ctx.data.plac, 0));
    EXPECT_EQ(store(mode_final, next(site, "2024-03-05, 08:00:00", 4000, "Piasek")).outcome,
              WeighingStore::Outcome::refused);
    // The cancelled print refuses the store. The month file keeps just the earlier issue, the site
    // line stays, and Piasek is not booked.
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(lines("202403.txt").size(), 1);
    EXPECT_EQ(lines("plac.txt").size(), 1);
    EXPECT_EQ(stock("Piasek"), 0);
    // a single weighing offers it whatever its kind
    EXPECT_EQ(print_choice(ws.ctx.settings, mode_single, kind_single).a4, true);
}

TEST_F(StoreFixture, SecondOkAfterAFailedCatalogueUpdateDoesNotStoreTwice) {
    // The vehicle hook fails on its first call and works from the second on.
    int attempts = 0;
    hooks.remember_vehicle = [&](const vehicle_record& v) {
        ++attempts;
        return attempts > 1 && remember_vehicle(ws.ctx.data.pojazdy, v);
    };
    DocumentFields f = doc("2024-03-05, 07:04:09", "12000", "4000", "8000");
    f.time_out = f.time_in;
    f.driver = "Jan";
    f.material_name = "Piasek";
    // Per single_weighing_kind, setting 3 gives kind 4, an issue, so 8000 is booked as −8000.
    ws.ctx.settings.Rodzaj_wazenia_pojedynczego = 3;
    wctx.weighing_mode = mode_single;
    WeighingStore s(ws.ctx, wctx, hooks);
    s.begin();
    // The weighing is written and booked before the catalogue update fails, and the store reports
    // catalogue_failed with its own message.
    EXPECT_EQ(s.store(f, table).outcome, WeighingStore::Outcome::catalogue_failed);
    EXPECT_EQ(ws.dialogs.errors(),
              QStringList{"Brak połączenia z bazą pojazdów! Proszę spróbować ponownie za chwilę!"});
    EXPECT_TRUE(s.weighing_written());
    // The second OK on the same store only retries the catalogue update. There is still one month
    // line and stock was booked once.
    EXPECT_EQ(s.store(f, table).outcome, WeighingStore::Outcome::stored);
    EXPECT_EQ(lines("202403.txt").size(), 1);
    EXPECT_EQ(stock("Piasek"), -8000); // booked once
    EXPECT_EQ(lines("pojazdy.txt"), QStringList{"KR12345\tJan\t\t\t\t\t\t\t"});
}

TEST_F(StoreFixture, EditOfAFinishedReceiptBooksTheDifference) {
    // A finished receipt from 12000 to 4000 with net 8000, found by sel_w_record through its
    // number, times, weight_out and registry.
    w_record old;
    old.weight_doc = "dw-7/2024";
    old.registry = "KR12345";
    old.time_in = *parse_record_time(u"2024-03-04, 07:00:00");
    old.time_out = *parse_record_time(u"2024-03-05, 08:00:00");
    old.weight_in = 12000;
    old.weight_out = 4000;
    old.weight_net = 8000;
    old.kind = kind_receipt;
    old.material_name = "Piasek";
    ws.write_data("202403.txt", format_w_record(old, 0) + "\n");
    wctx.sel_w_record = {old.weight_doc, "2024-03-04, 07:00:00", "2024-03-05, 08:00:00", "4000", "KR12345"};
    DocumentFields f = doc("2024-03-04, 07:00:00", "12500", "4000", "8500");
    f.weight_doc = old.weight_doc;
    f.time_out = "2024-03-05, 08:00:00";
    f.material_name = "Piasek";
    f.direction = unloading;
    ASSERT_EQ(store(mode_edit_finished, f, old).outcome, WeighingStore::Outcome::stored);
    // The edit raises the first mass to 12500, so net becomes 8500. Only the difference, 8500 −
    // 8000 = 500, is booked, not the whole new net.
    EXPECT_EQ(stock("Piasek"), 500);
    EXPECT_EQ(only_record("202403.txt").weight_in, 12500);

    // an edited single weighing without direction stays kind 3 and books nothing
    w_record single = old;
    single.time_in = single.time_out;
    single.kind = kind_single;
    ws.write_data("202403.txt", format_w_record(single, 0) + "\n");
    wctx.sel_w_record.time_in = "2024-03-05, 08:00:00";
    f.time_in = f.time_out;
    f.direction = "-";
    ASSERT_EQ(store(mode_edit_finished, f, single).outcome, WeighingStore::Outcome::stored);
    EXPECT_EQ(only_record("202403.txt").kind, kind_single);
    EXPECT_EQ(stock("Piasek"), 500);
}

TEST_F(StoreFixture, IntermediateWeighingThatCannotRestartTheSiteLineLeavesNoPart) {
    ASSERT_EQ(store(mode_initial, doc("2024-03-05, 07:00:00", "4000")).outcome,
              WeighingStore::Outcome::stored);
    // a second, long on-site line makes the rewritten plac.txt larger than the disk allows
    DocumentFields other = doc("2024-03-05, 07:30:00", "5000");
    other.weight_doc = "dw-2/2024";
    other.info = QString(60, u'x');
    other.client_name = QString(200, u'y');
    ASSERT_EQ(store(mode_initial, other).outcome, WeighingStore::Outcome::stored);
    // Snapshot of the site file with both lines, compared after the refused store.
    const QByteArray plac_before = ws.read_bytes(ws.ctx.data.plac);
    const w_record site = parse_w_record(lines("plac.txt")[0]).value();
    const DocumentFields f = next(site, "2024-03-05, 08:00:00", 9000, "Piasek");
    WeighingStore::Result r;
    {
        DiskFull full(300);
        // The store appends the part, fails to rewrite plac.txt within DiskFull's limit, then
        // removes the part again. It leaves the site file byte for byte unchanged and books no
        // stock.
        r = store(mode_intermediate, f);
    }
    EXPECT_EQ(r.outcome, WeighingStore::Outcome::refused);
    EXPECT_EQ(ws.read_bytes(ws.ctx.data.plac), plac_before);
    // the part had been appended and was taken back
    EXPECT_TRUE(QFile::exists(ws.ctx.data.plac_p));
    EXPECT_TRUE(lines("plac_p.txt").isEmpty());
    EXPECT_EQ(stock("Piasek"), 0);
    EXPECT_EQ(ws.dialogs.errors().size(), 1);
}

// Two stations on one data folder open an initial weighing at the same time
// and both show the next number: the one storing second gets the number after
// it, and the counter moves on twice. A number the operator typed stays.
TEST_F(StoreFixture, NewDocumentsOfTwoStationsNeverShareANumber) {
    // The counter file holds the next number and a date. load_next_doc_number reads it into each
    // station's context separately.
    ws.write_data("nast_dok.txt", "7\n2024-03-05\n");
    AppContext second = ws.ctx;
    WeighingContext second_wctx;
    second_wctx.weighing_mode = wctx.weighing_mode = mode_initial;
    second_wctx.weighing_time = wctx.weighing_time = "2024-03-05, 07:04:09";
    load_next_doc_number(ws.ctx);
    load_next_doc_number(second);
    WeighingStore a(ws.ctx, wctx, hooks);
    WeighingStore b(second, second_wctx, default_store_hooks(second));
    a.begin();
    b.begin();
    DocumentFields f = doc("2024-03-05, 07:04:09", "4000");
    f.weight_doc = "dw-7/2024"; // what both dialogs show
    ASSERT_EQ(a.store(f, table).outcome, WeighingStore::Outcome::stored);
    // Station b, storing second with the same shown number, is given 8. The counter ends at 9
    // after both stores, and the file is rewritten with CRLF line ends.
    ASSERT_EQ(b.store(f, table).outcome, WeighingStore::Outcome::stored);
    EXPECT_EQ(a.record().weight_doc, "dw-7/2024");
    EXPECT_EQ(b.record().weight_doc, "dw-8/2024");
    QStringList docs;
    for (const QString& l : lines("plac.txt"))
        docs << get_field(l, 1);
    EXPECT_EQ(docs, (QStringList{"dw-7/2024", "dw-8/2024"}));
    EXPECT_EQ(ws.read_data("nast_dok.txt"), "9\r\n2024-03-05\r\n");

    load_next_doc_number(second);
    b.begin();
    f.weight_doc = "X-1";
    // The typed number is stored as typed, yet the counter still moves from 9 to 10.
    ASSERT_EQ(b.store(f, table).outcome, WeighingStore::Outcome::stored);
    EXPECT_EQ(b.record().weight_doc, "X-1");
    EXPECT_EQ(ws.read_data("nast_dok.txt"), "10\r\n2024-03-05\r\n");
}

// A single weighing prints the number it is stored with; a cancelled print
// gives the number back.
TEST_F(StoreFixture, SingleWeighingPrintsTheNumberTakenAndGivesItBackWhenCancelled) {
    ws.write_data("nast_dok.txt", "7\n2024-03-05\n");
    wctx.weighing_time = "2024-03-05, 07:04:09";
    // The dialog loaded 7, then the file moves to 8 before OK.
    load_next_doc_number(ws.ctx);
    ws.ctx.settings.Drukowanie_dok_wazenia = 0;
    ws.write_data("nast_dok.txt", "8\n2024-03-05\n"); // another station stored dw-7 meanwhile
    QStringList printed;
    bool cancel = true;
    hooks.print = [&](const w_record& r, const QList<w_record>&, PrintChoice, const AxleData&) {
        printed << r.weight_doc;
        return !cancel;
    };
    DocumentFields f = doc("2024-03-05, 07:04:09", "4000");
    f.weight_doc = "dw-7/2024";
    f.material_name = "Piasek";
    wctx.weighing_mode = mode_single;
    WeighingStore dialog_store(ws.ctx, wctx, hooks); // one opening of the dialog, OK pressed twice
    dialog_store.begin();
    // Both OK presses print dw-8, the number current at store time. The cancelled first print is
    // refused and leaves the counter at 8, and the second stores dw-8 and moves it to 9.
    EXPECT_EQ(dialog_store.store(f, table).outcome, WeighingStore::Outcome::refused);
    EXPECT_EQ(ws.read_data("nast_dok.txt"), "8\r\n2024-03-05\r\n");
    cancel = false;
    ASSERT_EQ(dialog_store.store(f, table).outcome, WeighingStore::Outcome::stored);
    EXPECT_EQ(printed, (QStringList{"dw-8/2024", "dw-8/2024"}));
    EXPECT_EQ(get_field(lines("202403.txt").value(0), 1), "dw-8/2024");
    EXPECT_EQ(ws.read_data("nast_dok.txt"), "9\r\n2024-03-05\r\n");
}

// Another station holds the data folder for longer than this one waits: OK
// says so and writes nothing, the dialog stays open, and the next OK stores.
TEST_F(StoreFixture, BusyFolderRefusesOkWithItsMessageAndTheNextOkStores) {
    const DataLockTiming saved = data_lock_timing();
    // The three timing values are saved before the change and put back at the end, so later tests
    // see the usual lock timing.
    set_data_lock_timing({200, 5000, 1000});
    const QString other_station = ws.dir() + "/station2"; // another name for the same folder
    // The link gives the same folder a second path, so a DataLock taken through it contends with
    // the store's own lock.
    ASSERT_TRUE(QFile::link(ws.ctx.data.folder, other_station));
    ws.write_data("nast_dok.txt", "7\n2024-03-05\n");
    wctx.weighing_mode = mode_initial;
    wctx.weighing_time = "2024-03-05, 07:04:09";
    load_next_doc_number(ws.ctx);
    WeighingStore dialog_store(ws.ctx, wctx, hooks);
    dialog_store.begin();
    DocumentFields f = doc("2024-03-05, 07:04:09", "4000");
    f.weight_doc = "dw-7/2024";
    {
        const DataLock held(other_station);
        ASSERT_TRUE(held);
        // The lock held through the link makes OK fail with the busy text. No site file is created
        // and the counter stays at 7.
        EXPECT_EQ(dialog_store.store(f, table).outcome, WeighingStore::Outcome::refused);
    }
    EXPECT_EQ(ws.dialogs.errors(), QStringList{data_lock_busy_text()});
    EXPECT_FALSE(QFile::exists(ws.ctx.data.plac));
    EXPECT_EQ(ws.read_data("nast_dok.txt"), "7\r\n2024-03-05\r\n");
    // The same store object succeeds once the lock is released and keeps dw-7.
    ASSERT_EQ(dialog_store.store(f, table).outcome, WeighingStore::Outcome::stored);
    EXPECT_EQ(get_field(lines("plac.txt").value(0), 1), "dw-7/2024");
    set_data_lock_timing(saved);
}

// A vehicle weighed by axles when it comes loaded and again when it leaves:
// the first weighing's axles wait beside the on-site list, and the finished
// weighing keeps both steps beside its month file, where a reprint finds them.
TEST_F(StoreFixture, AxlesOfBothStepsAreKeptWithTheWeighing) {
    ws.ctx.settings.Drukowanie_dok_wazenia = 0;
    // A limit of 8000 with two axle masses, 7000 and 9000.
    std::optional<AxleSet> on_scale = AxleSet{8000, {7000, 9000}};
    hooks.finished_axles = [&] { return on_scale; };
    AxleData printed;
    hooks.print = [&](const w_record&, const QList<w_record>&, PrintChoice, const AxleData& a) {
        printed = a;
        return true;
    };
    ASSERT_EQ(store(mode_initial, doc("2024-03-05, 07:00:00", "16000")).outcome,
              WeighingStore::Outcome::stored);
    const w_record site = only_record("plac.txt");
    const QString key = site.weight_doc + "\t2024-03-05, 07:00:00\t";
    // Axle lines are keyed by document number and first time. After the key come the step (1 for
    // the first weighing, 2 for the final one), the limit, the axle count and the masses.
    EXPECT_EQ(lines("plac_osie.txt"), QStringList{key + "1\t8000\t2\t7000\t9000"});

    on_scale = AxleSet{7500, {3000, 2500}};
    ASSERT_EQ(store(mode_final, next(site, "2024-04-01, 08:00:00", 5500, "Piasek")).outcome,
              WeighingStore::Outcome::stored);
    // The print hook receives both steps: the first set from plac_osie.txt and the final set from
    // the hook.
    EXPECT_EQ(printed.first, (QList<double>{7000, 9000}));
    EXPECT_EQ(printed.limit_first, 8000);
    EXPECT_EQ(printed.final_masses, (QList<double>{3000, 2500}));
    EXPECT_EQ(printed.limit_final, 7500);
    // the month of the final weighing holds both steps; the site copy is gone
    EXPECT_EQ(lines("202404_osie.txt"),
              (QStringList{key + "1\t8000\t2\t7000\t9000", key + "2\t7500\t2\t3000\t2500"}));
    EXPECT_TRUE(lines("plac_osie.txt").isEmpty());
    const AxleData kept = read_axles(ws.ctx.data.file("202404.txt"), only_record("202404.txt"));
    EXPECT_EQ(kept.first, printed.first);
    EXPECT_EQ(kept.limit_final, 7500);
    EXPECT_EQ(kept.final_masses, printed.final_masses);

    // a single weighing keeps its axles as the final step; a weighing without
    // axles leaves no line
    on_scale = AxleSet{8000, {4000}};
    ASSERT_EQ(store(mode_single, doc("2024-04-02, 09:00:00", "4000")).outcome,
              WeighingStore::Outcome::stored);
    on_scale.reset();
    ASSERT_EQ(store(mode_single, doc("2024-04-02, 10:00:00", "5000")).outcome,
              WeighingStore::Outcome::stored);
    const QStringList april = lines("202404_osie.txt");
    ASSERT_EQ(april.size(), 3);
    // The 09:00 single weighing has axles and adds a step-2 line. The 10:00 one has none and adds
    // no line, so April holds three lines.
    EXPECT_TRUE(april[2].endsWith("\t2024-04-02, 09:00:00\t2\t8000\t1\t4000")) << april[2].toStdString();
}

// Whichever of the two writes fails, the weighing and its axles are either
// both kept or both absent, and the operator is told.
TEST_F(StoreFixture, AFailedWriteLeavesNeitherWeighingNorAxles) {
    // Every weighing in this test has two axles.
    hooks.finished_axles = [] { return std::optional<AxleSet>(AxleSet{8000, {7000, 9000}}); };
    // the axle file cannot grow: the initial weighing is refused whole
    const QString long_line = QString(400, u'x') + "\n";
    // The axle file already holds a 401-character line, so under DiskFull(300) appending to it
    // fails.
    ws.write_data("plac_osie.txt", long_line);
    WeighingStore::Result r;
    {
        DiskFull full(300);
        r = store(mode_initial, doc("2024-03-05, 07:00:00", "16000"));
    }
    EXPECT_EQ(r.outcome, WeighingStore::Outcome::refused);
    // The axle write failed, so the weighing line is not kept either, and one error is shown.
    EXPECT_TRUE(lines("plac.txt").isEmpty());
    EXPECT_EQ(lines("plac_osie.txt").size(), 1);
    EXPECT_EQ(ws.dialogs.errors().size(), 1);

    ws.write_data("plac_osie.txt", "");
    ASSERT_EQ(store(mode_initial, doc("2024-03-05, 07:00:00", "16000")).outcome,
              WeighingStore::Outcome::stored);
    const w_record site = only_record("plac.txt");
    // the month file cannot grow: the axle lines already written go again
    ws.write_data("202403.txt", long_line);
    const QByteArray month_before = ws.read_bytes(ws.ctx.data.file("202403.txt"));
    {
        DiskFull full(300);
        r = store(mode_final, next(site, "2024-03-05, 08:00:00", 5500, "Piasek"));
    }
    EXPECT_EQ(r.outcome, WeighingStore::Outcome::refused);
    EXPECT_EQ(ws.read_bytes(ws.ctx.data.file("202403.txt")), month_before);
    // Axle lines written to the month's axle file before the failure are removed again. The step-1
    // line stays beside the site list for a later final weighing.
    EXPECT_TRUE(lines("202403_osie.txt").isEmpty());
    EXPECT_EQ(lines("plac_osie.txt").size(), 1); // still waiting for the final weighing
    EXPECT_EQ(lines("plac.txt").size(), 1);
    EXPECT_EQ(ws.dialogs.errors().size(), 2);
}

// Axle lines left by an attempt that was not stored (a take-back that
// failed, a station stopped between the two writes) are never read as the
// sets of the weighing stored later under the same key.
TEST_F(StoreFixture, AxleLinesOfAnUnstoredAttemptAreNotReadLater) {
    std::optional<AxleSet> on_scale = AxleSet{8000, {7000, 9000}};
    hooks.finished_axles = [&] { return on_scale; };
    ASSERT_EQ(store(mode_initial, doc("2024-03-05, 07:00:00", "16000")).outcome,
              WeighingStore::Outcome::stored);
    const w_record site = only_record("plac.txt");
    const QString key = site.weight_doc + "\t2024-03-05, 07:00:00\t";
    // A stale step-2 line with three axles under the key the final weighing will use.
    ws.write_data("202403_osie.txt", key + "2\t8000\t3\t1\t2\t3\n");

    on_scale.reset(); // finished without axles this time
    ASSERT_EQ(store(mode_final, next(site, "2024-03-05, 08:00:00", 5500, "Piasek")).outcome,
              WeighingStore::Outcome::stored);
    // Storing the final weighing without axles rewrites the month axle file. The stale line is
    // gone and only the moved step-1 line remains.
    EXPECT_EQ(lines("202403_osie.txt"), QStringList{key + "1\t8000\t2\t7000\t9000"});
    const AxleData kept = read_axles(ws.ctx.data.file("202403.txt"), only_record("202403.txt"));
    EXPECT_EQ(kept.first, (QList<double>{7000, 9000}));
    // No final masses are read back, so the stale set is not taken as this weighing's.
    EXPECT_TRUE(kept.final_masses.isEmpty());
}

// A document number edited on site or after finishing takes the weighing's
// axles along, so the final weighing and a reprint still find them.
TEST_F(StoreFixture, AnEditedDocumentNumberTakesItsAxlesAlong) {
    std::optional<AxleSet> on_scale = AxleSet{8000, {7000, 9000}};
    hooks.finished_axles = [&] { return on_scale; };
    ASSERT_EQ(store(mode_initial, doc("2024-03-05, 07:00:00", "16000")).outcome,
              WeighingStore::Outcome::stored);
    w_record site = only_record("plac.txt");
    wctx.site_row = {site.weight_doc, site.registry, "2024-03-05, 07:00:00"};
    DocumentFields f = doc("2024-03-05, 07:00:00", "16000");
    f.weight_doc = "dw-9/2024";
    // Editing the site line's number from dw-1 to dw-9 rewrites the key of its axle line.
    ASSERT_EQ(store(mode_edit_site, f).outcome, WeighingStore::Outcome::stored);
    EXPECT_TRUE(lines("plac_osie.txt").value(0).startsWith("dw-9/2024\t"))
        << lines("plac_osie.txt").value(0).toStdString();

    site = only_record("plac.txt");
    on_scale = AxleSet{8000, {3000}};
    ASSERT_EQ(store(mode_final, next(site, "2024-03-05, 08:00:00", 3000, "")).outcome,
              WeighingStore::Outcome::stored);
    // (the final weighing's dialog shows the number of doc(): edited again)
    const w_record done = only_record("202403.txt");
    ASSERT_EQ(done.weight_doc, "dw-1/2024");
    // The axles followed the number back to dw-1 through the final weighing, and both steps are
    // found.
    ASSERT_EQ(read_axles(ws.ctx.data.file("202403.txt"), done).first.size(), 2);
    wctx.sel_w_record = {done.weight_doc, "2024-03-05, 07:00:00", "2024-03-05, 08:00:00", "3000", "KR12345"};
    DocumentFields edit = doc("2024-03-05, 07:00:00", "16000", "3000", "13000");
    edit.weight_doc = "dw-10/2024";
    edit.time_out = "2024-03-05, 08:00:00";
    edit.direction = unloading;
    // Renumbering the finished weighing to dw-10 rewrites its axle keys, so read_axles on the new
    // record still finds 7000/9000 and 3000.
    ASSERT_EQ(store(mode_edit_finished, edit, done).outcome, WeighingStore::Outcome::stored);
    const AxleData kept = read_axles(ws.ctx.data.file("202403.txt"), only_record("202403.txt"));
    EXPECT_EQ(kept.first, (QList<double>{7000, 9000}));
    EXPECT_EQ(kept.final_masses, QList<double>{3000});
}

TEST_F(StoreFixture, ListenersHearEachWrittenWeighingOnce) {
    QList<StationEvent> heard;
    // The lambda records every event the workspace's StationEvents emits during the test.
    QObject::connect(&ws.events, &StationEvents::happened, [&](const StationEvent& e) { heard << e; });
    ws.ctx.settings.Blad_gdy_brak_nrrej = true;
    DocumentFields nameless = doc("2024-03-05, 07:00:00", "4000");
    nameless.registry.clear();
    // A refused store writes nothing and so emits nothing.
    ASSERT_EQ(store(mode_single, nameless).outcome, WeighingStore::Outcome::refused);
    EXPECT_TRUE(heard.isEmpty()); // a refused OK wrote nothing

    ASSERT_EQ(store(mode_initial, doc("2024-03-05, 07:00:00", "4000")).outcome, WeighingStore::Outcome::stored);
    const w_record site = only_record("plac.txt");
    const QString site_line = lines("plac.txt").value(0);
    ASSERT_EQ(store(mode_final, next(site, "2024-03-05, 10:00:00", 21000, "Piasek")).outcome,
              WeighingStore::Outcome::stored);
    ASSERT_EQ(heard.size(), 2);
    EXPECT_EQ(heard[0].kind, StationEvent::Kind::weighing_stored);
    EXPECT_EQ(heard[0].mode, mode_initial);
    EXPECT_EQ(heard[0].mass, 4000);
    EXPECT_EQ(heard[0].record, site_line);
    EXPECT_EQ(heard[1].mode, mode_final);
    EXPECT_EQ(heard[1].document, site.weight_doc);
    EXPECT_EQ(heard[1].vehicle, "KR12345");
    // The final event carries the net 21000 − 4000 = 17000 and the month line written. Its time
    // equals the workspace clock in UTC.
    EXPECT_EQ(heard[1].mass, 17000);
    EXPECT_EQ(heard[1].record, lines("202403.txt").value(0));
    EXPECT_EQ(heard[1].at, ws.clock.now().toUTC());
}

// A station stopped between writing a finished line and taking its vehicle off
// site leaves the visit both finished and listed on site. Finishing it again
// (here or at another station) completes that store instead of storing the
// visit twice: the vehicle leaves the site, its stock is booked once, and the
// finished line stays the one written first.
TEST_F(StoreFixture, FinishingAVisitStoredAlreadyOnlyCompletesIt) {
    // The site line starts at 4000.
    ASSERT_EQ(store(mode_initial, doc("2024-03-05, 07:00:00", "4000")).outcome, WeighingStore::Outcome::stored);
    const w_record site = only_record("plac.txt");
    // What the stopped station wrote before it stopped: the finished line only.
    w_record done = site;
    done.time_out = QDateTime(QDate(2024, 3, 5), QTime(9, 0));
    done.weight_out = 21000;
    done.weight_net = 17000;
    done.kind = kind_issue;
    done.material_name = "Piasek";
    // A finished line at 21000 for Piasek is written by hand, as if an earlier store had stopped
    // before taking the vehicle off site.
    ASSERT_TRUE(append_w_record(done, ws.ctx.data.file("202403.txt"), 0));

    ASSERT_EQ(store(mode_final, next(site, "2024-03-05, 10:00:00", 30000, "Żwir")).outcome,
              WeighingStore::Outcome::stored);
    // The second finish, at 30000 for Żwir, matches the existing line and only completes it. The
    // month file keeps the 21000 line, the site line is removed, and Piasek is booked −17000 from
    // that line while Żwir stays at 0.
    EXPECT_EQ(lines("202403.txt").size(), 1);
    EXPECT_EQ(only_record("202403.txt").weight_out, 21000);
    EXPECT_TRUE(lines("plac.txt").isEmpty());
    EXPECT_EQ(stock("Piasek"), -17000);
    EXPECT_EQ(stock("Żwir"), 0);
}
