// Waste record and transfer cards: contents, numbering, names used as paths,
// and the card files read back by an independent reader (openpyxl, xlrd).

#include "core/data_file.h"
#include "report/spreadsheet_engine.h"
#include "report/waste_cards.h"
#include "report/workbook_probe.h"
#include "support/workspace.h"

#include <algorithm>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

// Readable failures for Qt strings.
static void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}

namespace tx::report {
namespace {

using test::cell_of;
using test::read_workbook;
using test::sheet_of;
using test::Workspace;

// Builds a weighing with a fixed entry mass of 20000, so the exit mass is 20000-net. Entry and
// exit share one time parsed from the string. The parse is dereferenced, so the string must be
// well formed.
w_record weighing(const QString& registry, const QString& time_out, int kind, double net,
                  const QString& client_code = QStringLiteral("K001"),
                  const QString& material_code = QStringLiteral("10/2")) {
    w_record r;
    r.weight_doc = QStringLiteral("1/2024");
    r.registry = registry;
    r.time_in = *parse_record_time(time_out);
    r.time_out = r.time_in;
    r.kind = kind;
    r.weight_in = 20000;
    r.weight_out = 20000 - net;
    r.weight_net = kind == kind_issue ? -net : net; // the sign does not count
    r.client_code = client_code;
    r.client_shortname = client_code + QStringLiteral(" skrót");
    r.client_name = QStringLiteral("Klient ") + client_code;
    r.client_address = QStringLiteral("ul. Polna 1");
    r.client_regon = QStringLiteral("123456785");
    r.material_code = material_code;
    r.material_name = QStringLiteral("Gruz ") + material_code;
    r.transport_name = QStringLiteral("Przewóz sp.");
    r.transport_address = QStringLiteral("ul. Drogowa 2");
    r.transport_regon = QStringLiteral("987654321");
    // Prices and dirty mass are set to -1, as none of the card tests read them.
    r.price_net = r.price_gross = -1;
    r.weight_dirty = -1;
    return r;
}

// Writes whole masses with no decimals. A failed ASSERT returns only from this helper, not from
// the calling test.
void write_month(const Workspace& ws, const QString& name, const std::vector<w_record>& records) {
    QStringList lines;
    for (const w_record& r : records)
        lines << format_w_record(r, 0);
    ASSERT_TRUE(write_lines_atomic(ws.ctx.data.file(name), lines));
}

// With TARVOMEX_SHOTS set to a folder, a generated card is kept there for a look by eye.
void keep_for_a_look(const QString& card) {
    // When the variable is unset, nothing is copied. QFile::copy does not overwrite, so an older
    // shot with the same name stays in place.
    const QString shots = qEnvironmentVariable("TARVOMEX_SHOTS");
    if (!shots.isEmpty())
        QFile::copy(card, shots + u'/' + QFileInfo(card).fileName());
}

// A cell counts as empty whether the probe gives it no "value" key or a null one.
bool blank(const QJsonObject& sheet, const char* ref) {
    const QJsonValue v = cell_of(sheet, ref)["value"];
    return v.isUndefined() || v.isNull();
}

// The holder's three lines are used in order: name, address, REGON. The record card joins them
// with newlines into G9. The transfer card uses holder[0] as a party's name, holder[1] in A9 and
// holder[2] in T11.
const QStringList holder{QStringLiteral("Firma Sp. z o.o."), QStringLiteral("ul. Wagowa 1"),
                         QStringLiteral("REGON 000000000")};

// Each test gets both forms in both formats, copied from the source data folder into the
// workspace, and an empty "karty" output folder.
struct CardFiles : ::testing::Test {
    Workspace ws;
    SpreadsheetEngine engine;
    QString out;

    CardFiles() {
        for (const char* form : {"WZOR_karty_ewidencji_odpadu", "WZOR_karty_przekazania_odpadu"})
            for (const char* ext : {".xlsx", ".xls"})
                QFile::copy(QStringLiteral(TARVOMEX_SOURCE_DIR "/data/dane/") + form + ext,
                            ws.ctx.data.file(QString::fromLatin1(form) + ext));
        out = ws.dir() + QStringLiteral("/karty");
        QDir().mkpath(out);
    }
    // The legacy flag picks the .xls form and extension. Of the two materials only "10/2" is
    // ticked. With masses_in_tonnes false, stored kg are divided by 1000, so 12000 kg shows as 12.
    RecordCardJob record_job(bool legacy) {
        RecordCardJob job;
        job.form = form_file(ws.ctx.data.wzor_karty_ewidencji, legacy);
        job.folder = out;
        job.extension = legacy ? QStringLiteral("xls") : QStringLiteral("xlsx");
        job.year = 2024;
        job.materials = {{QStringLiteral("10/2"), QStringLiteral("Gruz 10/2"), true},
                         {QStringLiteral("20"), QStringLiteral("Gruz 20"), false}};
        job.holder = holder;
        job.operator_name = QStringLiteral("Jan Kowalski");
        job.masses_in_tonnes = false;
        return job;
    }
    // Asks for March 2024 cards for the single client K001. The card numbers are kept in the
    // year's numbering file.
    TransferCardJob transfer_job(bool aggregated) {
        TransferCardJob job;
        job.form = form_file(ws.ctx.data.wzor_karty_przekazania, false);
        job.folder = out;
        job.extension = QStringLiteral("xlsx");
        job.year = 2024;
        job.month = 3;
        job.aggregated = aggregated;
        job.clients = {
            {{QStringLiteral("K001"), QStringLiteral("K001 skrót"), QStringLiteral("Klient K001")}, true}};
        job.holder = holder;
        job.masses_in_tonnes = false;
        job.numbering_path = numbering_file(ws.ctx.data, 2024);
        return job;
    }
};

// 12000 kg received in March and 3000 kg issued in May, masses in kilograms.
TEST_F(CardFiles, RecordCardHoldsTheMonthlyTonnesAndKeepsTheForm) {
    // March receipts of 7000 and 5000 kg give H24 = 12. The 999 kg single receipt is left out of
    // the card. The May issue of 3000 kg lands in P26, as row 22 is January and row 33 December.
    write_month(ws, QStringLiteral("202403.txt"),
                {weighing("WA 1", "2024-03-02, 10:00:00", kind_receipt, 7000),
                 weighing("WA 2", "2024-03-09, 10:00:00", kind_receipt, 5000),
                 weighing("WA 2", "2024-03-09, 11:00:00", kind_single_receipt, 999)});
    write_month(ws, QStringLiteral("202405.txt"),
                {weighing("WA 1", "2024-05-02, 10:00:00", kind_issue, 3000)});
    ws.write_data(QStringLiteral("202405_p.txt"), QString()); // an empty part file changes nothing
    std::vector<int> progress;
    auto book = engine.start(false);
    const CardRun run =
        generate_record_cards(ws.ctx.data, record_job(false), *book, [&](int p) { progress.push_back(p); });
    ASSERT_TRUE(run.errors.isEmpty()) << run.errors.join(u'\n').toStdString();
    // One .xlsx card gives exactly these two progress steps.
    EXPECT_EQ(progress, (std::vector<int>{0, 49}));
    // The slash in material code "10/2" becomes "@" in the file name.
    const QString file = out + QStringLiteral("/KEO_2024_10@2.xlsx");
    ASSERT_EQ(run.written, QStringList{file});
    EXPECT_FALSE(QFileInfo::exists(out + QStringLiteral("/KEO_2024_20.xlsx"))); // not ticked

    keep_for_a_look(file);
    const QJsonObject sheet = sheet_of(read_workbook(file), 0);
    auto value = [&](const char* ref) { return cell_of(sheet, ref)["value"].toVariant(); };
    // The mass must be stored as a number, not as text.
    EXPECT_EQ(value("H24").toDouble(), 12);
    EXPECT_EQ(cell_of(sheet, "H24")["type"].toString(), "number");
    EXPECT_EQ(value("J24").toString(), "wg. załącznika");
    EXPECT_EQ(value("P26").toDouble(), 3);
    EXPECT_EQ(value("R26").toString(), "wg. załącznika");
    EXPECT_EQ(value("T24").toString(), "Jan Kowalski");
    EXPECT_EQ(value("T26").toString(), "Jan Kowalski");
    // Months without movement, and the unused columns of the filled months, stay empty.
    for (const char* empty : {"P24", "R24", "H26", "J26", "H22", "T22", "T25", "H33"})
        EXPECT_TRUE(blank(sheet, empty)) << empty;
    EXPECT_EQ(value("U3").toDouble(), 2024);
    // The card number is the material code followed by the year.
    EXPECT_EQ(value("P3").toString(), "10/2/2024");
    EXPECT_EQ(value("I6").toString(), "10/2");
    EXPECT_EQ(value("I7").toString(), "Gruz 10/2");
    EXPECT_EQ(value("G9").toString(), holder.join(u'\n'));
    // The form's own cells.
    EXPECT_EQ(value("A1").toString(), "KARTA EWIDENCJI ODPADU");
    EXPECT_EQ(value("A22").toString(), "styczeń");
    EXPECT_EQ(value("A33").toString(), "grudzień");
    // The form's own formula survives filling.
    EXPECT_EQ(value("H34").toString(), "=SUM(H22:H33)");
}

// The cards of an .xls run go through the office suite together: the form
// is converted once, the cards in one run of the suite, and the bar moves
// on as the converted files come.
TEST_F(CardFiles, RecordCardsAsXlsThroughTheOfficeSuiteInOneRun) {
    // 2500 kg gives 2.5 in H24 once converted through the office suite.
    write_month(ws, QStringLiteral("202403.txt"),
                {weighing("WA 1", "2024-03-02, 10:00:00", kind_receipt, 2500)});
    auto book = engine.start(true);
    ASSERT_TRUE(book);
    RecordCardJob job = record_job(true);
    // Ticking "20" and adding "30" makes three cards in one .xls run.
    job.materials[1].ticked = true;
    job.materials.push_back({QStringLiteral("30"), QStringLiteral("Gruz 30"), true});
    std::vector<int> progress;
    const CardRun run = generate_record_cards(ws.ctx.data, job, *book, [&](int p) { progress.push_back(p); });
    ASSERT_TRUE(run.errors.isEmpty()) << run.errors.join(u'\n').toStdString();
    ASSERT_EQ(run.written.size(), 3);
    const QJsonObject sheet = sheet_of(read_workbook(out + QStringLiteral("/KEO_2024_10@2.xls")), 0);
    EXPECT_EQ(cell_of(sheet, "H24")["value"].toDouble(), 2.5);
    EXPECT_EQ(cell_of(sheet, "A1")["value"].toString(), "KARTA EWIDENCJI ODPADU");
    EXPECT_EQ(cell_of(sheet_of(read_workbook(out + QStringLiteral("/KEO_2024_30.xls")), 0), "I6")["value"].toString(),
              "30");
    // filling takes the bar to a fifth, the conversion the rest
    ASSERT_FALSE(progress.empty());
    // The test expects progress never to go back, at most 20 by the third step, and a final value
    // of 99.
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
    EXPECT_LE(progress[2], 20);
    EXPECT_EQ(progress.back(), 99);

    // a card whose target cannot be replaced is named; the others are written
    const QString blocked = out + QStringLiteral("/KEO_2024_20.xls");
    QFile::remove(blocked);
    QDir().mkpath(blocked);
    // With .xls, the other two cards are still written. Yet the run is flagged as stopped and
    // holds one error naming the blocked path in native form.
    const CardRun second = generate_record_cards(ws.ctx.data, job, *book, {});
    ASSERT_EQ(second.errors.size(), 1);
    EXPECT_TRUE(second.errors[0].startsWith(QStringLiteral("Błąd zapisu do pliku: ") +
                                            QDir::toNativeSeparators(blocked)))
        << second.errors[0].toStdString();
    EXPECT_EQ(second.written.size(), 2);
    EXPECT_TRUE(second.stopped);
}

// With .xlsx the run stops at the failing card. Only the first material's card, which came before
// it, is listed as written.
TEST_F(CardFiles, RecordCardThatCannotBeSavedStopsAndNamesTheFile) {
    auto book = engine.start(false);
    RecordCardJob job = record_job(false);
    job.materials[1].ticked = true;
    // A folder where the second card belongs: that card cannot be written.
    QDir().mkpath(out + QStringLiteral("/KEO_2024_20.xlsx"));
    const CardRun run = generate_record_cards(ws.ctx.data, job, *book, {});
    EXPECT_TRUE(run.stopped);
    EXPECT_EQ(run.written, QStringList{out + QStringLiteral("/KEO_2024_10@2.xlsx")});
    EXPECT_EQ(run.errors, QStringList{QStringLiteral("Błąd zapisu do pliku: ") +
                                      QDir::toNativeSeparators(out + QStringLiteral("/KEO_2024_20.xlsx"))});
}

// A damaged form is a read error of the form, for both kinds of card: no card
// is written and generation stops (every card would come from that form).
TEST_F(CardFiles, DamagedFormIsReportedAsTheFormsReadError) {
    // The form is replaced by a truncated workbook. The expected reason joins the read error and
    // the damage detail with "\r".
    const QString form = ws.ctx.data.file(QStringLiteral("WZOR_karty_ewidencji_odpadu.xlsx"));
    QFile::remove(form);
    ASSERT_TRUE(QFile::copy(QStringLiteral(TARVOMEX_FIXTURES_DIR "/xlsx/half_cut_sheet.xlsx"), form));
    auto book = engine.start(false);
    const QString reason = QStringLiteral("Błąd odczytu pliku: ") + QDir::toNativeSeparators(form) +
                           QStringLiteral("\rPlik jest uszkodzony: część xl/worksheets/sheet1.xml jest nieczytelna.");
    const CardRun records = generate_record_cards(ws.ctx.data, record_job(false), *book, {});
    EXPECT_TRUE(records.stopped);
    EXPECT_EQ(records.errors, QStringList{reason});

    write_month(ws, QStringLiteral("202403.txt"), {weighing("WA 1", "2024-03-02, 10:00:00", kind_receipt, 7000)});
    const auto month = load_month_weighings(ws.ctx.data, 2024, 3);
    ASSERT_TRUE(month);
    TransferCardJob job = transfer_job(false);
    job.form = form;
    const CardRun transfers = generate_transfer_cards(*month, job, *book, {});
    EXPECT_TRUE(transfers.stopped);
    EXPECT_EQ(transfers.errors, QStringList{reason});
    // Neither run leaves a card in the output folder. The transfer run does not create the
    // numbering file either.
    EXPECT_TRUE(QDir(out).entryList(QDir::Files | QDir::NoDotAndDotDot).isEmpty());
    EXPECT_FALSE(QFile::exists(job.numbering_path));
}

// Three vehicles: rows 18 to 20, and what stood below the vehicle row moves down.
TEST_F(CardFiles, TransferCardInsertsVehicleRowsAndNumbersTheCards) {
    // Vehicles: WA 1 has 7000 kg, WB 2 has 5000+1000 kg over two days, and WC 3 has a 500 kg
    // receipt. WC 3's issue of material "30" makes a second card.
    write_month(ws, QStringLiteral("202403.txt"),
                {weighing("WA 1", "2024-03-02, 10:00:00", kind_receipt, 7000),
                 weighing("WB 2", "2024-03-03, 10:00:00", kind_receipt, 5000),
                 weighing("WB 2", "2024-03-04, 10:00:00", kind_receipt, 1000),
                 weighing("WC 3", "2024-03-05, 10:00:00", kind_receipt, 500),
                 weighing("WC 3", "2024-03-06, 10:00:00", kind_issue, 2000, QStringLiteral("K001"), "30")});
    const auto month = load_month_weighings(ws.ctx.data, 2024, 3);
    ASSERT_TRUE(month);
    auto book = engine.start(false);
    const CardRun run = generate_transfer_cards(*month, transfer_job(false), *book, {});
    ASSERT_TRUE(run.errors.isEmpty()) << run.errors.join(u'\n').toStdString();
    // Cards go into a folder named after the client's full name.
    const QString folder = out + QStringLiteral("/Klient K001/");
    ASSERT_EQ(run.written,
              (QStringList{folder + "KPO_2024-3_K001_10@2.xlsx", folder + "KPO_2024-3_K001_30.xlsx"}));

    keep_for_a_look(run.written[0]);
    const QJsonObject sheet = sheet_of(read_workbook(run.written[0]), 0);
    auto value = [&](const char* ref) { return cell_of(sheet, ref)["value"].toVariant(); };
    EXPECT_EQ(value("Q18").toString(), "WA 1");
    EXPECT_EQ(value("D18").toString(), "2024-03-02");
    // 7000 kg is written as 7 t.
    EXPECT_EQ(value("L18").toDouble(), 7);
    EXPECT_EQ(value("Q19").toString(), "WB 2");
    EXPECT_EQ(value("D19").toString(), "2024-3"); // two weighings: the month
    EXPECT_EQ(value("L19").toDouble(), 6);
    EXPECT_EQ(value("Q20").toString(), "WC 3");
    EXPECT_EQ(value("L20").toDouble(), 0.5);
    EXPECT_EQ(value("A22").toString(), "Potwierdzam przekazanie odpadu:");
    // The inserted vehicle rows are boxed like row 18; the signature boxes moved whole.
    const QJsonArray merged = sheet["merged"].toArray();
    for (const char* range : {"D18:K18", "D19:K19", "D20:K20", "Q20:V20", "A23:H25"})
        EXPECT_TRUE(merged.contains(QString::fromLatin1(range))) << range;
    // Inserted mass cells keep the form's three-decimal number format.
    EXPECT_EQ(cell_of(sheet, "L20")["format"].toString(), "0.000");
    EXPECT_TRUE(blank(sheet, "A20"));
    EXPECT_EQ(value("A1").toString(), "KARTA PRZEKAZANIA ODPADU");
    EXPECT_EQ(value("A17").toString(), "Lp.");
    // The two cards in this run get numbers 1 and 2, in material order.
    EXPECT_EQ(value("P3").toDouble(), 1);
    EXPECT_EQ(value("U3").toDouble(), 2024);
    EXPECT_EQ(value("D16").toString(), "10/2");
    EXPECT_EQ(value("L16").toString(), "Gruz 10/2");
    EXPECT_EQ(value("I7").toString(), "Przewóz sp.");
    EXPECT_EQ(value("M11").toString(), "987654321");
    // Received from the client: the client sends.
    EXPECT_EQ(value("A7").toString(), "Klient K001");
    EXPECT_EQ(value("P7").toString(), "Firma Sp. z o.o.");
    EXPECT_EQ(cell_of(sheet_of(read_workbook(run.written[1]), 0), "P3")["value"].toDouble(), 2);

    // The same month again keeps the numbers; the file holds one line per card.
    const CardRun again = generate_transfer_cards(*month, transfer_job(true), *book, {});
    ASSERT_TRUE(again.errors.isEmpty());
    EXPECT_EQ(read_lines_or_empty(numbering_file(ws.ctx.data, 2024)),
              (QStringList{"3\tK001\t10/2\t1", "3\tK001\t30\t2"}));
    const QJsonObject aggregated = sheet_of(read_workbook(folder + "KPOz_2024-3_K001_10@2.xlsx"), 0);
    // The aggregated card has one vehicle row. Q18 shows "<różne>", D18 shows the month, and L18
    // shows 7+6+0.5 = 13.5 t.
    EXPECT_EQ(cell_of(aggregated, "Q18")["value"].toString(), "<różne>");
    EXPECT_EQ(cell_of(aggregated, "D18")["value"].toString(), "2024-03");
    EXPECT_EQ(cell_of(aggregated, "L18")["value"].toDouble(), 13.5);
    EXPECT_EQ(cell_of(aggregated, "P3")["value"].toDouble(), 1);
    EXPECT_TRUE(blank(aggregated, "Q19"));
    // With no inserted rows, the confirmation text stays two rows higher than on the three-vehicle
    // card.
    EXPECT_EQ(cell_of(aggregated, "A20")["value"].toString(), "Potwierdzam przekazanie odpadu:");
}

TEST(TransferCard, SidesFollowTheLargerQuantity) {
    const ClientRow client{QStringLiteral("K001"), QString(), QStringLiteral("Klient K001")};
    struct Case {
        double received, issued;
        bool holder_sends;
    } cases[] = {{1000, 3000, true}, {3000, 1000, false}, {2000, 2000, false}};
    for (const Case& c : cases) {
        const std::vector<w_record> month{weighing("WA 1", "2024-03-02, 10:00:00", kind_receipt, c.received),
                                          weighing("WA 1", "2024-03-03, 10:00:00", kind_issue, c.issued)};
        const CardContent card =
            transfer_card(month, {2024, 3, client, QStringLiteral("10/2"), false, holder, 7, true});
        const QString sender = c.holder_sends ? holder[0] : client.name;
        const QString receiver = c.holder_sends ? client.name : holder[0];
        EXPECT_EQ(card.at("A7").toString(), sender) << c.received << " " << c.issued;
        EXPECT_EQ(card.at("P7").toString(), receiver);
        // A9 is the sender's address, either the holder's second line or the client's street. T11
        // is the receiver's REGON.
        EXPECT_EQ(card.at("A9").toString(), c.holder_sends ? holder[1] : QStringLiteral("ul. Polna 1"));
        EXPECT_EQ(card.at("T11").toString(), c.holder_sends ? QStringLiteral("123456785") : holder[2]);
        // Masses already in tonnes are written unchanged; one vehicle, the larger side.
        EXPECT_EQ(card.at("L18").toDouble(), std::max(c.received, c.issued));
        EXPECT_TRUE(card.inserted_rows.empty());
    }
}

// In an empty numbering file, the next number for any client is 1. write_card_number returns 0
// when it succeeds.
TEST(CardNumbers, NextStoredAndNumberChange) {
    Workspace ws;
    const QString path = numbering_file(ws.ctx.data, 2024);
    EXPECT_EQ(path, ws.ctx.data.file("2024_kpo_num.txt"));
    EXPECT_EQ(next_card_number(path, "K001"), 1);
    // K001 gets numbers equal to months 1, 3, 5, 7, 9 and 11, so its next number is 11+1 = 12.
    for (int month = 1; month <= 12; month += 2)
        ASSERT_EQ(write_card_number(path, month, "K001", "10", month, NumberingMode::replace), 0);
    ASSERT_EQ(write_card_number(path, 4, "K002", "10", 1, NumberingMode::replace), 0);
    ASSERT_EQ(write_card_number(path, 5, "K002", "10", 4, NumberingMode::replace), 0);
    // A second write for the same month, client and material replaces the earlier 4 rather than
    // adding a line.
    ASSERT_EQ(write_card_number(path, 5, "K002", "10", 3, NumberingMode::replace), 0); // replaces
    EXPECT_EQ(stored_card_number(path, 5, "K002", "10"), 3);
    EXPECT_EQ(stored_card_number(path, 5, "K002", "11"), std::nullopt);
    EXPECT_EQ(next_card_number(path, "K001"), 12);
    EXPECT_EQ(next_card_number(path, "K003"), 1);

    // A change to 10 in month 5 drops K001's months 5 to 12 only.
    ASSERT_EQ(write_card_number(path, 5, "K001", number_change_marker, 9, NumberingMode::renumber), 0);
    // After the change, K001 keeps months 1 and 3, and K002's lines stay. The marker line records
    // 9, so the next number is 9+1 = 10.
    EXPECT_EQ(read_lines_or_empty(path), (QStringList{"1\tK001\t10\t1", "3\tK001\t10\t3", "4\tK002\t10\t1",
                                                      "5\tK002\t10\t3", "5\tK001\tzmiana_num\t9"}));
    EXPECT_EQ(next_card_number(path, "K001"), 10);
    // The file is written with CRLF line ends.
    EXPECT_TRUE(ws.read_data("2024_kpo_num.txt").endsWith("\r\n"));
}

TEST(CardNames, NamesUsedAsPathsStayInsideTheFolder) {
    const struct {
        const char* name;
        const char* part;
    } cases[] = {{"..", "klient"},        {"../../etc", "@..@etc"},
                 {"CON", "_CON"},         {"  .", "klient"},
                 {"A/B\\C", "A@B@C"},     {"Kopalnia \"Śląsk\", S.A.", "Kopalnia @Śląsk@@ S.A"},
                 {"a*b|c\td", "a@b@c@d"}, {"nul.txt", "_nul.txt"}};
    for (const auto& c : cases) {
        const QString part = safe_path_part(QString::fromUtf8(c.name), QStringLiteral("klient"));
        EXPECT_EQ(part, QString::fromUtf8(c.part)) << c.name;
        EXPECT_TRUE(lies_inside(QStringLiteral("/tmp/karty"), QStringLiteral("/tmp/karty/") + part + "/x"));
    }
    // A raw ".." in the path must be seen as leaving the folder.
    EXPECT_FALSE(lies_inside(QStringLiteral("/tmp/karty"), QStringLiteral("/tmp/karty/../etc/x")));
    EXPECT_EQ(record_card_file_name(2024, QStringLiteral("10/2"), QStringLiteral("xls")),
              "KEO_2024_10@2.xls");
    // Aggregated cards use the "KPOz" prefix. The colon in the client code becomes "@".
    EXPECT_EQ(transfer_card_file_name(true, 2024, 3, QStringLiteral("K:1"), QStringLiteral("10/2"),
                                      QStringLiteral("xlsx")),
              "KPOz_2024-3_K@1_10@2.xlsx");
}

TEST(MonthData, PartRowsClientListAndMaterials) {
    Workspace ws;
    w_record whole = weighing("WA 1", "2024-03-02, 10:00:00", kind_receipt, 9000, "K002");
    whole.client_name = QStringLiteral("Żwirownia");
    w_record part1 = whole, part2 = whole;
    part1.material_code = QStringLiteral("A");
    part2.material_code = QStringLiteral("B");
    // Month rows: a single weighing for K009, the whole weighing for K002 and two issues for K001
    // and k003. The parts file then splits K002's weighing into materials A and B.
    write_month(ws, QStringLiteral("202403.txt"),
                {weighing("WA 2", "2024-03-01, 10:00:00", kind_single, 100, "K009"), whole,
                 weighing("WA 3", "2024-03-03, 10:00:00", kind_issue, 100, "K001"),
                 weighing("WA 3", "2024-03-04, 10:00:00", kind_issue, 100, "k003")});
    ASSERT_TRUE(append_line(ws.ctx.data.file("202403_p.txt"), format_w_record(part1, 0)));
    ASSERT_TRUE(append_line(ws.ctx.data.file("202403_p.txt"), format_w_record(part2, 0)));
    const auto month = load_month_weighings(ws.ctx.data, 2024, 3);
    ASSERT_TRUE(month);
    // The count is five: K009, parts A and B, and the two issues.
    EXPECT_EQ(month->size(), 5u); // the weighing with parts counts as its two parts
    EXPECT_EQ(client_materials(*month, "K002"), (QStringList{"A", "B"}));
    // Passing 2 as the extra argument yields only two rows. A month with no file loads as empty,
    // not as a failure.
    EXPECT_EQ(load_month_weighings(ws.ctx.data, 2024, 3, 2)->size(), 2u);
    EXPECT_TRUE(load_month_weighings(ws.ctx.data, 2024, 4)->empty());

    auto codes = [&](const QString& search) {
        QStringList out;
        for (const ClientRow& r : month_clients(*month, search))
            out << r.code;
        return out;
    };
    // Sorted by name regardless of case; single weighings (kind 3) are no transfer.
    EXPECT_EQ(codes({}), (QStringList{"K001", "k003", "K002"}));
    // The search matches names without regard to case, including Polish capitals, and also matches
    // client codes.
    EXPECT_EQ(codes("ŻWIR"), QStringList{"K002"});
    EXPECT_EQ(codes("K00"), (QStringList{"K001", "k003", "K002"}));
}

} // namespace
} // namespace tx::report
