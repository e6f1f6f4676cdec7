// Table listings of the catalogues and the on-site list for the A4 printer, and the on-site clipboard copy.

#include "core/text_util.h"
#include "catalog/catalog_listings.h"
#include "print/site_listing.h"
#include "support/workspace.h"

#include <QDir>
#include <gtest/gtest.h>

using namespace tx;
using tx::test::BoxKind;
using tx::test::Workspace;

namespace {

// Every listing test builds on this frame, so its fixed moment 2024-03-05 14:07:09 has to show up
// both in the job name as "2024/03/05, 14:07.09" and in the date line as "2024-03-05, 14:07.09".
listing_frame frame() {
    return {QStringLiteral("Okno"), QStringLiteral("Data sporządzenia raportu:"),
            QStringLiteral("Koniec raportu."), QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9))};
}

// The lines after the column header's empty line, without the closing two.
QStringList row_lines(const table_listing& l) {
    QStringList rows;
    for (qsizetype i = 9; i < l.lines.size() - 2; ++i)
        rows << l.lines[i].full();
    return rows;
}

// Line by line, so a failure shows the two texts.
void expect_lines(const QStringList& actual, const QStringList& expected) {
    // ASSERT rather than EXPECT, so that a size mismatch stops the test before the loop indexes
    // past the shorter list.
    ASSERT_EQ(actual.size(), expected.size());
    for (qsizetype i = 0; i < actual.size(); ++i)
        EXPECT_EQ(actual[i].toStdString(), expected[i].toStdString()) << "line " << i;
}

// Eleven captions go in, but the empty-list header expected below shows only Lp. plus eight of
// them. Adres, NIP, Regon and Karta czytnika never reach the printed header.
const QStringList vehicle_captions{"Nr rej.",    "Kierowca",       "Kod ko.",       "Skrót ko.",
                                   "Kontrahent", "Adres",          "NIP",           "Regon",
                                   "Tara",       "Czas tarowania", "Karta czytnika"};

} // namespace

// The title line carries the third flag and the closing line the fifth. The header carries the
// fourth flag, with the five-space indent held in its prefix rather than in its text. All other
// lines are default-constructed.
TEST(TableListing, FrameLinesAndStylesOfAnEmptyList) {
    const table_listing l = make_vehicle_listing(frame(), vehicle_captions, {});
    EXPECT_EQ(l.job_name, QStringLiteral("Baza pojazdów 2024/03/05, 14:07.09"));
    EXPECT_FALSE(l.landscape);
    // Vehicle listings print at size 7, while material listings expect 8.
    EXPECT_EQ(l.font_size, 7);
    const QString indent(5, u' ');
    const QList<listing_line> expected{
        {},
        {},
        {},
        {},
        {{}, indent + QStringLiteral("Okno"), true},
        {{}, indent + QStringLiteral("Data sporządzenia raportu: 2024-03-05, 14:07.09")},
        {},
        {indent,
         QStringLiteral(
             " Lp.  Nr rej.  Kierowca              Kod ko.      Skrót ko.       Kontrahent               "
             "               Tara Czas tarowania      "),
         false, true},
        {},
        {},
        {{}, indent + QStringLiteral("Koniec raportu."), false, false, true},
    };
    EXPECT_EQ(l.lines, expected);
}

TEST(TableListing, VehicleRowsAreCutAndAligned) {
    vehicle_list_row r;
    // Column alignment follows from these widths: eight spaces plus "1" end at column 9, exactly
    // where " Lp." ends after the five-space header indent. The registry then starts at column 11,
    // matching "Nr rej." in the header.
    r.vehicle.registry = QStringLiteral("WA12345678"); // cut to 9
    r.vehicle.driver = QString(30, u'K');              // cut to 22
    r.vehicle.client_code = QStringLiteral("ABC");
    r.vehicle.client_shortname = QStringLiteral("Firma");
    r.vehicle.client_name = QStringLiteral("7");
    r.tare = QStringLiteral("12000");
    r.tare_time = QStringLiteral("2024-03-05, 07:04:09");
    // Both rows are identical, so the only difference expected between them is the running number
    // 1 and 2.
    const table_listing l = make_vehicle_listing(frame(), vehicle_captions, {r, r});
    expect_lines(
        row_lines(l),
        (QStringList{QStringLiteral("        1  WA1234567") + QString(22, u'K') +
                         QStringLiteral("ABC          Firma           7                                      "
                                        "12000 2024-03-05, 07:04:09"),
                     QStringLiteral("        2  WA1234567") + QString(22, u'K') +
                         QStringLiteral("ABC          Firma           7                                      "
                                        "12000 2024-03-05, 07:04:09")}));
}

TEST(TableListing, ClientMaterialAndSiteRows) {
    // Positional fields: the row shows "12" as code, "SKR" as short name and "tel" under Tel./fax.
    // "R" appears nowhere because the header has no Regon column.
    client_record c{QStringLiteral("Nazwa"), QStringLiteral("Adres"), QStringLiteral("SKR"),
                    QStringLiteral("NIP1"),  QStringLiteral("12"),    QStringLiteral("R"),
                    QStringLiteral("tel")};
    const table_listing clients = make_client_listing(
        frame(), {"Kod", "Skrót", "Nazwa kontrahenta", "Adres", "Tel./fax", "NIP", "Regon"}, {c});
    // Only the header text is compared here; the indent held in the line's prefix is left out.
    expect_lines({clients.lines[7].text},
                 {QStringLiteral("      Kod    Skrót     Nazwa kontrahenta                     Adres  "
                                 "                               Tel./fax      NIP          ")});
    expect_lines(row_lines(clients),
                 QStringList{QStringLiteral("        1  12     SKR       Nazwa") + QString(33, u' ') +
                             QStringLiteral("Adres") + QString(33, u' ') +
                             QStringLiteral("tel           NIP1         ")});

    // The name column is 38 wide ("Piasek" plus 32 spaces). A 40-character name is printed whole
    // with no padding, shifting every later column right by two.
    const QString long_name(40, u'n');
    // The Info marker follows from the last two fields. Stock "-1" gives "<0", stock 5 against
    // norm 5 gives "<n", and stock 6 against norm 5 leaves Info blank.
    const table_listing materials =
        make_material_listing(frame(), {{"", "T", "M1", "Piasek", "10.00", "23", "12.30", "5", "-1"},
                                        {"", "N", "M2", long_name, "1.00", "zw.", "1.00", "5", "5"},
                                        {"", "N", "M3", "Żwir", "1234567890123.00", "8", "2.00", "5", "6"}});
    EXPECT_EQ(materials.font_size, 8);
    expect_lines(
        {materials.lines[7].text},
        {QStringLiteral(" Lp.  Info Obs. Kod       Nazwa materiału                         Cena netto  VAT"
                        " Cena brutto     Norma   Magazyn")});
    // The overlong net price "1234567890123.00" is not cut either. It fills its 12-wide
    // right-aligned column and eats the separating space, so it follows the padded name directly.
    expect_lines(row_lines(materials),
                 (QStringList{QStringLiteral("        1   <0   T   M1        Piasek") + QString(32, u' ') +
                                  QStringLiteral("       10.00   23       12.30         5        -1"),
                              // A long name is not cut and pushes the rest to the right.
                              QStringLiteral("        2   <n   N   M2        ") + long_name +
                                  QStringLiteral("        1.00  zw.        1.00         5         5"),
                              QStringLiteral("        3        N   M3        Żwir") + QString(34, u' ') +
                                  QStringLiteral("1234567890123.00    8        2.00         5         6")}));

    const QStringList site_captions{"Nr dok.",    "Nr rej.",  "Ważenie pocz.", "Masa",
                                    "Kontrahent", "Materiał", "Cena n",        "VAT",
                                    "Cena b",     "Kierowca", "Uwagi"};
    // In the expected row the weighing time loses its seconds ("07:04") and "zwolniony" is cut to
    // the eight characters "zwolnion".
    const table_listing site =
        make_site_listing(frame(), site_captions,
                          {{"dw-1/2024", "WA1", "2024-03-05, 07:04:09", "12340", "Firma", "Piasek", "10.00",
                            "zwolniony", "12.30", "Jan", "uwagi"}});
    // The site listing prints in landscape and moves its header and rows eight spaces right
    // through the prefix instead of the text.
    EXPECT_TRUE(site.landscape);
    EXPECT_EQ(site.lines[7].prefix, QString(8, u' '));
    expect_lines(
        {site.lines[7].text},
        {QStringLiteral("Lp. Nr dok.     Nr rej.    Ważenie pocz.         Masa Kontrahent                "
                        "Materiał                 Cena n   VAT  Cena b Kierowca          Uwagi          ")});
    expect_lines(row_lines(site),
                 QStringList{QString(8, u' ') +
                             QStringLiteral("  1 dw-1/2024   WA1        2024-03-05, 07:04    12340 "
                                            "Firma                     Piasek                    "
                                            "10.00 zwolnion   12.30 Jan               uwagi          ")});
}

TEST(TableListing, PrintsThroughThePdfPrinterAfterYes) {
    Workspace ws;
    ws.ctx.settings.Nazwa_drukarki = QStringLiteral("PDF");
    const QString out = ws.dir() + QStringLiteral("/wydruki");
    // No answer is queued here, so the confirmation does not return Yes. The call reports false
    // and writes nothing into the output directory.
    EXPECT_FALSE(print_vehicle_table(ws.ctx, QStringLiteral("Baza"), vehicle_captions, {}));
    EXPECT_EQ(ws.dialogs.texts(BoxKind::YesNo),
              QStringList{QStringLiteral("Czy na pewno drukowa tabelę pojazdów?")});
    EXPECT_TRUE(QDir(out).entryList(QDir::Files).isEmpty());

    QList<vehicle_list_row> rows;
    // 300 rows are enough to overflow one page, so the page-count check below proves the listing
    // is split across pages.
    for (int i = 0; i < 300; ++i) // several pages
        rows.append({{QStringLiteral("WA%1").arg(i), QStringLiteral("Łukasz")}, QStringLiteral("0"), {}, {}});
    ws.dialogs.answers.push_back(Answer::Yes);
    ASSERT_TRUE(print_vehicle_table(ws.ctx, QStringLiteral("Baza"), vehicle_captions, rows));
    const QStringList files = QDir(out).entryList(QDir::Files);
    ASSERT_EQ(files.size(), 1);
    // The file name begins with the job name, built from the given title, "pojazdów" and the date.
    EXPECT_TRUE(files[0].startsWith(QStringLiteral("Baza pojazdów 2024")));
    const QByteArray pdf = ws.read_bytes(out + u'/' + files[0]);
    EXPECT_TRUE(pdf.startsWith("%PDF"));
    // Three spellings of the page-type entry are counted so the check holds whichever delimiter
    // follows "/Page". None of them matches "/Pages".
    EXPECT_GE(pdf.count("/Type /Page\n") + pdf.count("/Type /Page>>") + pdf.count("/Type /Page "), 2);
}

// 2500 rows exceed the 1000-row clipboard capacity, so every call warns first and then asks for a
// starting row.
TEST(SiteCopy, RowWindowOfAThousandRows) {
    Workspace ws;
    // With "." as separator, numbers such as "100.5" are expected to be copied unchanged.
    set_decimal_separator(u'.');
    QList<QStringList> rows;
    for (int i = 1; i <= 2500; ++i)
        rows.append({QString::number(i), "WA1", "t", "100.5", "K", "M", "1.50", "8", "2.00", "D", "U"});
    const QString warning =
        QStringLiteral("Rozmiar tabeli (2500 wierszy) jest więszy niż pojemność schowka (1000 "
                       "wierszy).\rDo schowka zostanie skopiowany tylko fragment tabeli, "
                       "począwszy od wskazanego wiersza.");
    struct Case {
        std::optional<QString> input;
        bool copied;
        int first, last;
    } cases[] = {{QStringLiteral("2000"), true, 2000, 2500}, {QStringLiteral("1"), true, 1, 1000},
                 {QStringLiteral("0"), false, 0, 0},         {QStringLiteral("2501"), false, 0, 0},
                 {QStringLiteral("1x"), false, 0, 0},        {std::nullopt, false, 0, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input.value_or(QStringLiteral("<cancel>")).toStdString());
        // The clipboard and the dialog log are reset for each case, so that shown[0] is always
        // this case's warning and shown[1] its prompt.
        ws.clipboard.content.clear();
        ws.dialogs.shown.clear();
        ws.dialogs.inputs.push_back(c.input);
        EXPECT_EQ(copy_site_list(ws.ctx, rows), c.copied);
        EXPECT_EQ(ws.dialogs.texts(BoxKind::Warning), QStringList{warning});
        EXPECT_EQ(ws.dialogs.shown[1].caption, QStringLiteral("Wiersz początkowy"));
        EXPECT_EQ(ws.dialogs.shown[1].text, QStringLiteral("Podaj numer pierwszego kopiowanego wiersza:"));
        const QStringList lines = ws.clipboard.content.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
        if (c.copied) {
            EXPECT_EQ(lines.size(), c.last - c.first + 1);
            EXPECT_TRUE(lines.first().startsWith(QString::number(c.first) + u'\t'));
            EXPECT_TRUE(lines.last().startsWith(QString::number(c.last) + u'\t'));
        } else {
            EXPECT_TRUE(lines.isEmpty());
            // In this branch every answered case expects exactly one "Błędna wartość!" error,
            // while a cancel expects none.
            EXPECT_EQ(ws.dialogs.errors(), c.input && c.input != QStringLiteral("1")
                                               ? QStringList{QStringLiteral("Błędna wartość!")}
                                               : QStringList{});
        }
    }
    // Up to 1000 rows no question; mass and prices follow a comma locale, VAT stays.
    ws.dialogs.shown.clear();
    // With a comma separator only mass and the two prices (fields 3, 6 and 8) are converted, while
    // VAT "8.5" passes through. Fields are joined by tabs and each row ends with CR LF.
    EXPECT_EQ(
        site_clipboard_text({{"1", "WA1", "t", "100.5", "K", "M", "1.50", "8.5", "2.00", "D", "U"}}, 1, u','),
        QStringLiteral("1\tWA1\tt\t100,5\tK\tM\t1,50\t8.5\t2,00\tD\tU\r\n"));
    // Exactly 1000 rows fit, so neither the warning nor the prompt appears and all 1000
    // CRLF-terminated rows reach the clipboard.
    EXPECT_TRUE(copy_site_list(ws.ctx, rows.mid(0, 1000)));
    EXPECT_TRUE(ws.dialogs.shown.empty());
    EXPECT_EQ(ws.clipboard.content.count(QStringLiteral("\r\n")), 1000);
}
