// Report templates in szablon.txt and the weighings a template selects,
// without any window.

#include "core/data_file.h"
#include "report/template_rules.h"
#include "support/disk_full.h"
#include "support/workspace.h"
#include "weighing/w_record.h"

#include <QFile>
#include <gtest/gtest.h>

// Google Test prints QString values through this overload as quoted UTF-8 text.
static void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}

namespace tx::report {
namespace {

using test::Workspace;

// The template serves as both input and expected value: one material and two clients, with Polish
// characters in the headers.
ReportTemplate balast() {
    ReportTemplate t;
    t.name = QStringLiteral("Balast");
    t.description = QStringLiteral("Kruszywa łamane");
    t.header1 = QStringLiteral("Żwirownia Sp. z o.o.");
    t.header2 = QStringLiteral("Dostawy");
    t.materials = {{QStringLiteral("10"), QStringLiteral("Piasek")}};
    t.clients = {{QStringLiteral("KOP"), QStringLiteral("Kopalnia Piasku")},
                 {QStringLiteral("ZWIR"), QStringLiteral("Żwirownia")}};
    return t;
}

// write_template refuses a missing file without creating it; on an existing file it writes the
// named template's lines at the end, so saving Inne again moves it after Balast. The bytes are
// code page 1250 with CRLF endings, and each material and client line ends with a tab.
TEST(TemplateFile, SavedAgainMovesToTheEndInCodePage1250WithTrailingTabs) {
    Workspace ws;
    const QString path = ws.ctx.data.szablon;
    EXPECT_EQ(write_template(path, "Balast", template_lines(balast())), TemplateWrite::Missing);
    EXPECT_FALSE(QFile::exists(path));

    ws.write_data("szablon.txt", "@szablon\tInne\tOpis\t\t\n");
    ASSERT_EQ(write_template(path, "Balast", template_lines(balast())), TemplateWrite::Done);
    // Inne is saved with empty headers and no materials or clients, so only its @szablon line is
    // written.
    ASSERT_EQ(write_template(path, "Inne", template_lines({"Inne", "Nowy opis", "", "", {}, {}})),
              TemplateWrite::Done);
    const QByteArray expected =
        encode_1250(QStringLiteral("@szablon\tBalast\tKruszywa łamane\tŻwirownia Sp. z o.o.\tDostawy\r\n"
                                   "@materiał\tBalast\t10\tPiasek\t\r\n"
                                   "@kontrahent\tBalast\tKOP\tKopalnia Piasku\t\r\n"
                                   "@kontrahent\tBalast\tZWIR\tŻwirownia\t\r\n"
                                   "@szablon\tInne\tNowy opis\t\t\r\n"));
    EXPECT_EQ(ws.read_bytes(path), expected);

    const auto lines = read_lines(path);
    // Reading back through find_template yields the same clients and materials that were written.
    const auto back = find_template(*lines, "Balast");
    ASSERT_TRUE(back);
    EXPECT_EQ(back->header1, "Żwirownia Sp. z o.o.");
    EXPECT_EQ(back->clients, balast().clients);
    EXPECT_EQ(back->materials, balast().materials);
    EXPECT_FALSE(find_template(*lines, "balast")); // names compare exactly
    // One row per @szablon line, in file order.
    const auto rows = template_rows(*lines);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].name, "Balast");
    EXPECT_EQ(rows[1].description, "Nowy opis");

    // An empty list of lines removes the template and writes nothing in its place.
    ASSERT_EQ(write_template(path, "Balast", {}), TemplateWrite::Done);
    EXPECT_EQ(ws.read_bytes(path), encode_1250(QStringLiteral("@szablon\tInne\tNowy opis\t\t\r\n")));
}

// test::DiskFull makes writes fail while it exists; the block ends it before the file is read
// back.
TEST(TemplateFile, AFullDiskKeepsTheOldFile) {
    Workspace ws;
    ws.write_data("szablon.txt", "@szablon\tInne\tOpis\t\t\n");
    const QByteArray before = ws.read_bytes(ws.ctx.data.szablon);
    TemplateWrite r;
    {
        test::DiskFull full;
        r = write_template(ws.ctx.data.szablon, "Balast", template_lines(balast()));
    }
    // The failure is reported as CopyFailed, and the old contents stay byte for byte.
    EXPECT_EQ(r, TemplateWrite::CopyFailed);
    EXPECT_EQ(ws.read_bytes(ws.ctx.data.szablon), before);
    EXPECT_EQ(template_write_error(r),
              "Błąd zapisu do pliku! Dysk zabezpieczony przed zapisem lub brak wolnego miejsca");
}

// A name that is empty after trimming is NameEmpty; each listed punctuation mark makes it
// NameSpecial, while a slash, spaces and Polish letters are accepted.
TEST(TemplateChecks, NameRules) {
    const std::pair<const char*, TemplateCheck> cases[] = {
        {"Balast 2", TemplateCheck::Ok},        {"Balast?", TemplateCheck::NameSpecial},
        {"   ", TemplateCheck::NameEmpty},      {"", TemplateCheck::NameEmpty},
        {"a\\b", TemplateCheck::NameSpecial},   {"50%", TemplateCheck::NameSpecial},
        {"a>b<c", TemplateCheck::NameSpecial},  {"x*", TemplateCheck::NameSpecial},
        {"A&B", TemplateCheck::NameSpecial},    {"Hej!", TemplateCheck::NameSpecial},
        {"O'Neil", TemplateCheck::NameSpecial}, {"\"q\"", TemplateCheck::NameSpecial},
        {"Żwir/piasek", TemplateCheck::Ok}};
    for (const auto& [name, expected] : cases)
        EXPECT_EQ(check_template_name(QString::fromUtf8(name)), expected) << name;
}

// Each entry gets a caption (the code or short name), a name, and a search text made of the
// upper-cased name, a tab and the upper-cased caption, which is the text a search matches against.
ChoiceList choices(std::initializer_list<std::pair<const char*, const char*>> entries) {
    std::vector<ChoiceList::Entry> e;
    for (const auto& [caption, name] : entries)
        e.push_back({QString::fromUtf8(caption), QString::fromUtf8(name),
                     QString::fromUtf8(name).toUpper() + u'\t' + QString::fromUtf8(caption).toUpper()});
    ChoiceList l;
    l.set_entries(std::move(e));
    return l;
}

// Checks run in a fixed order (name, clients, materials, then codes), so each fix reveals the next
// error.
TEST(TemplateChecks, OrderOfTheChecksAndASearchKeepsTheChoice) {
    ChoiceList clients = choices({{"", "Bez skrótu"}, {"KOP", "Kopalnia Piasku"}, {"ZWIR", "Żwirownia"}});
    ChoiceList materials = choices({{"10", "Piasek"}, {"", "Bez kodu"}});
    EXPECT_EQ(check_template("", clients, materials).check, TemplateCheck::NameEmpty);
    EXPECT_EQ(check_template("A", clients, materials).check, TemplateCheck::NoClient);

    // Five characters filter the list: only Kopalnia Piasku remains, at row 0 of the filtered
    // list.
    ASSERT_TRUE(clients.search("KOPAL"));
    ASSERT_EQ(clients.row_count(), 1);
    clients.set_ticked(0, true);
    // search returns false once the text is too short to filter, and the full list is shown again;
    // the tick made in the filtered view is found on KOP, row 1 of the full list.
    EXPECT_FALSE(clients.search("KO")); // two characters show everything again
    EXPECT_EQ(clients.row_count(), 3);
    EXPECT_TRUE(clients.ticked(1));
    EXPECT_EQ(clients.chosen_count(), 1);
    EXPECT_EQ(check_template("A", clients, materials).check, TemplateCheck::NoMaterial);

    materials.set_ticked(1, true);
    // Row 0 of each list is the entry without a code.
    clients.set_ticked(0, true);
    // A client without a short name is reported before a material without a code.
    const auto r = check_template("A", clients, materials);
    EXPECT_EQ(r.check, TemplateCheck::ClientWithoutCode);
    // entry names row 0, the client without a short name.
    EXPECT_EQ(r.entry, 0);
    clients.set_ticked(0, false);
    EXPECT_EQ(check_template("A", clients, materials).check, TemplateCheck::MaterialWithoutCode);
    materials.set_ticked(1, false);
    // Material 10 has a code, so all checks pass.
    materials.set_ticked(0, true);
    EXPECT_EQ(check_template("A", clients, materials).check, TemplateCheck::Ok);
    EXPECT_TRUE(template_check_text(TemplateCheck::ClientWithoutCode)
                    .endsWith("skrótu.\rOdznacz kontrahenta i wprowadź mu kod w bazie kontrahentów."));

    // A client since removed from the catalogue is not chosen again.
    clients.clear_choice();
    // "kop" still chooses KOP, so the caption is matched regardless of case; a name absent from
    // the list is ignored.
    clients.choose_if_listed("kop");
    clients.choose_if_listed("USUNIETY");
    ASSERT_EQ(clients.chosen_items().size(), 1u);
    EXPECT_EQ(clients.chosen_items()[0], (TemplateItem{"KOP", "Kopalnia Piasku"}));
}

// The limit counts days between the dates: 2024-01-20 to 2024-03-21 is 11 + 29 + 21 = 61, and
// 2024-01-01 to 2024-03-04 is 63, one too many. A start after the end returns the caller's own
// message text unchanged.
TEST(TemplateReport, PeriodOfAtMost62Days) {
    const QString order = QStringLiteral("kolejność");
    EXPECT_EQ(report_period_error(QDate(2024, 1, 20), QDate(2024, 3, 21), order), "");
    EXPECT_EQ(report_period_error(QDate(2024, 1, 1), QDate(2024, 3, 3), order), ""); // 62 days apart
    EXPECT_EQ(report_period_error(QDate(2024, 1, 1), QDate(2024, 3, 4), order),
              "Raport może być wygenerowany za okres maksymalnie za 62 dni.");
    EXPECT_EQ(report_period_error(QDate(2024, 3, 2), QDate(2024, 3, 1), order), order);
}

// Builds a receipt line as the program writes it; the time text must parse, because the parser's
// result is dereferenced.
QString weighing(const char* time_out, const char* client, const char* material, double net,
                 const char* registry = "WA 1") {
    w_record r;
    r.weight_doc = QStringLiteral("1/2024");
    r.registry = QString::fromUtf8(registry);
    r.time_in = *parse_record_time(QString::fromUtf8(time_out));
    r.time_out = r.time_in;
    r.kind = kind_receipt;
    r.weight_net = net;
    r.client_shortname = QString::fromUtf8(client);
    r.material_code = QString::fromUtf8(material);
    r.price_gross = -1;
    r.price_net = -1;
    r.weight_dirty = -1;
    return format_w_record(r, 0);
}

// Only 2024-01-20 to 2024-03-21 counts: 23:59:59 the day before and 00:00:00 the day after fall
// out, while the whole last day is in. Lower-case "kop" still matches KOP; INNY, material 99 and
// the line that is no weighing are all dropped.
TEST(TemplateReport, CollectsTheTemplatesWeighingsOfThePeriodInTimeOrder) {
    Workspace ws;
    ASSERT_TRUE(write_lines_atomic(ws.ctx.data.file("202401.txt"),
                                   {weighing("2024-01-19, 23:59:59", "KOP", "10", 1),
                                    weighing("2024-01-20, 00:00:00", "kop", "10", 2)}));
    ASSERT_TRUE(write_lines_atomic(ws.ctx.data.file("202402.txt"),
                                   {weighing("2024-02-10, 12:00:00", "ZWIR", "10", 3, "B"),
                                    weighing("2024-02-10, 08:00:00", "KOP", "11", 4, "A"),
                                    weighing("2024-02-10, 12:00:00", "KOP", "10", 5, "C"),
                                    weighing("2024-02-11, 08:00:00", "INNY", "10", 6),
                                    weighing("2024-02-11, 08:00:00", "KOP", "99", 7), "nie ważenie"}));
    ASSERT_TRUE(write_lines_atomic(ws.ctx.data.file("202403.txt"),
                                   {weighing("2024-03-21, 23:00:00", "KOP", "10", 8),
                                    weighing("2024-03-22, 00:00:00", "KOP", "10", 9)}));
    ReportTemplate t = balast();
    // Material 11 is added so that KOP's 08:00 weighing with 11 is taken.
    t.materials.push_back({"11", "Żwir"});
    const Collection c = collect_weighings(ws.ctx.data, t, QDate(2024, 1, 20), QDate(2024, 3, 21));
    std::vector<double> nets;
    for (const auto& w : c.weighings)
        nets.push_back(w.weight_net);
    // On 2024-02-10 the 08:00 weighing, net 4, comes first; 3 and 5 share 12:00.
    EXPECT_EQ(nets, (std::vector<double>{2, 4, 3, 5, 8})); // equal times keep file order
    EXPECT_EQ(c.skipped, 0);

    // A period across the new year reads both month files.
    ASSERT_TRUE(write_lines_atomic(ws.ctx.data.file("202312.txt"),
                                   {weighing("2023-12-28, 09:00:00", "KOP", "10", 10)}));
    // The December file supplies the weighing; January's entries lie after 2024-01-03.
    const Collection y = collect_weighings(ws.ctx.data, t, QDate(2023, 12, 28), QDate(2024, 1, 3));
    ASSERT_EQ(y.weighings.size(), 1u);
    EXPECT_EQ(y.weighings[0].weight_net, 10);
}

// All 5003 weighings share one time, so the first 5000 in file order are kept, with nets 0 to
// 4999, and the remaining 3 are counted as skipped.
TEST(TemplateReport, AtMost5000WeighingsAreTakenAndTheRestCounted) {
    Workspace ws;
    QStringList lines;
    for (int i = 0; i < 5003; ++i)
        lines << weighing("2024-02-10, 12:00:00", "KOP", "10", i);
    ASSERT_TRUE(write_lines_atomic(ws.ctx.data.file("202402.txt"), lines));
    const Collection c = collect_weighings(ws.ctx.data, balast(), QDate(2024, 2, 1), QDate(2024, 2, 29));
    EXPECT_EQ(c.weighings.size(), 5000u);
    EXPECT_EQ(c.skipped, 3);
    EXPECT_EQ(c.weighings.back().weight_net, 4999);
}

// Every collected weighing is at 08:00 with the same two numeric fields; only date, registry,
// client and material vary.
CollectedWeighing collected(const char* date, const char* registry, const char* client,
                            const char* material) {
    return {QDateTime(QDate::fromString(date, Qt::ISODate), QTime(8, 0)), 2, 1, registry, client, material};
}

// Keys come only from days in the given range, so WA 9 of 2024-02-12 is left out; repeated
// weighings share one key, while "kop" and "KOP" remain separate keys.
TEST(TemplateReport, ColumnKeysOrderedByClientVehicleAndMaterial) {
    const std::vector<CollectedWeighing> w = {
        collected("2024-02-10", "WB 2", "ZWIR", "10"), collected("2024-02-10", "WA 1", "kop", "11"),
        collected("2024-02-10", "WB 2", "ZWIR", "10"), collected("2024-02-11", "WA 1", "KOP", "10"),
        collected("2024-02-11", "WB 2", "KOP", "10"),  collected("2024-02-12", "WA 9", "ZWIR", "10")};
    const auto keys = column_keys(w, "2024-02-10", "2024-02-11").keys;
    const std::vector<ColumnKey> expected = {
        {"WA 1", "KOP", "10"}, {"WA 1", "kop", "11"}, {"WB 2", "KOP", "10"}, {"WB 2", "ZWIR", "10"}};
    EXPECT_EQ(keys, expected);
    EXPECT_EQ(column_keys(w, "2024-02-12", "2024-02-12").keys,
              (std::vector<ColumnKey>{{"WA 9", "ZWIR", "10"}}));

    std::vector<CollectedWeighing> many;
    for (int i = 0; i < 205; ++i)
        many.push_back(collected("2024-02-10", qPrintable(QString::number(i)), "KOP", "10"));
    // 205 registries give 205 keys; 200 are kept and 5 are counted as skipped.
    const ColumnKeys cut = column_keys(many, "2024-02-10", "2024-02-10");
    EXPECT_EQ(cut.keys.size(), 200u);
    EXPECT_EQ(cut.skipped, 5);
}

// The proposed name is the prefix zbio for a summary or szcz for a detailed report, then the
// template name with its spaces, both dates joined by a double underscore, and the extension.
TEST(TemplateReport, ProposedFileName) {
    EXPECT_EQ(template_report_file_name(false, "Balast 2", QDate(2024, 3, 1), QDate(2024, 3, 5), "xlsx"),
              "zbio_Balast 2_2024-03-01__2024-03-05.xlsx");
    EXPECT_EQ(template_report_file_name(true, "B", QDate(2024, 3, 1), QDate(2024, 3, 1), "xls"),
              "szcz_B_2024-03-01__2024-03-01.xls");
}

} // namespace
} // namespace tx::report
