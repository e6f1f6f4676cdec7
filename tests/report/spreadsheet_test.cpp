// The spreadsheet engine's files read back by independent readers (Python's
// openpyxl for .xlsx, xlrd for .xls).

#include "report/cell_ref.h"
#include "report/row_shift.h"
#include "report/spreadsheet_engine.h"
#include "report/workbook_probe.h"
#include "report/xlsx_workbook.h"
#include "report/zip_parts.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// Readable failures for Qt strings.
static void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}
// Gives gtest a printer for string lists with one quoted item per line, so a mismatch in sheet
// names shows each name on its own line.
static void PrintTo(const QStringList& l, std::ostream* os) {
    *os << '{';
    for (const QString& s : l)
        *os << "\n  \"" << s.toStdString() << '"';
    *os << '}';
}

namespace tx::report {
namespace {

using test::read_workbook;
using test::run_workbook_probe;
using test::sheet_names;

// Thin wrappers so the tests below read the probe's JSON with short names.
QJsonObject read_back(const QString& path) {
    return read_workbook(path);
}
QJsonObject sheet(const QJsonObject& book, int index) {
    return test::sheet_of(book, index);
}
QJsonObject cell(const QJsonObject& sheet, const char* name) {
    return test::cell_of(sheet, name);
}

// Reads the package with read_zip and returns the bytes of the part with that exact name, or an
// empty array if it has no such part.
QByteArray part_of(const QString& file, const std::string& name) {
    const auto read = read_zip(file, {1 << 30, 1 << 30, 1 << 30, 1000});
    for (const ZipPart& p : read.parts)
        if (p.name == name)
            return p.data;
    return {};
}

// Rows from 5 on of the sheet "Karta" move down by one.
TEST(RowShift, ReferencesFollowTheirOwnSheet) {
    // Rows of the sheet Karta from row 5 down move one row lower.
    const RowInsert at5{QStringLiteral("Karta"), 5};
    struct Case {
        // The sheet the formula lives on; an empty string stands for a defined name, whose
        // references must name their sheet.
        const char* home;
        const char* before;
        const char* after;
    } cases[] = {
        {"Karta", "=A4+A5+$B$7", "=A4+A6+$B$8"},
        {"Karta", "=SUM(D4:D9)", "=SUM(D4:D10)"},
        {"Inny", "=A5+Karta!A5+karta!A6", "=A5+Karta!A6+karta!A7"},
        {"Inny", "=SUM(Karta!D4:D9)+SUM(Inny!D4:D9)", "=SUM(Karta!D4:D10)+SUM(Inny!D4:D9)"},
        {"Karta", "=SUM(Inny!D4:D9)+D9", "=SUM(Inny!D4:D9)+D10"},
        {"Inny", "='Karta'!A5&'Karta 2'!A5&'Ka''rta'!A5", "='Karta'!A6&'Karta 2'!A5&'Ka''rta'!A5"},
        {"Karta", "=\"A5 \"\"A5\"\"\"&A5", "=\"A5 \"\"A5\"\"\"&A6"},
        {"Karta", "=LOG10(A5)*1.5E5+A5", "=LOG10(A6)*1.5E5+A6"},
        {"", "Karta!$1:$4", "Karta!$1:$4"},
        {"", "Karta!$4:$6,Inny!$5:$6", "Karta!$4:$7,Inny!$5:$6"},
        {"", "Karta!$A$5:$C$9", "Karta!$A$6:$C$10"},
        {"", "A5", "A5"}, // a name's references always name their sheet
    };
    // References to Karta at row 5 or below gain one row. A range's end moves while a start above
    // row 5 stays (D4:D9 becomes D4:D10). Sheet names match regardless of case, but a quoted name
    // must match whole, so 'Karta 2' and 'Ka''rta' stay. Quoted text, function names such as LOG10
    // and numbers such as 1.5E5 are not read as cells. Whole-row ranges move only in rows at or
    // after 5.
    for (const Case& c : cases)
        EXPECT_EQ(shifted_formula(QString::fromUtf8(c.before), at5, QString::fromUtf8(c.home)),
                  QString::fromUtf8(c.after))
            << c.before;
}

TEST(CellRef, NamesAndRanges) {
    // Columns are numbered from 1 and written in base 26 with no zero digit: 27 is AA, and 256 is
    // I (9) × 26 + V (22), that is IV.
    EXPECT_EQ(column_letters(1), "A");
    EXPECT_EQ(column_letters(26), "Z");
    EXPECT_EQ(column_letters(27), "AA");
    EXPECT_EQ(column_letters(256), "IV");
    // CellPos holds the row, then the column; dollar signs are accepted and dropped.
    EXPECT_EQ(parse_cell_name(u"$IV$5"), (CellPos{5, 256}));
    // Row 0, a leading digit and a bare word are not cell names.
    EXPECT_FALSE(parse_cell_name(u"A0"));
    EXPECT_FALSE(parse_cell_name(u"5A"));
    EXPECT_FALSE(parse_cell_name(u"SUM"));
    // Corners given in reverse are put in order: first is row 5, column 1 and last is row 9,
    // column 256.
    const auto r = parse_range(u"IV9:A5");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->first, (CellPos{5, 1}));
    EXPECT_EQ(r->last, (CellPos{9, 256}));
    EXPECT_FALSE(parse_range(u"A5:"));
}

// The summary report's use: a new workbook, two sheets deleted, the rest
// named; texts, numbers in "# ##0,00", a bold row range, a column width.
TEST(XlsxWorkbook, CellsFormatsBoldWidthReadBack) {
    QTemporaryDir dir;
    XlsxWorkbook book;
    // A new workbook has three sheets, numbered from 1.
    ASSERT_EQ(book.sheet_count(), 3);
    EXPECT_EQ(book.sheet_name(1), "Arkusz1");
    EXPECT_TRUE(book.delete_sheet(1));
    EXPECT_TRUE(book.delete_sheet(1));
    // Deleting refuses to remove the only sheet left.
    EXPECT_FALSE(book.delete_sheet(1)); // the last sheet stays
    book.set_sheet_name(1, QStringLiteral("Raport_zbiorczy"));
    book.select_sheet(1);
    book.set_text(5, 1, QStringLiteral("Klient:"));
    book.set_text(5, 2, QStringLiteral("Kopalnia Śląsk "));
    book.set_number(9, 2, 1234.5);
    book.set_number_format(9, 2, QStringLiteral("#,##0.00"));
    book.set_number(10, 2, -0.1);
    // Text that looks like a number stays text and reads back with type str.
    book.set_text(11, 2, QStringLiteral("24.5"));
    // C5 is written after the bold range is set yet reads back bold, so bold on a range also
    // covers cells written into it later.
    EXPECT_TRUE(book.set_bold(QStringLiteral("A5:IV5")));
    EXPECT_FALSE(book.set_bold(QStringLiteral("A5:")));
    book.set_column_width(1, 10.71);
    book.set_text(5, 3, QStringLiteral("po pogrubieniu"));
    EXPECT_EQ(book.value(9, 2).toDouble(), 1234.5);
    EXPECT_EQ(book.value(5, 2).toString(), "Kopalnia Śląsk ");
    // A cell never written gives an invalid QVariant.
    EXPECT_FALSE(book.value(99, 1).isValid());

    const QString file = dir.filePath("raport ważeń.xlsx");
    ASSERT_TRUE(book.save_as(file)) << book.error().toStdString();
    const QJsonObject got = read_back(file);
    EXPECT_EQ(sheet_names(got), QStringList{"Raport_zbiorczy"});
    const QJsonObject s = sheet(got, 0);
    EXPECT_EQ(cell(s, "B5")["value"].toString(), "Kopalnia Śląsk ");
    EXPECT_TRUE(cell(s, "B5")["bold"].toBool());
    EXPECT_TRUE(cell(s, "C5")["bold"].toBool());
    EXPECT_TRUE(cell(s, "IV5")["bold"].toBool());
    EXPECT_FALSE(cell(s, "B9")["bold"].toBool());
    EXPECT_EQ(cell(s, "B9")["type"].toString(), "number");
    EXPECT_EQ(cell(s, "B9")["value"].toDouble(), 1234.5);
    EXPECT_EQ(cell(s, "B9")["format"].toString(), "#,##0.00");
    EXPECT_EQ(cell(s, "B10")["value"].toDouble(), -0.1);
    EXPECT_EQ(cell(s, "B11")["type"].toString(), "str");
    EXPECT_EQ(cell(s, "B11")["value"].toString(), "24.5");
    EXPECT_NEAR(s["widths"].toObject()["A"].toDouble(), 10.71, 1e-9);

    // A second save keeps the name; the values written are read again.
    book.set_number(12, 2, 7);
    // save() writes to the path last given to save_as.
    ASSERT_TRUE(book.save());
    XlsxWorkbook reopened(nullptr);
    ASSERT_TRUE(reopened.open(file));
    EXPECT_EQ(reopened.value(12, 2).toDouble(), 7);
    EXPECT_EQ(reopened.value(5, 1).toString(), "Klient:");
}

// The detailed report's use: day sheets added before the selected one, the
// placeholder deleted at the end, sheet 1 active.
TEST(XlsxWorkbook, SheetsAddedBeforeSelectedAndRenumbered) {
    QTemporaryDir dir;
    XlsxWorkbook book;
    // Two deletes leave one sheet, which is renamed to serve as the placeholder.
    book.delete_sheet(1);
    book.delete_sheet(1);
    book.set_sheet_name(1, QStringLiteral("pusty"));
    const QStringList days = {"2024-03-01", "2024-03-04", "2024-03-05"};
    // add_sheet inserts before the selected sheet, so selecting k and adding puts the new sheet at
    // k and pushes the placeholder to k+1. After three days the placeholder is sheet 4.
    for (int k = 1; k <= days.size(); ++k) {
        book.select_sheet(k);
        book.add_sheet();
        book.set_sheet_name(k, days[k - 1]);
        book.set_text(3, 2, QStringLiteral("Raport za dzień: ") + days[k - 1]);
    }
    ASSERT_EQ(book.sheet_count(), 4);
    EXPECT_EQ(book.sheet_name(4), "pusty");
    ASSERT_TRUE(book.delete_sheet(4));
    // The sheet selected at save time is saved as the active one and reads back as 2024-03-01.
    book.select_sheet(1);
    const QString file = dir.filePath("szcz.xlsx");
    ASSERT_TRUE(book.save_as(file));
    const QJsonObject got = read_back(file);
    EXPECT_EQ(sheet_names(got), days);
    EXPECT_EQ(got["active"].toString(), "2024-03-01");
    EXPECT_EQ(cell(sheet(got, 1), "B3")["value"].toString(), "Raport za dzień: 2024-03-04");
}

// The waste card's use: a supplied form opened, rows inserted into its table,
// saved in place; what was not edited stays as the form had it. A row
// inserted below a row continues it (row 20, after row 19 moved from 18).
// Whatever points below the table follows it: merged ranges, formulas here
// and on other sheets, defined names and the chart anchored under it.
TEST(XlsxWorkbook, FormRowInsertMovesEverythingBelowAndKeepsOtherParts) {
    QTemporaryDir dir;
    const QString form = dir.filePath("WZOR.xlsx");
    // The probe writes the form that the test starts from.
    run_workbook_probe("form", form);
    const QString file = dir.filePath("KPO_1.xlsx");
    // The work is done on a copy, so the form stays available for the byte comparison below.
    ASSERT_TRUE(QFile::copy(form, file));

    XlsxWorkbook book;
    ASSERT_TRUE(book.open(file)) << book.error().toStdString();
    EXPECT_EQ(book.value(18, 1).toString(), "pierwszy");
    book.set_text(18, 17, QStringLiteral("ABC 123"));
    // ABC is written in row 18 and a row is inserted at 19 for XYZ. Then inserting at 18 pushes
    // pierwszy and ABC to row 19 and XYZ to row 20, leaving a new row 18 that receives 12.5 in
    // L18.
    book.insert_row(19);
    book.set_text(19, 17, QStringLiteral("XYZ 9"));
    book.insert_row(18);
    book.set_number(18, 12, 12.5);
    ASSERT_TRUE(book.save()) << book.error().toStdString();

    const QJsonObject s = sheet(read_back(file), 0);
    // Row 18's merge moved to 19, and the row inserted after it copied that merge to 20. The merge
    // below the table moved down with both insertions.
    EXPECT_EQ(s["merged"].toArray(), (QJsonArray{"A19:C19", "A20:C20", "A22:C23"}));
    EXPECT_EQ(cell(s, "A19")["value"].toString(), "pierwszy");
    EXPECT_EQ(cell(s, "Q19")["value"].toString(), "ABC 123");
    EXPECT_EQ(cell(s, "Q20")["value"].toString(), "XYZ 9");
    EXPECT_EQ(cell(s, "L18")["value"].toDouble(), 12.5);
    EXPECT_EQ(cell(s, "A22")["value"].toString(), "pod tabelą");
    EXPECT_EQ(cell(s, "D22")["value"].toString(), "=SUM(D19:D21)");
    // Rows 19 and 20 keep the 30 height. The second insertion continued row 17, which has the
    // default height, so row 18 has no height entry.
    EXPECT_EQ(s["heights"].toObject()["19"].toDouble(), 30);
    EXPECT_EQ(s["heights"].toObject()["20"].toDouble(), 30);
    EXPECT_FALSE(s["heights"].toObject().contains("18")); // row 17 above it has the default height
    EXPECT_TRUE(s["landscape"].toBool());
    EXPECT_TRUE(cell(s, "A1")["bold"].toBool());
    // The chart anchor moved down with the two insertions and now sits at row 24.
    EXPECT_EQ(s["charts"].toArray(), QJsonArray{24});
    const QJsonObject got = read_back(file);
    // The defined name and the formulas on the third sheet follow Karta's moved rows, while A20
    // and Pouczenie!A20 name other sheets and stay.
    EXPECT_EQ(got["names"].toObject()["Razem"].toString(), "Karta!$D$22");
    const QJsonObject sums = sheet(got, 2);
    EXPECT_EQ(cell(sums, "A1")["value"].toString(), "=Karta!D22");
    EXPECT_EQ(cell(sums, "A2")["value"].toString(), "=SUM(Karta!D19:D21)+'Karta'!$D$22");
    EXPECT_EQ(cell(sums, "A3")["value"].toString(), "=A20+Pouczenie!A20");
    EXPECT_EQ(sheet(got, 1)["name"].toString(), "Pouczenie");
    EXPECT_EQ(part_of(file, "xl/worksheets/sheet2.xml"), part_of(form, "xl/worksheets/sheet2.xml"));
    // The non-empty check keeps two missing parts from passing the comparison above as equal.
    EXPECT_FALSE(part_of(file, "xl/worksheets/sheet2.xml").isEmpty());
}

TEST(XlsxWorkbook, UnreadableFileAndMissingTarget) {
    QTemporaryDir dir;
    const QString junk = dir.filePath("zly.xlsx");
    QFile f(junk);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // These bytes are not a zip package.
    f.write("not a workbook");
    f.close();
    XlsxWorkbook book;
    EXPECT_FALSE(book.open(junk));
    EXPECT_FALSE(book.error().isEmpty());
    // A workbook that has never been given a file cannot save().
    EXPECT_FALSE(book.save()); // a new workbook has no file yet
    // Saving into a missing directory fails and creates nothing.
    EXPECT_FALSE(book.save_as(dir.filePath("brak/raport.xlsx")));
    EXPECT_FALSE(QFile::exists(dir.filePath("brak/raport.xlsx")));
}

// Returns the whole file, or an empty array if it cannot be opened; used to show a fixture was
// left untouched.
QByteArray file_bytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Damaged and hostile packages (tests/fixtures/xlsx, made by make_fixtures.py,
// several of which crashed the engine or took gigabytes): each is refused with
// the file's name and the reason, the file stays as it was, and the workbook
// left behind is a new one that saves.
TEST(XlsxWorkbook, DamagedAndHostilePackagesAreRefusedWithTheReason) {
    struct Case {
        const char* file;
        const char* reason;
    };
    const Case cases[] = {
        {"no_sheets.xlsx", "Plik jest uszkodzony: skoroszyt nie ma żadnego arkusza."},
        {"no_shared_strings_part.xlsx", "Plik jest uszkodzony: brak części xl/sharedStrings.xml."},
        {"missing_sheet_part.xlsx", "Plik jest uszkodzony: brak arkusza „Karta”."},
        {"sheet_listed_twice.xlsx", "Plik jest uszkodzony: arkusz „B” powtórzony."},
        {"row_2147483647.xlsx",
         "Plik jest uszkodzony: nieprawidłowy adres wiersza lub komórki w części xl/worksheets/sheet1.xml."},
        {"rows_out_of_order.xlsx",
         "Plik jest uszkodzony: nieprawidłowy adres wiersza lub komórki w części xl/worksheets/sheet1.xml."},
        {"half_cut_sheet.xlsx", "Plik jest uszkodzony: część xl/worksheets/sheet1.xml jest nieczytelna."},
        {"too_deep.xlsx", "Plik jest uszkodzony: część xl/sharedStrings.xml jest nieczytelna."},
        {"not_a_workbook.xlsx", "To nie jest arkusz kalkulacyjny w formacie .xlsx."},
        {"not_a_zip.xlsx", "To nie jest arkusz kalkulacyjny w formacie .xlsx."},
        {"declares_2_62_bytes.xlsx", nullptr}, // refused or read: either way no 2^62-byte allocation
        {"zip_bomb.xlsx", "Plik jest za duży: część xl/sharedStrings.xml ma po rozpakowaniu ponad 16 MB."},
        {"too_many_cells.xlsx", "Plik jest za duży: arkusz ma ponad 500000 komórek."},
    };
    QTemporaryDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        // TARVOMEX_FIXTURES_DIR is a string literal macro, joined to the directory at compile
        // time.
        const QString path = QStringLiteral(TARVOMEX_FIXTURES_DIR "/xlsx/") + QString::fromLatin1(c.file);
        const QByteArray before = file_bytes(path);
        XlsxWorkbook book;
        const bool opened = book.open(path);
        // A null reason accepts either outcome; for that file only the later save and the
        // unchanged bytes are checked.
        if (c.reason) {
            EXPECT_FALSE(opened);
            // The message is the read-error prefix, the native path, a carriage return, then the
            // reason.
            EXPECT_EQ(book.error(), QStringLiteral("Błąd odczytu pliku: ") + QDir::toNativeSeparators(path) +
                                        u'\r' + QString::fromUtf8(c.reason));
            // After a refused open the book is a fresh three-sheet workbook.
            EXPECT_EQ(book.sheet_count(), 3);
        }
        // Every case, refused or not, must still take a cell and save to a new file.
        book.set_text(1, 1, QStringLiteral("zapis"));
        EXPECT_TRUE(book.save_as(dir.filePath("wynik.xlsx"))) << book.error().toStdString();
        EXPECT_EQ(file_bytes(path), before);
    }
}

// A row cannot be inserted while the last row of the sheet holds a cell: it
// would fall off the sheet (and the file would no longer open).
TEST(XlsxWorkbook, NoRowIsInsertedWhileTheLastRowHoldsACell) {
    QTemporaryDir dir;
    const QString file = dir.filePath("karta.xlsx");
    ASSERT_TRUE(QFile::copy(QStringLiteral(TARVOMEX_FIXTURES_DIR "/xlsx/last_row_filled.xlsx"), file));
    XlsxWorkbook book;
    ASSERT_TRUE(book.open(file)) << book.error().toStdString();
    // The fixture has a cell in row 1048576, the last row an .xlsx sheet has, so insert_row
    // refuses and its error names the sheet, the file and the reason.
    EXPECT_FALSE(book.insert_row(19));
    EXPECT_EQ(book.error(), QStringLiteral("Nie można wstawić wiersza do arkusza „Karta” pliku ") +
                                QDir::toNativeSeparators(file) + QStringLiteral(": ostatni wiersz arkusza nie jest pusty."));
    // The refusal leaves the workbook usable: a later edit saves, and the last-row cell still
    // reads 1.
    book.set_text(2, 1, QStringLiteral("wpis"));
    ASSERT_TRUE(book.save());
    XlsxWorkbook again;
    ASSERT_TRUE(again.open(file)) << again.error().toStdString();
    EXPECT_EQ(again.value(1048576, 1).toDouble(), 1);
    EXPECT_EQ(again.value(2, 1).toString(), "wpis");
}

// A workbook without style sheet or shared texts (they are optional) opens,
// and the parts it gains on saving read back.
TEST(XlsxWorkbook, MinimalPackageOpensAndGainsWhatItLacks) {
    QTemporaryDir dir;
    const QString file = dir.filePath("karta.xlsx");
    ASSERT_TRUE(QFile::copy(QStringLiteral(TARVOMEX_FIXTURES_DIR "/xlsx/ok.xlsx"), file));
    XlsxWorkbook book;
    ASSERT_TRUE(book.open(file)) << book.error().toStdString();
    EXPECT_EQ(book.value(1, 1).toString(), "Karta odpadu");
    EXPECT_EQ(book.value(1, 2).toDouble(), 12.5);
    book.set_text(3, 2, QStringLiteral("Gruz"));
    // The text and the number format need parts the package lacked. Reading the file back shows
    // they were added in a form that opens.
    book.set_number_format(1, 2, QStringLiteral("#,##0.00"));
    ASSERT_TRUE(book.save()) << book.error().toStdString();
    const QJsonObject s = sheet(read_back(file), 0);
    EXPECT_EQ(cell(s, "A1")["value"].toString(), "Karta odpadu");
    EXPECT_EQ(cell(s, "B3")["value"].toString(), "Gruz");
    EXPECT_EQ(cell(s, "B1")["format"].toString(), "#,##0.00");
}

// The engine starts without the office suite; only .xls needs it.
TEST(SpreadsheetEngine, XlsNeedsTheOfficeSuite) {
    SpreadsheetEngine engine;
    const QByteArray path = qgetenv("PATH");
    QTemporaryDir empty;
    // PATH pointing only at an empty directory hides the office suite's executable.
    qputenv("PATH", QFile::encodeName(empty.path()));
    // start(true) asks for an .xls workbook, which needs the office suite, so it returns null;
    // start(false) gives an .xlsx workbook, which does not.
    EXPECT_EQ(engine.start(true), nullptr);
    EXPECT_NE(engine.start(false), nullptr);
    // PATH is put back for later tests. EXPECT failures do not return early, so this line always
    // runs.
    qputenv("PATH", path);
}

TEST(SpreadsheetEngine, XlsWrittenAndReopenedThroughTheOfficeSuite) {
    // The test fails, rather than skips, when soffice is not found on PATH.
    ASSERT_FALSE(QStandardPaths::findExecutable("soffice").isEmpty())
        << "scripts/setup.sh installs LibreOffice";
    QTemporaryDir dir;
    SpreadsheetEngine engine;
    // The .xls workbook offers the same calls as the .xlsx one.
    auto book = engine.start(true);
    ASSERT_NE(book, nullptr);
    book->set_sheet_name(1, QStringLiteral("Raport"));
    book->set_text(1, 1, QStringLiteral("Nr dok."));
    book->set_text(2, 9, QStringLiteral("Kopalnia Śląsk"));
    book->set_number(2, 5, 30000);
    book->set_number_format(2, 5, QStringLiteral("#,##0.00"));
    book->set_bold(QStringLiteral("A1:Q1"));
    const QString file = dir.filePath("raport ważeń.xls");
    ASSERT_TRUE(book->save_as(file)) << book->error().toStdString();
    QJsonObject s = sheet(read_back(file), 0);
    EXPECT_EQ(s["name"].toString(), "Raport");
    EXPECT_EQ(cell(s, "A1")["value"].toString(), "Nr dok.");
    EXPECT_TRUE(cell(s, "A1")["bold"].toBool());
    EXPECT_EQ(cell(s, "I2")["value"].toString(), "Kopalnia Śląsk");
    EXPECT_EQ(cell(s, "E2")["type"].toString(), "number");
    EXPECT_EQ(cell(s, "E2")["value"].toDouble(), 30000);
    EXPECT_EQ(cell(s, "E2")["format"].toString(), "#,##0.00");

    auto again = engine.start(true);
    ASSERT_TRUE(again->open(file)) << again->error().toStdString();
    EXPECT_EQ(again->value(2, 9).toString(), "Kopalnia Śląsk");
    // Inserting at row 2 moves the client name from I2 to I3 and leaves row 2 free for the new
    // text.
    again->insert_row(2);
    again->set_text(2, 1, QStringLiteral("wstawiony"));
    ASSERT_TRUE(again->save()) << again->error().toStdString();
    s = sheet(read_back(file), 0);
    EXPECT_EQ(cell(s, "A2")["value"].toString(), "wstawiony");
    EXPECT_EQ(cell(s, "I3")["value"].toString(), "Kopalnia Śląsk");
}

} // namespace
} // namespace tx::report
