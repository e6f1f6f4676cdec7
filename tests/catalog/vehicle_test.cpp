// Vehicle catalogue and tare file: file lines, lookups, the catalogue window
// and the edit dialog.

#include "catalog/vehicle_edit_window.h"
#include "catalog/vehicle_store.h"
#include "catalog/vehicle_window.h"
#include "core/data_file.h"
#include "core/text_util.h"
#include "support/disk_full.h"
#include "support/typing.h"
#include "support/workspace.h"

#include <QCollator>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>
#include <QTreeView>
#include <gtest/gtest.h>
#include <set>

#include <algorithm>
#include <numeric>
#include <vector>

using namespace tx;
using tx::test::BoxKind;
using tx::test::Workspace;

namespace {

// Exercises the vehicle catalogue file and the tare file through the store functions, the
// catalogue window TFcars and its edit dialog TFcars_edit, each test on its own Workspace whose
// context supplies file paths, the decimals setting, a dialog recorder and a clipboard. Store
// tests write with add_vehicle, remember_vehicle, replace_vehicle and set_vehicle_tare, then read
// back through find_tare, the card and registry lookups and offered_registries. catalogue_view and
// expect_same_as_fresh_read compare what the kept parsed copy shows with a parse made after
// forget_vehicle_files, so every write must leave the copy matching the file. Window tests queue
// modal handlers and Yes/No answers, then check file contents, list rows and recorded messages.
// write_error is the unnumbered write-failure text.
const QString write_error =
    QStringLiteral("Błąd zapisu do pliku! Dysk zabezpieczony przed zapisem lub brak wolnego miejsca");

// Builds a full nine-field record whose client fields all derive from code: code "7" gives client
// name "Firma 7" and shortname "F7", with a fixed address, NIP "123" and REGON "456"; the card
// stays empty unless given.
vehicle_record vehicle(const QString& reg, const QString& driver, const QString& code,
                       const QString& card = {}) {
    // Brace order is registry, driver, client name, address, client code, NIP, shortname, REGON,
    // card, the same order the file line and the parse use.
    return {reg,
            driver,
            QStringLiteral("Firma ") + code,
            QStringLiteral("ul. Łąkowa 1"),
            code,
            QStringLiteral("123"),
            QStringLiteral("F") + code,
            QStringLiteral("456"),
            card};
}

} // namespace

// One add_vehicle call must leave exactly one line in the file: all nine fields tab-joined, so an
// empty card still leaves a trailing tab, ended by CRLF and encoded in code page 1250.
TEST(VehicleRecord, LinesAreNineTabSeparatedFieldsInCp1250Crlf) {
    Workspace ws;
    // Polish letters in driver and address check the code page 1250 encoding; the empty card field
    // checks the trailing tab.
    const vehicle_record v{QStringLiteral("KR12345"), QStringLiteral("Łukasz Żak"), QStringLiteral("Zakład"),
                           QStringLiteral("Łódź"),    QStringLiteral("7"),          QStringLiteral("NIP"),
                           QStringLiteral("ZAK"),     QStringLiteral("REG"),        QString()};
    // The workspace starts without the catalogue file, so the whole file content compared below is
    // this single line.
    ASSERT_EQ(add_vehicle(ws.ctx.data.pojazdy, v), VehicleWrite::Ok);
    EXPECT_EQ(ws.read_bytes(ws.ctx.data.pojazdy),
              encode_1250(QStringLiteral("KR12345\tŁukasz Żak\tZakład\tŁódź\t7\tNIP\tZAK\tREG\t\r\n")));
    // Formatting then parsing gives the record back field for field, so the two functions agree on
    // field order.
    EXPECT_EQ(parse_vehicle_record(format_vehicle_record(v)), v);
    // Short lines leave fields empty, extra fields are ignored.
    EXPECT_EQ(parse_vehicle_record(u"A\tB").driver, QStringLiteral("B"));
    // With only two fields present, every later field, the card included, parses as an empty
    // string.
    EXPECT_EQ(parse_vehicle_record(u"A\tB").cr_card_id, QString());
    // The ninth field (index 8) is the card; the tenth value "9" is dropped.
    EXPECT_EQ(parse_vehicle_record(u"0\t1\t2\t3\t4\t5\t6\t7\t8\t9").cr_card_id, QStringLiteral("8"));
    // A tare line has four fields: vehicle, trailer, tare and time; the tare stays text here, so
    // "100" is compared as a string and the empty trailer stays empty.
    EXPECT_EQ(parse_vehicle_tare_record(u"WA1\t\t100\t2024-01-01, 10:00:00"),
              (vehicle_tare_record{
                  QStringLiteral("WA1"), {}, QStringLiteral("100"), QStringLiteral("2024-01-01, 10:00:00")}));
}

// find_tare and find_tare_time match vehicle and trailer exactly and case-sensitively, take the
// tare from the first matching line whose tare parses as a number, and take the time from the
// first matching line whatever its tare. For WA1 with no trailer, the empty and "abc" lines are
// skipped for the tare, so 8000.5 wins, while the time comes from the empty first line.
TEST(VehicleTare, FindTareAndTimeByExactPair) {
    Workspace ws;
    ws.write_data(QStringLiteral("pojazdy_tara.txt"), QStringLiteral("WA1\t\t\t\n"
                                                                     "WA1\t\tabc\t2024-01-02, 10:00:00\n"
                                                                     "WA1\t\t8000.5\t2024-01-03, 10:00:00\n"
                                                                     "WA1\tPR1\t9000\t2024-01-04, 10:00:00\n"
                                                                     "wa1\t\t1\t2024-01-05, 10:00:00\n"
                                                                     "WA12\t\t7000\t2024-01-06, 10:00:00\n"));
    // Each case is one vehicle/trailer pair and what both lookups must return; 0 and an empty time
    // mean no line matched.
    const QString path = ws.ctx.data.pojazdy_tara;
    struct Case {
        const char* reg;
        const char* reg2;
        double tare;
        const char* time;
    } cases[] = {
        {"WA1", "", 8000.5, ""}, // first numeric tare; time of the first line, which is empty
        {"WA1", "PR1", 9000, "2024-01-04, 10:00:00"},
        {"wa1", "", 1, "2024-01-05, 10:00:00"}, // case-sensitive
        {"WA12", "", 7000, "2024-01-06, 10:00:00"},
        {"WA", "", 0, ""}, // no prefix match
        {"WA1", "PR", 0, ""},
    };
    // The WA1/PR1 line counts only for that pair, and WA12 never answers WA1 or the reverse.
    for (const auto& c : cases) {
        // Labels any failure with the pair, since the same vehicle appears in several cases.
        SCOPED_TRACE(c.reg + std::string("/") + c.reg2);
        // The exact double compare holds because 8000.5, 9000, 7000, 1 and 0 are all exactly
        // representable.
        EXPECT_EQ(find_tare(path, QString::fromUtf8(c.reg), QString::fromUtf8(c.reg2)), c.tare);
        EXPECT_EQ(find_tare_time(path, QString::fromUtf8(c.reg), QString::fromUtf8(c.reg2)),
                  QString::fromUtf8(c.time));
    }
    // A missing tare file gives tare 0 rather than an error.
    EXPECT_EQ(find_tare(ws.ctx.data.file(QStringLiteral("brak.txt")), QStringLiteral("WA1"), {}), 0);
}

// set_vehicle_tare rewrites every line of the exact vehicle/trailer pair with the new tare and
// stamped time, keeps other lines in place and appends a line when the pair is absent. The tare is
// written with the number of decimals from the settings.
TEST(VehicleTare, SetVehicleTareReplacesEveryLineOfThePairOrAddsOne) {
    Workspace ws;
    // Two decimals: 8000.5 is written as "8000.50" and 9000.125 as "9000.13".
    ws.ctx.settings.Ilosc_miejsc_dziesietnych = 2;
    // Missing file: created with the one line.
    ASSERT_TRUE(set_vehicle_tare(ws.ctx, QStringLiteral("WA1"), QString(), 8000.5));
    // The stamped time is the workspace's time, so the whole line can be compared.
    EXPECT_EQ(ws.read_data(QStringLiteral("pojazdy_tara.txt")),
              QStringLiteral("WA1\t\t8000.50\t2024-03-05, 07:04:09\r\n"));

    // Two WA1/PR1 lines, the first with an empty tare, so the rewrite must reach both and not only
    // the first match.
    ws.write_data(QStringLiteral("pojazdy_tara.txt"), QStringLiteral("WA1\tPR1\t\t\n"
                                                                     "KR2\t\t100\t2024-01-01, 10:00:00\n"
                                                                     "WA1\tPR1\t5\t2024-01-01, 10:00:00"));
    // Before the write the first WA1/PR1 line has no numeric tare, so the second line's 5 is
    // found.
    EXPECT_EQ(find_tare(ws.ctx.data.pojazdy_tara, QStringLiteral("WA1"), QStringLiteral("PR1")), 5);
    // Both WA1/PR1 lines take 12000.00 and the new time, while KR2 keeps its place and values.
    ASSERT_TRUE(set_vehicle_tare(ws.ctx, QStringLiteral("WA1"), QStringLiteral("PR1"), 12000));
    // GD3 has no line yet, so a new one is appended at the end.
    ASSERT_TRUE(set_vehicle_tare(ws.ctx, QStringLiteral("GD3"), QString(), 9000.125));
    // Every line now ends in CRLF, including the old ones and the last old line that had no line
    // end at all.
    EXPECT_EQ(ws.read_data(QStringLiteral("pojazdy_tara.txt")),
              QStringLiteral("WA1\tPR1\t12000.00\t2024-03-05, 07:04:09\r\n"
                             "KR2\t\t100\t2024-01-01, 10:00:00\r\n"
                             "WA1\tPR1\t12000.00\t2024-03-05, 07:04:09\r\n"
                             "GD3\t\t9000.13\t2024-03-05, 07:04:09\r\n"));
    // The lookups see the new content at once.
    EXPECT_EQ(find_tare(ws.ctx.data.pojazdy_tara, QStringLiteral("WA1"), QStringLiteral("PR1")), 12000);
    // A successful write records no error dialog.
    EXPECT_TRUE(ws.dialogs.errors().isEmpty());
}

// A failed tare write returns false, leaves the file byte-for-byte as before and shows one error
// per failure. Replacing a line and appending a line report the unnumbered text, while creating a
// missing file reports the text numbered 3.
TEST(VehicleTare, FailedWriteKeepsTheFileAndShowsTheNumberedText) {
    Workspace ws;
    ws.write_data(QStringLiteral("pojazdy_tara.txt"), QStringLiteral("WA1\t\t100\t2024-01-01, 10:00:00\n"));
    // Raw bytes are kept so the comparison below also catches changes in encoding or line ends.
    const QByteArray before = ws.read_bytes(ws.ctx.data.pojazdy_tara);
    {
        // The disk is full only inside this block; the reads after it need working writes again.
        test::DiskFull full;
        // WA1 exists, so this goes through replacing; KR9 is new, so the next call goes through
        // appending.
        EXPECT_FALSE(set_vehicle_tare(ws.ctx, QStringLiteral("WA1"), QString(), 200));
        EXPECT_FALSE(set_vehicle_tare(ws.ctx, QStringLiteral("KR9"), QString(), 200));
    }
    EXPECT_EQ(ws.read_bytes(ws.ctx.data.pojazdy_tara), before);
    // The lookup still sees the old tare of 100 after the failed writes.
    EXPECT_EQ(find_tare(ws.ctx.data.pojazdy_tara, QStringLiteral("WA1"), {}), 100);

    // With the file gone, the next write must create it.
    QFile::remove(ws.ctx.data.pojazdy_tara);
    {
        test::DiskFull full;
        EXPECT_FALSE(set_vehicle_tare(ws.ctx, QStringLiteral("WA1"), QString(), 200));
    }
    // A failed creation leaves no empty or partial file behind.
    EXPECT_FALSE(QFileInfo::exists(ws.ctx.data.pojazdy_tara));
    // Three failures give three texts, in the order of the calls.
    EXPECT_EQ(
        ws.dialogs.errors(),
        (QStringList{write_error, write_error,
                     QStringLiteral("Błąd zapisu do pliku (3)! Dysk zabezpieczony przed zapisem lub brak "
                                    "wolnego miejsca")}));
    // The ReplaceFailed result maps to the text numbered 2, without a write being needed.
    EXPECT_EQ(vehicle_write_error_text(VehicleWrite::ReplaceFailed),
              QStringLiteral(
                  "Błąd zapisu do pliku (2)! Dysk zabezpieczony przed zapisem lub brak wolnego miejsca"));
}

// Card lookups compare the ninth field exactly and case-sensitively and return the first matching
// line: C1 appears on WA2 and WA3, so WA2 is returned, and C10 does not match c10.
TEST(VehicleLookup, CardLookupsTakeTheFirstExactMatch) {
    Workspace ws;
    ws.write_data(QStringLiteral("pojazdy.txt"), QStringLiteral("WA1\tJan\t\t\t\t\t\t\t\n"
                                                                "WA2\tEwa\tFirma\t\t\t\t\t\tC1\n"
                                                                "WA3\tOla\t\t\t\t\t\t\tC1\n"
                                                                "WA4\tAla\t\t\t\t\t\t\tc10\n"));
    const QString path = ws.ctx.data.pojazdy;
    EXPECT_EQ(registry_by_card(path, QStringLiteral("C1")), QStringLiteral("WA2"));
    // The whole line is returned without its line end.
    EXPECT_EQ(vehicle_line_by_card(path, QStringLiteral("C1")),
              QStringLiteral("WA2\tEwa\tFirma\t\t\t\t\t\tC1"));
    EXPECT_EQ(registry_by_card(path, QStringLiteral("C10")), QString());
    EXPECT_EQ(registry_by_card(path, QStringLiteral("c10")), QStringLiteral("WA4"));
    // A missing file gives an empty registration, not an error.
    EXPECT_EQ(registry_by_card(ws.ctx.data.file(QStringLiteral("brak.txt")), QStringLiteral("C1")),
              QString());

    // A line appended behind the module's back is seen by the next lookup.
    ASSERT_TRUE(append_line(path, QStringLiteral("WA5\tOla\t\t\t\t\t\t\tNEW")));
    EXPECT_EQ(registry_by_card(path, QStringLiteral("NEW")), QStringLiteral("WA5"));
}

// vehicle_details_by_registry gathers the drivers of every line whose start matches the
// registration, each driver once at his last position. It fills the client from the last matching
// line with client data and returns whether such a line existed. A registration written with
// blanks also matches the same text without them, and the reverse, unless a line matches as
// written.
TEST(VehicleLookup, DetailsByRegistry) {
    Workspace ws;
    ws.write_data(QStringLiteral("pojazdy.txt"),
                  QStringLiteral("WA123\tJan\tAlfa\tAdr A\tA1\tNA\tALF\tRA\t\n"
                                 "WA1234\tEwa\t\t\t\t\t\t\t\n"
                                 "WA123\tJan\tBeta\tAdr B\tB1\tNB\tBET\tRB\t\n"
                                 "WA1234\tOla\t\t\t\t\t\t\t\n"
                                 "KR98765\tPiotr\tGamma\tAdr G\tG1\tNG\tGAM\tRG\t\n"
                                 "GD 555\tAdam\tDelta\tAdr D\tD1\tND\tDEL\tRD\t\n"
                                 "GD555\tZenon\t\t\t\t\t\t\t\n"));
    // Each case gives the registration and extra driver typed, then the expected result, driver
    // list and client code.
    const QString path = ws.ctx.data.pojazdy;
    struct Case {
        const char* registry;
        const char* driver;
        bool found;
        QStringList drivers;
        const char* client_code;
    } cases[] = {
        // Prefix on the whole line: WA123 takes WA1234 too; Jan once, at his last place.
        {"WA123", "", true, {"Ewa", "Jan", "Ola"}, "B1"},
        {"WA123", "Nowy", true, {"Ewa", "Jan", "Ola", "Nowy"}, "B1"},
        {"WA1234", "Ola", false, {"Ewa", "Ola"}, "keep"},
        // The display form with a blank finds the registration without one, and back.
        {"KR 98765", "", true, {"Piotr"}, "G1"},
        {"GD5 55", "", true, {"Adam", "Zenon"}, "D1"},
        // An exact match exists: only it counts.
        {"GD 555", "", true, {"Adam"}, "D1"},
        {"XX1", "Kto", false, {"Kto"}, "keep"},
    };
    // For WA1234 both matching lines have empty client fields, so the call reports false and the
    // client keeps "keep", while the drivers are still listed.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.registry);
        // The list is seeded with "old" to show the call replaces the list rather than appending
        // to it.
        QStringList drivers{QStringLiteral("old")};
        // Client code and phone are preset so the cases can tell what the call overwrites.
        client_record client;
        client.code = QStringLiteral("keep");
        client.tel = QStringLiteral("tel");
        EXPECT_EQ(vehicle_details_by_registry(path, QString::fromUtf8(c.registry),
                                              QString::fromUtf8(c.driver), drivers, client),
                  c.found);
        EXPECT_EQ(drivers, c.drivers);
        EXPECT_EQ(client.code, QString::fromUtf8(c.client_code));
        // The phone is never taken from the catalogue line, which has no phone field, so the
        // preset value survives every case.
        EXPECT_EQ(client.tel, QStringLiteral("tel"));
    }
    // A fresh client record shows every client field taken from the last WA123 line with client
    // data (Beta), with the phone left empty.
    QStringList drivers;
    client_record client;
    ASSERT_TRUE(vehicle_details_by_registry(path, QStringLiteral("WA123"), {}, drivers, client));
    EXPECT_EQ(client, (client_record{QStringLiteral("Beta"),
                                     QStringLiteral("Adr B"),
                                     QStringLiteral("BET"),
                                     QStringLiteral("NB"),
                                     QStringLiteral("B1"),
                                     QStringLiteral("RB"),
                                     {}}));
}

// remember_vehicle appends a registration only when the catalogue does not have it yet and writes
// the card as empty. remember_trailer_pair writes a vehicle/trailer pair once, with empty tare and
// time. Calls that write nothing still return true.
TEST(VehicleStore, WeighingRemembersNewVehiclesAndTrailerPairsOnce) {
    Workspace ws;
    vehicle_record v = vehicle(QStringLiteral("WA1"), QStringLiteral("Jan"), QStringLiteral("1"));
    // The card is set only to show it is not written.
    v.cr_card_id = QStringLiteral("ignored");
    ASSERT_TRUE(remember_vehicle(ws.ctx.data.pojazdy, v));
    ASSERT_TRUE(remember_vehicle(ws.ctx.data.pojazdy, v));
    // This record has registration and client code but no driver or client name, and the file
    // afterwards holds no line for it.
    ASSERT_TRUE(
        remember_vehicle(ws.ctx.data.pojazdy, {QStringLiteral("WA2"), {}, {}, {}, QStringLiteral("9")}));
    ASSERT_TRUE(
        remember_trailer_pair(ws.ctx.data.pojazdy_tara, QStringLiteral("WA1"), QStringLiteral("PR1")));
    ASSERT_TRUE(
        remember_trailer_pair(ws.ctx.data.pojazdy_tara, QStringLiteral("WA1"), QStringLiteral("PR1")));
    // A pair with an empty trailer adds no tare line.
    ASSERT_TRUE(remember_trailer_pair(ws.ctx.data.pojazdy_tara, QStringLiteral("WA1"), QString()));
    v.cr_card_id.clear();
    // The card is cleared so the expected line matches what was written: one line, despite two
    // calls.
    EXPECT_EQ(ws.read_data(QStringLiteral("pojazdy.txt")), format_vehicle_record(v) + QStringLiteral("\r\n"));
    EXPECT_EQ(ws.read_data(QStringLiteral("pojazdy_tara.txt")), QStringLiteral("WA1\tPR1\t\t\r\n"));
}

namespace {

// What the lookups show of the catalogue: the list in order, a search, the
// offered registrations and the details of a registration.
struct CatalogueView {
    // list holds every list line in order, search the lines matching "JAN", offered and offered_w
    // the registrations offered for nothing and for "w" typed, drivers and client the details of
    // "WA 1".
    QStringList list, search, offered, offered_w, drivers;
    QString client;
    // Defaulted equality compares all seven members.
    bool operator==(const CatalogueView&) const = default;
};

// Runs every lookup once, which also builds each kept index, so a later write has to update them
// all. The fourth argument of load_vehicle_list is the number of decimals in the tare column, and
// a failed load counts as an empty list.
CatalogueView catalogue_view(const Workspace& ws) {
    CatalogueView v;
    const QString vehicles = ws.ctx.data.pojazdy, tares = ws.ctx.data.pojazdy_tara;
    for (const auto& row : load_vehicle_list(vehicles, tares, {}, 0).value_or(QList<vehicle_list_row>{}))
        v.list << row.line;
    for (const auto& row :
         load_vehicle_list(vehicles, tares, QStringLiteral("JAN"), 0).value_or(QList<vehicle_list_row>{}))
        v.search << row.line;
    // An empty typed text fills offered and "w" fills offered_w.
    for (const QString& typed : {QString(), QStringLiteral("w")}) {
        const RegistryChoices c = offered_registries(vehicles, typed);
        for (int i = 0; i < c.size(); ++i)
            (typed.isEmpty() ? v.offered : v.offered_w) << c.at(i);
    }
    client_record client;
    // The blank form "WA 1" also tests the blank-insensitive match; the found flag is not needed
    // here.
    vehicle_details_by_registry(vehicles, QStringLiteral("WA 1"), {}, v.drivers, client);
    v.client = client.name;
    return v;
}

// The view kept in memory and the view of a fresh read must agree.
void expect_same_as_fresh_read(const Workspace& ws) {
    // The kept view must be taken before forget_vehicle_files; taken after, both views would come
    // from a fresh parse and the check would prove nothing.
    const CatalogueView kept = catalogue_view(ws);
    forget_vehicle_files();
    const CatalogueView fresh = catalogue_view(ws);
    // Each member is compared on its own so a failure names the lookup that went stale.
    EXPECT_EQ(kept.list, fresh.list);
    EXPECT_EQ(kept.search, fresh.search);
    EXPECT_EQ(kept.offered, fresh.offered);
    EXPECT_EQ(kept.offered_w, fresh.offered_w);
    EXPECT_EQ(kept.drivers, fresh.drivers);
    EXPECT_EQ(kept.client, fresh.client);
}

} // namespace

// Offered registrations come from the catalogue upper-cased, once each, sorted and filtered by a
// case-insensitive prefix. The five-character WA123 is left out while the seven-character ones are
// offered. The limit caps the count: 1 keeps only the first.
TEST(VehicleStore, OfferedRegistrationsAreLongOnesUpperCasedOnceSortedByPrefix) {
    Workspace ws;
    ws.write_data(QStringLiteral("pojazdy.txt"), QStringLiteral("wa12345\tJan\t\t\t\t\t\t\t\n"
                                                                "WA12345\tEwa\t\t\t\t\t\t\t\n"
                                                                "WA123\tShort\t\t\t\t\t\t\t\n"
                                                                "KR99999\tOla\t\t\t\t\t\t\t\n"
                                                                "WA10000\tPiotr\t\t\t\t\t\t\t\n"));
    // Copies the choices into a list through size and at, since RegistryChoices is compared only
    // through those.
    auto offered = [&](const QString& typed, int limit) {
        const RegistryChoices c = offered_registries(ws.ctx.data.pojazdy, typed, limit);
        QStringList items;
        for (int i = 0; i < c.size(); ++i)
            items << c.at(i);
        return items;
    };
    // wa12345 and WA12345 give one entry.
    EXPECT_EQ(offered({}, 50000), (QStringList{"KR99999", "WA10000", "WA12345"}));
    EXPECT_EQ(offered(QStringLiteral("wa1"), 50000), (QStringList{"WA10000", "WA12345"}));
    EXPECT_EQ(offered(QStringLiteral("WA1"), 1), QStringList{"WA10000"});
    EXPECT_TRUE(offered(QStringLiteral("WX"), 50000).isEmpty());
    EXPECT_TRUE(offered_registries(ws.ctx.data.file(QStringLiteral("brak.txt")), {}).isEmpty());

    // Trailers are read from the tare file: lines of exactly the vehicle KR12345 with a non-empty
    // trailer, upper-cased, once each and sorted, so kr1 and KR1 give KR1, while KR123456 and
    // KR99999 add nothing.
    ws.write_data(QStringLiteral("pojazdy_tara.txt"), QStringLiteral("KR12345\tkr1\t\t\n"
                                                                     "KR12345\tWA2\t\t\n"
                                                                     "KR12345\t\t4000\t\n"
                                                                     "KR99999\tKR3\t\t\n"
                                                                     "KR123456\tKR4\t\t\n"
                                                                     "KR12345\tKR1\t\t\n"));
    const QString tares = ws.ctx.data.pojazdy_tara;
    EXPECT_EQ(trailer_registries(tares, QStringLiteral("KR12345"), {}), (QStringList{"KR1", "WA2"}));
    // A typed "w" keeps trailers starting with W in either case.
    EXPECT_EQ(trailer_registries(tares, QStringLiteral("KR12345"), QStringLiteral("w")), QStringList{"WA2"});
    // With no vehicle given, no trailers are offered.
    EXPECT_TRUE(trailer_registries(tares, {}, {}).isEmpty());
}

// Appending and replacing update the parsed copy instead of dropping it; what
// the lookups then show is what a fresh read of the file shows. A change by
// another station is seen at the next lookup.
TEST(VehicleStore, ParsedCopyFollowsOwnWritesAndOtherStations) {
    // Writes are done on a file whose indexes are already built, so they must update the parsed
    // copy; expect_same_as_fresh_read then proves each update matches a fresh parse.
    Workspace ws;
    const QString path = ws.ctx.data.pojazdy;
    ws.write_data(QStringLiteral("pojazdy.txt"), QStringLiteral("WB22222\tJan\tFirma B\t\t2\t\t\t\t\n"
                                                                "WA11111\tOla\t\t\t\t\t\t\t\n"
                                                                "KR33333\tJanina\tFirma K\t\t3\t\t\t\t\n"));
    catalogue_view(ws); // every index built
    // The blank-written registration lets the "WA 1" details lookup match it as written.
    ASSERT_EQ(
        add_vehicle(path, vehicle(QStringLiteral("WA 10000"), QStringLiteral("Jan"), QStringLiteral("1"))),
        VehicleWrite::Ok);
    ASSERT_TRUE(remember_vehicle(
        path, vehicle(QStringLiteral("WA12345"), QStringLiteral("Jan"), QStringLiteral("4"))));
    // A character outside the code page is kept as the file keeps it.
    ASSERT_TRUE(remember_vehicle(
        path, vehicle(QStringLiteral("WA55555"), QStringLiteral("Иван"), QStringLiteral("6"))));
    // Three lines were appended to an indexed file; the offered list and client must reflect them
    // without a reload.
    const CatalogueView after_append = catalogue_view(ws);
    EXPECT_TRUE(after_append.offered.contains(QStringLiteral("WA12345")));
    EXPECT_EQ(after_append.client, QStringLiteral("Firma 1")); // the display form finds WA 10000
    expect_same_as_fresh_read(ws);

    // Rebuilds every index so the replace below must update warm indexes, not cold ones.
    catalogue_view(ws);
    // The old line is given exactly as in the file, without its line end.
    ASSERT_EQ(replace_vehicle(path, QStringLiteral("WA11111\tOla\t\t\t\t\t\t\t"),
                              vehicle(QStringLiteral("WA11112"), QStringLiteral("Jan"), QStringLiteral("5"))),
              VehicleWrite::Ok);
    const CatalogueView after_replace = catalogue_view(ws);
    EXPECT_FALSE(after_replace.offered.contains(QStringLiteral("WA11111")));
    EXPECT_TRUE(after_replace.offered.contains(QStringLiteral("WA11112")));
    expect_same_as_fresh_read(ws);

    // A vehicle already there is found through the index: nothing appended.
    const int lines_before = int(read_lines_or_empty(path).size());
    ASSERT_TRUE(remember_vehicle(
        path, vehicle(QStringLiteral("WA12345"), QStringLiteral("Jan"), QStringLiteral("4"))));
    // WA12345 was already written, so the file keeps its line count.
    EXPECT_EQ(read_lines_or_empty(path).size(), lines_before);

    // Another station appends (a whole line, then half of one, then its
    // rest): the copy takes each whole line as it comes.
    catalogue_view(ws);
    // Writes raw bytes past the store, as another station would; the ASSERT inside returns from
    // the lambda only.
    auto append_bytes = [&](const QByteArray& bytes) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::Append));
        f.write(bytes);
    };
    // A whole line with CRLF appears in the next list.
    append_bytes("WZ44444\tOla\tFirma Z\t\t8\t\t\t\t\r\n");
    EXPECT_TRUE(catalogue_view(ws).list.contains(QStringLiteral("WZ44444\tOla\tFirma Z\t\t8\t\t\t\t")));
    // Half a line, without a line end, must not be taken, so WZ66666 is not offered yet.
    append_bytes("WZ66666\tEwa\t");
    EXPECT_FALSE(catalogue_view(ws).offered.contains(QStringLiteral("WZ66666")));
    // The rest completes the line, which then becomes visible.
    append_bytes("Firma E\t\t9\t\t\t\t\r\n");
    EXPECT_TRUE(catalogue_view(ws).offered.contains(QStringLiteral("WZ66666")));
    expect_same_as_fresh_read(ws);

    // Another station rewrites the file.
    catalogue_view(ws);
    // The rewrite shortens the file, so the kept copy must be dropped rather than extended.
    ws.write_data(QStringLiteral("pojazdy.txt"), QStringLiteral("WX55555\tJan\t\t\t\t\t\t\t\n"));
    EXPECT_EQ(catalogue_view(ws).offered, QStringList{"WX55555"});

    // A file without a final line end: the appended line glues onto the last
    // one, and the lookups show the file as it is.
    catalogue_view(ws);
    // The file now ends without a line end after the registration and driver fields.
    ws.write_data(QStringLiteral("pojazdy.txt"), QStringLiteral("WX55555\tJan"));
    catalogue_view(ws);
    // The new line glues onto the unended last line; the check below only requires the kept copy
    // to match a fresh parse of that file.
    ASSERT_TRUE(remember_vehicle(
        path, vehicle(QStringLiteral("WA77777"), QStringLiteral("Ewa"), QStringLiteral("7"))));
    expect_same_as_fresh_read(ws);
}

// The files read ahead on another thread, over and over, while this station
// writes and another rewrites: every lookup still shows the file as it is.
TEST(VehicleStore, ReadingAheadOnAnotherThreadKeepsLookupsRight) {
    Workspace ws;
    const QString path = ws.ctx.data.pojazdy;
    ws.write_data(QStringLiteral("pojazdy.txt"), QStringLiteral("WB22222\tJan\tFirma B\t\t2\t\t\t\t\n"));
    ws.write_data(QStringLiteral("pojazdy_tara.txt"), QStringLiteral("WB22222\t\t8000\t\n"));
    {
        VehicleFilesWarmer warmer(path, ws.ctx.data.pojazdy_tara, std::chrono::milliseconds(0));
        for (int round = 0; round < 20; ++round) {
            // Registrations WA10000 to WA10019, seven characters, long enough to be offered.
            const QString reg = QStringLiteral("WA%1").arg(10000 + round);
            ASSERT_EQ(add_vehicle(path, vehicle(reg, QStringLiteral("Jan"), QStringLiteral("1"))),
                      VehicleWrite::Ok);
            // The added vehicle must be offered at once, whatever the other thread last read.
            EXPECT_TRUE(catalogue_view(ws).offered.contains(reg));
            ASSERT_TRUE(
                remember_vehicle(path, vehicle(reg + u'1', QStringLiteral("Ola"), QStringLiteral("2"))));
            // The line just added is replaced by reg+'2', so reg must vanish from the offered list
            // and reg+'2' appear.
            ASSERT_EQ(replace_vehicle(
                          path,
                          format_vehicle_record(vehicle(reg, QStringLiteral("Jan"), QStringLiteral("1"))),
                          vehicle(reg + u'2', QStringLiteral("Ewa"), QStringLiteral("3"))),
                      VehicleWrite::Ok);
            const CatalogueView view = catalogue_view(ws);
            EXPECT_FALSE(view.offered.contains(reg));
            EXPECT_TRUE(view.offered.contains(reg + u'2'));
            // Rounds 2, 7, 12 and 17 reduce the file to one WX line after that round's own writes.
            if (round % 5 == 2) // another station rewrites the file
                ws.write_data(QStringLiteral("pojazdy.txt"),
                              QStringLiteral("WX%1\tJan\t\t\t\t\t\t\t\n").arg(round));
        }
        // After the rewrite in round 17, rounds 18 and 19 each leave reg+'1' and reg+'2', so 1 + 2
        // * 2 = 5 lines.
        EXPECT_EQ(catalogue_view(ws).list.size(), 1 + 2 * 2); // the last rewrite and two rounds since
        expect_same_as_fresh_read(ws);
    }
    // The warmer is gone here; the kept copy must still match a fresh parse.
    expect_same_as_fresh_read(ws);
}

// ---- the window ------------------------------------------------------------

namespace {

// The workspace is declared before the window, so it is built first and the window gets a live
// context.
struct CarsFixture : ::testing::Test {
    Workspace ws;
    TFcars cars{ws.ctx};

    // Scripts the edit dialog: fills it (client through the picker hook) and presses OK.
    void script_editor(const vehicle_record& v) {
        ws.dialogs.modal_handlers.push_back([v](QDialog& d) {
            auto& e = dynamic_cast<TFcars_edit&>(d);
            e.Eregistry->setText(v.registry);
            e.Edriver->setText(v.driver);
            e.Ecr_card_id->setText(v.cr_card_id);
            e.pick_client = [v] {
                client_record c{v.client_name, v.client_address, v.client_shortname,   v.client_nip,
                                v.client_code, v.client_regon,   QStringLiteral("tel")};
                return std::optional<client_record>(c);
            };
            e.client_clicked();
            e.ok_clicked();
            return e.result() == QDialog::Accepted;
        });
    }
    // Reads cell text from the window's list for the given row and column.
    QString row_text(int row, int column) const { return cars.list().text(row, column); }
};

} // namespace

// The list is sorted by registration as text, so WB10 comes before WB2. A short line fills its
// missing columns with empty text. The tare columns show only the vehicle's own line, without a
// trailer, and a vehicle without one shows a zero tare formatted with two decimals and an empty
// time.
TEST_F(CarsFixture, ListShowsRowsSortedWithTheTareOfTheVehicleAlone) {
    ws.ctx.settings.Ilosc_miejsc_dziesietnych = 2;
    // Activating without a catalogue file warns once and leaves the list empty.
    cars.activate();
    EXPECT_EQ(ws.dialogs.texts(BoxKind::Warning),
              QStringList{QStringLiteral("Nie znaleziono pliku z pojazdami!")});
    EXPECT_EQ(cars.list().size(), 0);

    ws.write_data(QStringLiteral("pojazdy.txt"),
                  QStringLiteral("WB2\tEwa\tFirma\tAdres\tK1\tNIP\tSKR\tREG\tC9\n"
                                 "WA1\tJan\n"
                                 "WB10\tOla\t\t\t\t\t\t\t\n"));
    // The PR line's tare 111 belongs to the trailer pair, so the row shows 8000.00.
    ws.write_data(QStringLiteral("pojazdy_tara.txt"), QStringLiteral("WB2\tPR\t111\t2024-01-01, 10:00:00\n"
                                                                     "WB2\t\t8000\t2024-02-01, 10:00:00\n"));
    cars.activate();
    ASSERT_EQ(cars.list().size(), 3);
    EXPECT_EQ(row_text(0, 0), QStringLiteral("WA1"));
    EXPECT_EQ(row_text(1, 0), QStringLiteral("WB10"));
    EXPECT_EQ(row_text(2, 0), QStringLiteral("WB2"));
    // Column order: registration, driver, client code, shortname, name, address, NIP, REGON, tare,
    // time, card.
    const QStringList wb2{
        "WB2", "Ewa", "K1", "SKR", "Firma", "Adres", "NIP", "REG", "8000.00", "2024-02-01, 10:00:00", "C9"};
    for (int c = 0; c < 11; ++c)
        EXPECT_EQ(row_text(2, c), wb2[c]) << c;
    EXPECT_EQ(row_text(0, 8), QStringLiteral("0.00"));
    EXPECT_EQ(row_text(0, 9), QString());
    // After loading, the first row is selected.
    EXPECT_EQ(cars.selected_row(), 0);

    // The copy holds a header row then every row, tab-separated with each line ended by CRLF, in
    // list order.
    cars.copy_clicked();
    EXPECT_EQ(
        ws.clipboard.content,
        QStringLiteral("Nr rej.\tKierowca\tKod kontrah.\tSkrót kontrah.\tKontrahent\tAdres kontrahenta\tNIP "
                       "kontrahenta\tREGON kontrahenta\tTara\tCzas tarowania\tKarta czytnika\r\n"
                       "WA1\tJan\t\t\t\t\t\t\t0.00\t\t\r\n"
                       "WB10\tOla\t\t\t\t\t\t\t0.00\t\t\r\n"
                       "WB2\tEwa\tK1\tSKR\tFirma\tAdres\tNIP\tREG\t8000.00\t2024-02-01, 10:00:00\tC9\r\n"));
}

// The list order is computed once per file from precomputed collation data;
// it must be the stable sort of the lines by the collator in every locale, and
// the tare columns must agree with the single lookups.
TEST(VehicleList, OrderMatchesAStableCollatorSortAndTaresMatchTheLookups) {
    Workspace ws;
    // The registrations mix case, Polish letters, a blank, long digit runs, an empty one, a
    // control character and three equal WA1 entries, where only the stable sort keeps file order.
    // SOLO is written with no other fields.
    const QStringList regs{"WB2",          "wa1",          "WA1",        "Ł10", "LZ1",  "ŁA",
                           "ĄB",           "AB",           "Ab",         "ab",  "WA 1", "WA12",
                           "WA1234567890", "WA1234567891", "WA12345678", "",    "12",   "1",
                           "WA1\u0001",    "WA1",          "żuk",        "Zuk", "WA1",  "SOLO"};
    QStringList lines;
    for (int i = 0; i < regs.size(); ++i)
        lines.append(regs[i] == u"SOLO" ? regs[i] : regs[i] + QStringLiteral("\tD%1\tFirma").arg(i));
    ws.write_data(QStringLiteral("pojazdy.txt"), lines.join(u'\n') + u'\n');
    // Tare lines with leading zeros, a leading blank, a comma, an exponent, a minus sign, a huge
    // number or missing fields; whatever find_tare makes of each, the list must show the same.
    ws.write_data(QStringLiteral("pojazdy_tara.txt"), QStringLiteral("WA1\tPR\t999\t2024-01-01, 10:00:00\n"
                                                                     "WA1\t\tabc\t2024-01-02, 10:00:00\n"
                                                                     "WA1\t\t0080\t2024-01-03, 10:00:00\n"
                                                                     "WB2\t\t 80\t2024-01-04, 10:00:00\n"
                                                                     "WB2\t\t1,5\t2024-01-05, 10:00:00\n"
                                                                     "AB\t\t123456789012345678\t\n"
                                                                     "Ab\t\t-5\n"
                                                                     "ab\t\t1e3\t2024-01-06, 10:00:00\n"
                                                                     "Ł10\t\t12.5\t2024-01-07, 10:00:00\n"
                                                                     "SOLO\n"
                                                                     "12\t\t\t2024-01-08, 10:00:00\n"
                                                                     "12\t\t7\t2024-01-09, 10:00:00\n"));
    const QString vehicles = ws.ctx.data.pojazdy, tares = ws.ctx.data.pojazdy_tara;
    // Keeps the current default locale so it can be restored after the loop.
    const QLocale saved;
    for (const QLocale& locale : {QLocale::c(), QLocale(QLocale::Polish, QLocale::Poland),
                                  QLocale(QLocale::English, QLocale::UnitedStates)}) {
        SCOPED_TRACE(locale.name().toStdString());
        QLocale::setDefault(locale);
        // Drops the kept files so each locale computes its own order and does not reuse the
        // previous one.
        forget_vehicle_files();
        // A default-built QCollator uses the default locale just set.
        const QCollator collator;
        std::vector<int> expected(size_t(lines.size()));
        // Sorts line indices, not lines, so equal keys keep their file order and each row can be
        // compared with its source line.
        std::iota(expected.begin(), expected.end(), 0);
        std::stable_sort(expected.begin(), expected.end(), [&](int a, int b) {
            return collator.compare(field_view(lines[a], 0), field_view(lines[b], 0)) < 0;
        });
        // Loaded with one decimal, matching the formatting call in the comparison below.
        auto list = VehicleList::load(vehicles, tares, QString(), 1);
        ASSERT_TRUE(list);
        ASSERT_EQ(list->size(), lines.size());
        for (int r = 0; r < list->size(); ++r) {
            EXPECT_EQ(list->line(r), lines[expected[size_t(r)]]) << r;
            const QString reg = get_field(list->line(r), 0);
            EXPECT_EQ(list->text(r, VehicleList::tare_column), format_fixed(find_tare(tares, reg, {}), 1, 7))
                << r;
            EXPECT_EQ(list->text(r, VehicleList::tare_column + 1), find_tare_time(tares, reg, {})) << r;
        }
    }
    // Restores the locale and drops the kept files so later tests do not see this test's locale or
    // data.
    QLocale::setDefault(saved);
    forget_vehicle_files();
}

// show_catalogue fills the list before the modal loop runs, and closing empties both the view's
// model and the list.
TEST_F(CarsFixture, TheOpenedCatalogueListsTheFileAndTheClosedOneHoldsNothing) {
    ws.write_data(QStringLiteral("pojazdy.txt"),
                  QStringLiteral("WB2\tEwa\t\t\t\t\t\t\t\nWA1\tJan\t\t\t\t\t\t\t\n"));
    int shown_rows = -1;
    // Runs while the catalogue is shown modally: records the row count, then closes it.
    ws.dialogs.modal_handlers.push_back([&](QDialog&) {
        shown_rows = cars.LVcar->model()->rowCount();
        cars.close_clicked();
        return true;
    });
    cars.show_catalogue();
    EXPECT_EQ(shown_rows, 2);
    EXPECT_EQ(cars.LVcar->model()->rowCount(), 0);
    EXPECT_TRUE(cars.list().isEmpty());
}

// The catalogue is searched in two halves at once: hits on either side of the
// middle, at its very edge and at both ends of the file are all found.
TEST_F(CarsFixture, SearchFindsEveryHitWhicheverHalfItLiesIn) {
    QString text;
    std::set<int> expected;
    const int n = 1001;
    for (int i = 0; i < n; ++i) {
        const bool hit = i % 7 == 0 || i == n / 2 - 1 || i == n / 2 || i == n - 1;
        if (hit)
            expected.insert(i);
        // Every field is upper-case searched, so the upper-case query ŻÓŁW finds the mixed-case
        // driver.
        text += QStringLiteral("R%1\t%2\t\t\t%1\t\t\t\t\n").arg(i).arg(hit ? QStringLiteral("Żółw") : QStringLiteral("Jan"));
    }
    ws.write_data(QStringLiteral("pojazdy.txt"), text);
    // Drops kept files so the load below parses this new content.
    forget_vehicle_files();
    auto list = VehicleList::load(ws.ctx.data.pojazdy, ws.ctx.data.pojazdy_tara, QStringLiteral("ŻÓŁW"), 0);
    ASSERT_TRUE(list);
    std::set<int> found;
    for (int r = 0; r < list->size(); ++r)
        found.insert(get_field(list->line(r), 4).toInt());
    EXPECT_EQ(found, expected);
    // A text found only across a line end is in no line.
    const auto across = VehicleList::load(ws.ctx.data.pojazdy, ws.ctx.data.pojazdy_tara, QStringLiteral("\t\nR1"), 0);
    ASSERT_TRUE(across);
    EXPECT_EQ(across->size(), 0);
}

// Filtering starts at three typed characters and matches anywhere in the whole line,
// case-insensitively, Polish letters included. The search label shows exactly while a filter is
// applied, even one with no rows; below three characters all rows stay.
TEST_F(CarsFixture, SearchFiltersFromThreeCharactersOverWholeLines) {
    ws.write_data(QStringLiteral("pojazdy.txt"), QStringLiteral("WA1\tJan\tFirma\tŁódź\t1\t\t\t\t\n"
                                                                "KR2\tabc\t\t\t2\t\t\t\t\n"
                                                                "GD3\tOla\t\t\t3\t\t\t\t\n"));
    cars.activate();
    struct Case {
        const char* text;
        int rows;
        bool label;
    } cases[] = {{"ŁÓ", 3, false}, {"ŁÓD", 1, true}, {"ABC", 1, true}, {"XYZ", 0, true}, {"AB", 3, false}};
    // Each case sets the text directly and calls the key-release handler, so no real key events
    // are needed.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        cars.Esearch_car->setText(QString::fromUtf8(c.text));
        cars.search_key_released();
        EXPECT_EQ(cars.list().size(), c.rows);
        EXPECT_EQ(cars.search_active(), c.label);
        // isVisibleTo is used because the window itself is never shown in this test.
        EXPECT_EQ(cars.Lsearch_enable->isVisibleTo(&cars), c.label);
    }
}

// Typing goes through real key events, so the window must be shown and active first. The edit
// upper-cases the text, and each refill of the list must leave focus in the search edit.
TEST_F(CarsFixture, SearchKeepsTheKeyboardWhileTheListRefills) {
    ws.write_data(QStringLiteral("pojazdy.txt"), QStringLiteral("WA1\tJan\tŻwirex\t\t1\t\t\t\t\n"
                                                                "KR2\tOla\t\t\t2\t\t\t\t\n"));
    cars.activate();
    cars.show();
    cars.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&cars));
    cars.Esearch_car->setFocus();
    test::type_text(cars.Esearch_car, QStringLiteral("żwirex"));
    EXPECT_EQ(cars.Esearch_car->text(), QStringLiteral("ŻWIREX"));
    EXPECT_EQ(cars.list().size(), 1);
    EXPECT_TRUE(cars.Esearch_car->hasFocus());
    // Four erased characters leave two, below the filter threshold, so both rows return.
    test::erase_chars(cars.Esearch_car, 4);
    EXPECT_EQ(cars.Esearch_car->text(), QStringLiteral("ŻW"));
    EXPECT_EQ(cars.list().size(), 2);
    EXPECT_TRUE(cars.Esearch_car->hasFocus());
}

// The dialog checks registration, driver and client name in that order, showing one error per
// press of OK and staying open, and upper-cases the registration. Accepted dialogs append the
// vehicle and select its row.
TEST_F(CarsFixture, AddValidatesThenAppendsAndSelectsTheVehicle) {
    ws.write_data(QStringLiteral("pojazdy.txt"), QStringLiteral("ZZ9\tOla\t\t\t\t\t\t\t\n"));
    cars.activate();
    // The dialog refuses in field order and stays open.
    ws.dialogs.modal_handlers.push_back([](QDialog& d) {
        auto& e = dynamic_cast<TFcars_edit&>(d);
        e.ok_clicked();
        e.Eregistry->setText(QStringLiteral("wa 1x"));
        e.ok_clicked();
        e.Edriver->setText(QStringLiteral("Jan"));
        e.ok_clicked();
        EXPECT_EQ(e.Eregistry->text(), QStringLiteral("WA 1X"));
        return e.result() == QDialog::Accepted;
    });
    cars.add_clicked();
    EXPECT_EQ(ws.dialogs.errors(), (QStringList{QStringLiteral("Numer rejestracyjny nie może być pusty!"),
                                                QStringLiteral("Nazwisko kierowcy nie może być puste!"),
                                                QStringLiteral("Nazwa kontrahenta nie może być pusta!")}));
    EXPECT_EQ(ws.read_data(QStringLiteral("pojazdy.txt")), QStringLiteral("ZZ9\tOla\t\t\t\t\t\t\t\r\n"));

    const vehicle_record v =
        vehicle(QStringLiteral("WA1"), QStringLiteral("Jan"), QStringLiteral("7"), QStringLiteral("K"));
    // Two handlers for two add clicks; the same vehicle is appended twice because adding does not
    // check for duplicates.
    script_editor(v);
    script_editor(v);
    cars.add_clicked();
    cars.add_clicked();
    const QString line = format_vehicle_record(v) + QStringLiteral("\r\n");
    EXPECT_EQ(ws.read_data(QStringLiteral("pojazdy.txt")),
              QStringLiteral("ZZ9\tOla\t\t\t\t\t\t\t\r\n") + line + line);
    // WA1 sorts before ZZ9, so the new vehicle is row 0 and is selected.
    EXPECT_EQ(cars.selected_row(), 0);
    EXPECT_EQ(row_text(0, 4), QStringLiteral("Firma 7"));
    EXPECT_EQ(ws.dialogs.errors().size(), 3);

    // Deleting one of two identical rows removes both lines.
    ws.dialogs.answers.push_back(Answer::Yes);
    cars.delete_clicked();
    EXPECT_EQ(ws.dialogs.texts(BoxKind::YesNo).last(),
              QStringLiteral("Czy napewno usunąć pojazd: WA1 / Jan / 7 ?"));
    EXPECT_EQ(ws.read_data(QStringLiteral("pojazdy.txt")), QStringLiteral("ZZ9\tOla\t\t\t\t\t\t\t\r\n"));
    EXPECT_EQ(cars.list().size(), 1);
    EXPECT_EQ(cars.selected_row(), 0);
}

// Deleting needs a selection and a Yes answer. Deleting the last row selects the new last row. A
// failed write keeps both file and list. A line with fewer than nine fields is still deleted on
// its own. A file removed in the meantime gives its own error.
TEST_F(CarsFixture, DeleteRefusalsAndSelectionAfterwards) {
    ws.write_data(QStringLiteral("pojazdy.txt"), QStringLiteral("A1\tX\n"
                                                                "B2\tY\t\t\t\t\t\t\t\n"
                                                                "C3\tZ\t\t\t\t\t\t\t\n"));
    cars.activate();
    cars.LVcar->selectionModel()->clearSelection();
    cars.delete_clicked();
    EXPECT_EQ(ws.dialogs.errors(), QStringList{QStringLiteral("Nie wybrano żadnego pojazdu!")});

    cars.select_row(2);
    // With no queued answer the question is answered No, so all three rows stay.
    cars.delete_clicked(); // no scripted answer: No
    EXPECT_EQ(cars.list().size(), 3);

    // The last row goes: the new last row is selected.
    ws.dialogs.answers.push_back(Answer::Yes);
    cars.delete_clicked();
    EXPECT_EQ(cars.list().size(), 2);
    EXPECT_EQ(cars.selected_row(), 1);

    // A full disk keeps the file; the list is not reloaded.
    cars.select_row(0);
    ws.dialogs.answers.push_back(Answer::Yes);
    {
        // The argument 4 is passed to the full-disk guard; under it the delete's write fails.
        test::DiskFull full(4);
        cars.delete_clicked();
    }
    EXPECT_EQ(ws.dialogs.errors().last(), write_error);
    EXPECT_EQ(ws.read_data(QStringLiteral("pojazdy.txt")),
              QStringLiteral("A1\tX\r\nB2\tY\t\t\t\t\t\t\t\r\n"));
    EXPECT_EQ(cars.list().size(), 2);

    // A line with fewer than nine fields is still its own vehicle.
    ws.dialogs.answers.push_back(Answer::Yes);
    // Row 0 is still A1 because the list was not reloaded after the failure; its short line
    // matches as written.
    cars.delete_clicked();
    EXPECT_EQ(ws.read_data(QStringLiteral("pojazdy.txt")), QStringLiteral("B2\tY\t\t\t\t\t\t\t\r\n"));

    // The file vanished meanwhile.
    QFile::remove(ws.ctx.data.pojazdy);
    ws.dialogs.answers.push_back(Answer::Yes);
    cars.delete_clicked();
    EXPECT_EQ(ws.dialogs.errors().last(),
              QStringLiteral("Plik z pojazdami nie istnieje !?!?!? Błąd systemu lub uszkodzony dysk?!?!?"));
}

// Editing replaces every line equal to the selected one, keeps other lines where they are, and
// selects the edited entry after the reload.
TEST_F(CarsFixture, EditReplacesEveryEqualLineAndSelectsTheEntry) {
    ws.write_data(QStringLiteral("pojazdy.txt"), QStringLiteral("A1\tX\t\t\t1\t\t\t\t\n"
                                                                "B2\tY\t\t\t2\t\t\t\t\n"
                                                                "A1\tX\t\t\t1\t\t\t\t\n"));
    cars.activate();
    // No handler is queued, so the dialog is not accepted and nothing is written.
    cars.edit_clicked();                           // first row (A1) selected after loading
    EXPECT_EQ(ws.dialogs.errors(), QStringList{}); // cancelled: nothing
    const vehicle_record v = vehicle(QStringLiteral("C3"), QStringLiteral("Zenon"), QStringLiteral("5"));
    script_editor(v);
    cars.edit_clicked();
    const QString line = format_vehicle_record(v) + QStringLiteral("\r\n");
    // Both equal A1 lines become the C3 line, B2 stays between them.
    EXPECT_EQ(ws.read_data(QStringLiteral("pojazdy.txt")),
              line + QStringLiteral("B2\tY\t\t\t2\t\t\t\t\r\n") + line);
    EXPECT_EQ(row_text(cars.selected_row(), 0), QStringLiteral("C3"));

    // The dialog opens with the row's fields.
    cars.select_row(0);
    ws.dialogs.modal_handlers.push_back([](QDialog& d) {
        auto& e = dynamic_cast<TFcars_edit&>(d);
        EXPECT_EQ(e.Eregistry->text(), QStringLiteral("B2"));
        EXPECT_EQ(e.Eclient_code->text(), QStringLiteral("2"));
        // Returning false cancels the dialog after its fields are checked.
        return false;
    });
    cars.edit_clicked();

    // Without a selection, edit refuses with its own message.
    cars.LVcar->selectionModel()->clearSelection();
    cars.edit_clicked();
    EXPECT_EQ(ws.dialogs.errors(), QStringList{QStringLiteral("Nie wskazano pojazdu!")});
}

// Editing checks that the selected line is still in the file, both before opening the editor and
// when OK is pressed. When it is not, nothing is written, the operator gets the same message and
// the list reloads from the file.
TEST_F(CarsFixture, EditOfAVehicleGoneFromTheFileSaysSoAndReloads) {
    const QString gone =
        QStringLiteral("Nie znaleziono pojazdu w pliku (mógł zostać usunięty lub zmieniony na "
                       "innym stanowisku). Lista zostanie odświeżona.");
    ws.write_data(QStringLiteral("pojazdy.txt"),
                  QStringLiteral("A1\tX\t\t\t1\t\t\t\t\nB2\tY\t\t\t2\t\t\t\t\n"));
    cars.activate();
    // Changed by another station after the list was read: no editor opens.
    ws.write_data(QStringLiteral("pojazdy.txt"),
                  QStringLiteral("A1\tXavier\t\t\t1\t\t\t\t\nB2\tY\t\t\t2\t\t\t\t\n"));
    // Row 0 still holds the old A1 line, which no longer matches the file.
    cars.select_row(0);
    cars.edit_clicked();
    // The editor never opened, so no modal text was recorded.
    EXPECT_EQ(ws.dialogs.texts(BoxKind::Modal).size(), 0);
    EXPECT_EQ(ws.dialogs.errors(), QStringList{gone});
    // The reload shows the driver the other station wrote.
    EXPECT_EQ(row_text(0, 1), QStringLiteral("Xavier"));

    // Deleted while the editor is open: nothing written, the operator told.
    cars.select_row(1);
    // Takes the handler just queued and wraps it so the file loses B2 while the dialog is open,
    // before OK is pressed.
    script_editor(vehicle(QStringLiteral("B2"), QStringLiteral("Nowy"), QStringLiteral("2")));
    auto fill = std::move(ws.dialogs.modal_handlers.back());
    ws.dialogs.modal_handlers.pop_back();
    ws.dialogs.modal_handlers.push_back([this, next = std::move(fill)](QDialog& d) {
        ws.write_data(QStringLiteral("pojazdy.txt"), QStringLiteral("A1\tXavier\t\t\t1\t\t\t\t\n"));
        return next(d);
    });
    cars.edit_clicked();
    EXPECT_EQ(ws.read_data(QStringLiteral("pojazdy.txt")), QStringLiteral("A1\tXavier\t\t\t1\t\t\t\t\r\n"));
    EXPECT_EQ(ws.dialogs.errors(), QStringList({gone, gone}));
    // After the reload only A1 is left.
    EXPECT_EQ(cars.list().size(), 1);
}

// card_read returns true only while the window's card button is down, and then lifts the button.
// The catalogue window reports the vehicle assigned to the card or warns that none is, while the
// edit dialog copies the card into its card field.
TEST_F(CarsFixture, CardButtonsHandTheNextCardToTheirWindow) {
    ws.write_data(QStringLiteral("pojazdy.txt"), QStringLiteral("WA1\tJan\tFirma\t\t\t\t\t\tC1\n"));
    cars.activate();
    int requested = 0;
    cars.card_read_requested = [&] { ++requested; };
    // The button is up, so the card is not taken and the caller may route it elsewhere.
    EXPECT_FALSE(cars.card_read(QStringLiteral("C1"))); // button up: not for this window

    cars.SBread_card->setChecked(true);
    // Clicking with the button down asks the hook for a read and shows the prompt.
    cars.read_card_clicked();
    EXPECT_EQ(requested, 1);
    EXPECT_EQ(
        ws.dialogs.last_text(),
        QStringLiteral(
            "Naciśnij OK i zbliż kartę do czytnika, aby wyszukać pojazd który jest do niej przypisany."));
    EXPECT_TRUE(cars.card_read(QStringLiteral("C1")));
    EXPECT_FALSE(cars.SBread_card->isChecked());
    EXPECT_EQ(ws.dialogs.texts(BoxKind::Information).last(),
              QStringLiteral("Pojazd przypisany do karty:\rnr rej: WA1\rkierowca: Jan\rkontrahent: Firma"));
    cars.SBread_card->setChecked(true);
    // The button was lifted by the last read, so it is pressed again for the unknown card.
    EXPECT_TRUE(cars.card_read(QStringLiteral("C2")));
    EXPECT_EQ(ws.dialogs.texts(BoxKind::Warning).last(),
              QStringLiteral("Żaden pojazd nie jest przypisany do karty."));

    // The edit dialog takes the card into its field; without the hook nothing breaks.
    TFcars_edit& e = cars.editor();
    e.prepare_add();
    e.SBread_card->setChecked(true);
    e.read_card_clicked();
    EXPECT_EQ(ws.dialogs.last_text(),
              QStringLiteral("Naciśnij OK i zbliż kartę do czytnika, aby ją odczytać."));
    EXPECT_TRUE(e.card_read(QStringLiteral("C77")));
    EXPECT_EQ(e.Ecr_card_id->text(), QStringLiteral("C77"));
    EXPECT_FALSE(e.SBread_card->isChecked());
    EXPECT_EQ(ws.dialogs.last_text(), QStringLiteral("Karta została odczytana."));
    // The button was lifted by the previous read, so this card is refused.
    EXPECT_FALSE(e.card_read(QStringLiteral("C78")));
}
