/*
 * Tests the material catalogue from its file format up to its windows: parsing and writing
 * tab-separated material lines, rounding gross prices, booking stock in the file, the edit
 * dialog's checks, and the list window's search, pick, copy, add, edit and delete. Each test
 * builds a test::Workspace, writes vat.txt and material.txt into it and hands its ctx to the code
 * under test. Windows are driven by calling their slots directly. Modal dialogs are answered by
 * handlers and answers queued in w.dialogs, whose recorded texts are compared afterwards along
 * with the file's bytes. Several tests change the file between reading and writing, as another
 * station would, or make writes fail, and check that the file is never left half written.
 */
#include "core/data_file.h"
#include "core/text_util.h"
#include "catalog/material_edit_window.h"
#include "catalog/material_store.h"
#include "catalog/material_window.h"
#include "catalog/observed_materials.h"
#include "support/disk_full.h"
#include "support/typing.h"
#include "support/workspace.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>
#include <gtest/gtest.h>

using namespace tx;
using test::BoxKind;

// Lets failing expectations on QString print the text in quotes rather than as raw bytes.
static void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}

namespace {

// Holds the rate lines of vat.txt; the empty line among them is expected to be dropped from the
// dialog's choices (see VatChoicesComeFromTheFileOnce).
const char* vat_file = "23\n8\n\n0\nzw.\n";

// name, norm, stock, observed, net, vat, gross, code, cr_pin
const char* materials = "Piasek\t10\t5\tT\t10.00\t23\t12.30\t2\t1\n"
                        "Żwir\t0\t-0.5\tN\t1.50\t23\t1.85\t1\t3\n"
                        "cement\t0\t0\tT\t100.00\tzw.\t100.00\t3\t1\n"
                        "Gruz\t5\t50\tT\t4.00\t8\t4.32\t10\t7\n";

// Gives the texts of column c for every top-level row in display order, so tests can check both
// sorting and filtering in a single comparison.
QStringList column(const QTreeWidget* lv, int c) {
    QStringList r;
    for (int i = 0; i < lv->topLevelItemCount(); ++i)
        r << lv->topLevelItem(i)->text(c);
    return r;
}

// Which stock icon each row shows: the icon's cache key compared with the two drawn ones.
QList<int> icons(const QTreeWidget* lv) {
    QList<int> r;
    for (int i = 0; i < lv->topLevelItemCount(); ++i) {
        const QIcon icon = lv->topLevelItem(i)->icon(0);
        // Returns -1 for no icon, 0 for the icon of material_stock_qicon(0) and 1 for any other
        // icon, matched by cache key.
        r << (icon.isNull() ? -1 : icon.cacheKey() == material_stock_qicon(0).cacheKey() ? 0 : 1);
    }
    return r;
}

// The field order sets the meaning of brace lists: {"1", "N", "1", "", "", ""} is code 1, name N,
// net 1, empty norm and stock, and an empty card-reader code, with rate 23 and not observed.
struct Entry {
    QString code, name, net, norm, stock, cr_pin;
    QString vat = "23";
    bool observed = false;
};

// Returns a modal handler that types the entry into the edit dialog and presses OK. setResult(0)
// first ensures that a result left over from an earlier run of the same dialog is not read as
// acceptance. The entry is captured by value, so the handler stays valid after the caller's Entry
// is gone.
std::function<bool(QDialog&)> fill_and_ok(Entry e) {
    return [e](QDialog& d) {
        auto& f = dynamic_cast<TFmaterial_edit&>(d);
        f.setResult(0);
        f.Emem_id->setText(e.code);
        f.Emem_name->setText(e.name);
        f.Eprice_net->setText(e.net);
        f.CBvat->setCurrentText(e.vat);
        f.Enorm->setText(e.norm);
        f.Estock->setText(e.stock);
        f.CBmaterial_obs->setChecked(e.observed);
        f.Ecr_pin->setText(e.cr_pin);
        f.on_ok();
        return f.result() == QDialog::Accepted;
    };
}

} // namespace

// Each line is parsed and written again with the given mass decimals. Net and gross always get two
// decimals, while norm and stock follow the setting: 0,5 with 0 decimals is written as "1", and
// 123456789.4 keeps 8 significant digits and becomes 123456790.00.
TEST(MaterialStore, LinesReadAndWrittenAnew) {
    struct Case {
        QString line;
        int decimals;
        QString written;
    };
    const Case cases[] = {
        {"Piasek\t10\t5\tT\t10\t23\t12.3\t2\t1", 0, "Piasek\t10\t5\tT\t10.00\t23\t12.30\t2\t1"},
        // Either decimal point reads; masses take the configured decimals.
        {"Żwir\t0,5\t12,6\tN\t1,5\tzw.\t1,5\tKOD\t4", 0, "Żwir\t1\t13\tN\t1.50\tzw.\t1.50\tKOD\t4"},
        {"Żwir\t0.5\t12.6\tN\t1.5\tzw.\t1.5\tKOD\t4", 2, "Żwir\t0.50\t12.60\tN\t1.50\tzw.\t1.50\tKOD\t4"},
        // Anything but "T" is not observed; the code is cut to 15 characters.
        {"X\t1\t2\tt\t0\t8\t0\tKOD4567890123456789\t9", 1,
         "X\t1.0\t2.0\tN\t0.00\t8\t0.00\tKOD456789012345\t9"},
        // At most 8 significant digits.
        {"Y\t0\t123456789.4\tT\t0\t0\t0\t1\t1", 2, "Y\t0.00\t123456790.00\tT\t0.00\t0\t0.00\t1\t1"},
    };
    for (const Case& c : cases) {
        // ASSERT stops the test at the first line that fails to parse, because formatting would
        // then dereference an empty result.
        auto r = parse_m_record(c.line);
        ASSERT_TRUE(r) << c.line.toStdString();
        EXPECT_EQ(format_m_record(*r, c.decimals), c.written);
    }
    // Each of these lines must be rejected. An empty stock field counts as unreadable here, which
    // is why change_stock below leaves such a line untouched.
    const QString unreadable[] = {
        "A\t\t5\tT\t1\t23\t1\t1\t1",      // empty norm
        "A\t1\tpięć\tT\t1\t23\t1\t1\t1",  // stock not a number
        "A\t1\t5\tT\t1 000\t23\t1\t1\t1", // blank inside the price
        "A\t1\t5\tT\t1\t23\t1\t1\t",      // empty card-reader code
        "A\t1\t5\tT\t1\t23\t1\t1\t1.5",   // card-reader code not an integer
        "A\t1\t5",                        // fields missing
    };
    for (const QString& l : unreadable)
        EXPECT_FALSE(parse_m_record(l)) << l.toStdString();
}

// Rounding is decimal, half away from zero: 2.345 at 0% gives 2.35, 0.05 at 10% gives 0.055 and
// then 0.06, and -1.50 at 23% gives -1.845 and then -1.85. "08" reads as 8, so 3.333 becomes
// 3.59964 and then 3.60. "5.5" reads as 0, so 1.5 stays 1.50.
TEST(MaterialStore, GrossPriceUsesDecimalRounding) {
    struct Case {
        double net;
        QString vat;
        QString gross;
    };
    const Case cases[] = {
        {10.00, "23", "12.30"}, {1.50, "23", "1.85"},         {1.50, "zw.", "1.50"},  {0, "23", "0.00"},
        {2.345, "0", "2.35"},   {0.05, "10", "0.06"},         {-1.50, "23", "-1.85"}, {100, "8", "108.00"},
        {0.004, "23", "0.00"},  {999999, "23", "1229998.77"}, {1.5, "5.5", "1.50"},   {3.333, "08", "3.60"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(gross_price_text(c.net, vat_percent(c.vat)), c.gross)
            << c.net << " @ " << c.vat.toStdString();
    // Any rate that is not a plain non-negative integer, including one with a leading blank,
    // counts as 0%.
    for (const char* zero : {"zw.", "", " 8", "5.5", "np", "-5"})
        EXPECT_EQ(vat_percent(zero), 0) << zero;
}

// With 0 mass decimals, booking 12.6 onto every readable Piasek line gives 5 + 12.6 = 17.6,
// written as "18", and 0.5 + 12.6 = 13.1, written as "13". Only the rewritten lines are
// normalised. Gruz keeps "50,0" and "4", the unreadable Piasek line stays as written, and every
// line ends in CRLF.
TEST(MaterialStore, ChangeStockRewritesOnlyTheNamedLines) {
    test::Workspace w;
    w.ctx.settings.Ilosc_miejsc_dziesietnych = 0;
    const QString other = "Gruz\t5\t50,0\tT\t4\t8\t4.32\t10\t7";
    const QString broken = "Piasek\t10\t\tT\t1\t23\t1\t9\t1"; // stock empty
    w.write_data("material.txt", "Piasek\t10\t5\tT\t10\t23\t12.3\t2\t1\n" + other + "\n" + broken +
                                     "\nPiasek\t0\t0.5\tN\t1\t23\t1.23\t5\t2\n");
    ASSERT_TRUE(change_stock(w.ctx, "Piasek", 12.6));
    EXPECT_EQ(w.read_data("material.txt"), "Piasek\t10\t18\tT\t10.00\t23\t12.30\t2\t1\r\n" + other + "\r\n" +
                                               broken + "\r\nPiasek\t0\t13\tN\t1.00\t23\t1.23\t5\t2\r\n");

    // A name not in the file (names compare exactly) leaves every byte alone.
    const QByteArray before = w.read_bytes(w.ctx.data.material);
    // Names match exactly, so a lower-case name matches nothing. The call still succeeds and the
    // file is not rewritten.
    ASSERT_TRUE(change_stock(w.ctx, "piasek", 1));
    EXPECT_EQ(w.read_bytes(w.ctx.data.material), before);
    EXPECT_TRUE(w.dialogs.errors().isEmpty());

    // A missing file stays missing.
    test::Workspace empty;
    // A missing file counts as success and is not created.
    EXPECT_TRUE(change_stock(empty.ctx, "Piasek", 1));
    EXPECT_FALSE(QFile::exists(empty.ctx.data.material));
}

// Each of the 40 lines has name, stock and code taken from its index, so the file is large enough
// for a write to fail partway through.
TEST(MaterialStore, ChangeStockOnAFullDiskKeepsTheFileAndShowsStep3) {
    test::Workspace w;
    QString text;
    for (int i = 0; i < 40; ++i)
        text += QString("Materiał %1\t0\t%1\tT\t1.00\t23\t1.23\t%1\t1\n").arg(i);
    w.write_data("material.txt", text);
    const QByteArray before = w.read_bytes(w.ctx.data.material);
    {
        test::DiskFull full(200);
        // Inside the DiskFull scope the booking must fail, leaving the original bytes and a single
        // error that names step 3.
        EXPECT_FALSE(change_stock(w.ctx, "Materiał 7", -3));
    }
    EXPECT_EQ(w.read_bytes(w.ctx.data.material), before);
    EXPECT_EQ(
        w.dialogs.errors(),
        QStringList({"Błąd zapisu do pliku (3)! Dysk zabezpieczony przed zapisem lub brak wolnego miejsca"}));
}

// Card-reader codes are compared as whole texts: "1" finds B and not A, whose code is 12, and "01"
// finds nothing because it is not read as the number 1.
TEST(MaterialStore, LookupsForTheCardReaderAndTheDefaultRate) {
    test::Workspace w;
    w.write_data("material.txt",
                 "A\t0\t0\tN\t0\t23\t0\tK1\t12\nB\t0\t0\tN\t0\t23\t0\tK2\t1\nC\t0\t0\tN\t0\t23\t0\tK3\t1\n");
    EXPECT_EQ(get_field(material_line_by_card_code(w.ctx.data.material, "1"), 7), "K2");
    EXPECT_EQ(get_field(material_line_by_card_code(w.ctx.data.material, "12"), 7), "K1");
    EXPECT_EQ(material_line_by_card_code(w.ctx.data.material, "01"), "");

    struct Case {
        const char* file; // nullptr: missing
        QString rate;
    };
    // The default rate is the first tab field of the first line. A missing file, an empty file or
    // an empty first line all give "zw.".
    const Case cases[] = {{nullptr, "zw."}, {"", "zw."}, {"\n23\n", "zw."}, {"8\tx\n23\n", "8"}};
    for (const Case& c : cases) {
        test::Workspace v;
        if (c.file)
            v.write_data("vat.txt", c.file);
        EXPECT_EQ(default_vat_rate(v.ctx.data.vat), c.rate);
    }
}

TEST(MaterialEdit, VatChoicesComeFromTheFileOnce) {
    test::Workspace w;
    w.write_data("vat.txt", vat_file);
    TFmaterial_edit e(w.ctx);
    QStringList items;
    for (int i = 0; i < e.CBvat->count(); ++i)
        items << e.CBvat->itemText(i);
    // The empty line of vat_file is skipped. The combo box is not editable, so only rates from the
    // file can be chosen.
    EXPECT_EQ(items, QStringList({"23", "8", "0", "zw."}));
    EXPECT_FALSE(e.CBvat->isEditable());
    EXPECT_TRUE(w.dialogs.shown.empty());

    test::Workspace none;
    TFmaterial_edit m(none.ctx);
    // Without vat.txt a single warning is shown, and "0" is the only choice left.
    EXPECT_EQ(none.dialogs.texts(BoxKind::Warning), QStringList({"Nie znaleziono pliku ze stawkami VAT!"}));
    ASSERT_EQ(m.CBvat->count(), 1);
    EXPECT_EQ(m.CBvat->itemText(0), "0");
}

TEST(MaterialEdit, GrossFollowsNetAndRate) {
    test::Workspace w;
    w.write_data("vat.txt", vat_file);
    TFmaterial_edit e(w.ctx);
    // prepare_add starts a new entry at net 0.00 and gross 0.00, and gross can only be computed,
    // never typed.
    e.prepare_add("1");
    EXPECT_EQ(e.Eprice_net->text(), "0.00");
    EXPECT_EQ(e.Eprice_gross->text(), "0.00");
    EXPECT_FALSE(e.Eprice_gross->isEnabled());

    struct Step {
        QString net; // typed text
        QString vat;
        QString shown_net;
        QString gross;
        int errors;
    };
    // The errors column is a running total. "1,5" is shown as typed but still computes 1.62, and
    // an empty net is replaced by 0.00. "1o" leaves the gross at its previous 10.00 and adds one
    // error: the rate stays "zw.", so only the explicit recompute runs. "2" at rate 0 adds no
    // error.
    const Step steps[] = {
        {"1.50", "23", "1.50", "1.85", 0}, {"1,5", "8", "1,5", "1.62", 0},  {"", "8", "0.00", "0.00", 0},
        {"10", "zw.", "10", "10.00", 0},   {"1o", "zw.", "1o", "10.00", 1}, {"2", "0", "2", "2.00", 1},
    };
    for (const Step& s : steps) {
        e.Eprice_net->setText(s.net);
        e.CBvat->setCurrentText(s.vat); // a changed rate recomputes by itself
        e.recompute_gross();
        EXPECT_EQ(e.Eprice_net->text(), s.shown_net);
        EXPECT_EQ(e.Eprice_gross->text(), s.gross) << s.net.toStdString();
        EXPECT_EQ(w.dialogs.errors().size(), s.errors);
    }
    EXPECT_EQ(w.dialogs.errors().value(0), "Cena musi być wartością liczbową!");
    // Leaving the field rewrites a number with 2 decimals.
    e.Eprice_net->setText("3,5");
    // Leaving the net field reads the comma and rewrites the value with a point and two decimals.
    e.on_price_net_left();
    EXPECT_EQ(e.Eprice_net->text(), "3.50");

    e.SBhelp_archive->click();
    EXPECT_EQ(w.dialogs.texts(BoxKind::Information),
              QStringList(
                  {"Masa minimalna oznacza granicę poziomu ostrzegawczego w magazynie:\rjeśli stan magazynu "
                   "jest mniejszy od masy minimalnej to wyświetlane jest ostrzeżenie."}));
}

// Each case fixes the field that failed before, so the checks can be seen to run in the order
// code, name, norm, stock, net, card code. The third case fails on the norm even though the net is
// also "x". An empty norm or stock is accepted.
TEST(MaterialEdit, OkChecksFieldsInOrder) {
    struct Case {
        Entry entered;
        QString error; // empty: accepted
    };
    const Case cases[] = {
        {{"", "", "x", "x", "x", "x"}, "Kod materiału nie może być pusty!"},
        {{"1", "", "x", "x", "x", "x"}, "Nazwa materiału nie może być pusta!"},
        {{"1", "N", "x", "x", "x", "x"}, "Poziom minimalny w magazynie musi być wartością liczbową!"},
        {{"1", "N", "x", "", "x", "x"}, "Stan magazynu musi być wartością liczbową!"},
        {{"1", "N", "x", "", "", "x"}, "Cena musi być wartością liczbową!"},
        {{"1", "N", "1", "", "", ""}, "Kod dla czytnika kart musi być liczbą."},
        {{"1", "N", "1", "", "", "1.5"}, "Kod dla czytnika kart musi być liczbą."},
        {{"1", "N", "1", "", "", "0"},
         "Kod dla czytnika kart musi być większy od 0 (kod 0 jest zarezerwowany dla pustego pojazdu)."},
        {{"1", "N", "1", "", "", "-3"},
         "Kod dla czytnika kart musi być większy od 0 (kod 0 jest zarezerwowany dla pustego pojazdu)."},
        {{"1", "N", "1", "", "", "9999"}, ""},
    };
    for (const Case& c : cases) {
        test::Workspace w;
        w.write_data("vat.txt", vat_file);
        TFmaterial_edit e(w.ctx);
        e.prepare_add("1");
        const bool ok = fill_and_ok(c.entered)(e);
        EXPECT_EQ(ok, c.error.isEmpty()) << c.error.toStdString();
        // QStringList::value gives an empty string when nothing was reported, so an accepted case
        // compares equal to its empty error.
        EXPECT_EQ(w.dialogs.errors().value(0), c.error);
        if (ok) {
            // On acceptance the empty norm and stock become "0", and net 1 at the default 23%
            // gives 1.00 and 1.23.
            EXPECT_EQ(e.Enorm->text(), "0");
            EXPECT_EQ(e.Estock->text(), "0");
            EXPECT_EQ(e.Eprice_net->text(), "1.00");
            EXPECT_EQ(e.Eprice_gross->text(), "1.23");
        }
    }
}

TEST(MaterialEdit, WithoutACardReaderTheHiddenCodeIsNotChecked) {
    test::Workspace w;
    w.write_data("vat.txt", vat_file);
    TFmaterial_edit e(w.ctx);
    // With the card-reader field hidden, code 0 passes, even though it is rejected in
    // OkChecksFieldsInOrder.
    e.set_card_reader_visible(false);
    e.prepare_add("1");
    EXPECT_TRUE(fill_and_ok({"1", "N", "1", "", "", "0"})(e));
    EXPECT_TRUE(w.dialogs.errors().isEmpty());
}

TEST(MaterialWindow, ListShowsColumnsIconsAndSkipsUnreadableLines) {
    test::Workspace w;
    w.ctx.settings.Ilosc_miejsc_dziesietnych = 1;
    w.write_data("vat.txt", vat_file);
    // The last line has norm "x", so it is unreadable and must be left out without any dialog.
    w.write_data("material.txt", QString::fromUtf8(materials) + "Zepsuty\tx\t1\tT\t1\t23\t1\t99\t1\n");
    TFmaterial f(w.ctx);
    ASSERT_TRUE(f.open_for_management());
    // Rows are not in code-unit order: lower-case "cement" comes first and "Żwir" comes last.
    EXPECT_EQ(column(f.LVmaterial, 3), QStringList({"cement", "Gruz", "Piasek", "Żwir"}));
    // Żwir, whose stock is -0.5, gets icon 0. cement and Piasek get icon 1. Gruz, with stock 50
    // over norm 5, gets none.
    EXPECT_EQ(icons(f.LVmaterial), QList<int>({1, -1, 1, 0}));
    QStringList gruz;
    for (int c = 0; c < 10; ++c)
        gruz << f.LVmaterial->topLevelItem(1)->text(c);
    // With 1 mass decimal, norm 5 and stock 50 are shown as "5.0" and "50.0", while prices keep
    // two decimals.
    EXPECT_EQ(gruz, QStringList({"", "T", "10", "Gruz", "4.00", "8", "4.32", "5.0", "50.0", "7"}));
    EXPECT_EQ(f.selected_row(), 0);
    EXPECT_TRUE(w.dialogs.shown.empty());
}

TEST(MaterialWindow, SearchKeepsTheKeyboardWhileTheListRefills) {
    test::Workspace w;
    w.write_data("vat.txt", vat_file);
    w.write_data("material.txt", materials);
    TFmaterial f(w.ctx);
    f.open_for_picking();
    f.show();
    f.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&f));
    f.Esearch->setFocus();
    // Typing is turned into capitals, and the list refills on each key without taking focus from
    // the search field.
    test::type_text(f.Esearch, QStringLiteral("żwir"));
    EXPECT_EQ(f.Esearch->text(), "ŻWIR");
    EXPECT_EQ(column(f.LVmaterial, 3), QStringList({"Żwir"}));
    EXPECT_TRUE(f.Esearch->hasFocus());
    // Erasing two characters leaves "ŻW", which is not an active search, although the three
    // characters "ŻWI" are in the next test.
    test::erase_chars(f.Esearch, 2);
    EXPECT_FALSE(f.search_active());
    EXPECT_TRUE(f.Esearch->hasFocus());
}

TEST(MaterialWindow, SearchPickAndCopy) {
    test::Workspace w;
    w.write_data("vat.txt", vat_file);
    w.write_data("material.txt", materials);
    TFmaterial f(w.ctx);
    f.open_for_picking();
    EXPECT_EQ(f.LVmaterial->toolTip(), "Kliknij dwukrotnie aby wybrać materiał");
    f.Esearch->setText("żwi");
    f.on_search_edited();
    EXPECT_EQ(f.Esearch->text(), "ŻWI");
    EXPECT_TRUE(f.search_active());
    EXPECT_EQ(column(f.LVmaterial, 3), QStringList({"Żwir"}));
    f.BBok->click();
    EXPECT_EQ(f.result(), QDialog::Accepted);
    ASSERT_TRUE(f.picked());
    EXPECT_EQ(f.picked()->code, "1");
    // picked() carries the values of the chosen row, including its gross price as a number.
    EXPECT_EQ(f.picked()->price_gross, 1.85);

    // Reopening clears the search, so the copy below holds all four rows.
    f.open_for_picking();
    set_decimal_separator(u',');
    f.SBcopy->click();
    // The detected separator is restored straight after the copy so that later tests see the usual
    // one.
    set_decimal_separator(detect_decimal_separator());
    // The copy follows list order with CRLF line ends, and the comma replaces the point
    // everywhere, even in "zw.". The info column holds " <n ", " <0 " or four blanks. Norm and
    // stock are shown without decimals here, so Żwir's -0.5 appears as "-1".
    EXPECT_EQ(
        w.clipboard.content,
        "Info\tObserw.\tKod\tNazwa materiału\tCena netto\tVAT\tCena brutto\tNorma\tMagazyn\tKod czytn.\r\n"
        " <n \tT\t3\tcement\t100,00\tzw,\t100,00\t0\t0\t1\r\n"
        "    \tT\t10\tGruz\t4,00\t8\t4,32\t5\t50\t7\r\n"
        " <n \tT\t2\tPiasek\t10,00\t23\t12,30\t10\t5\t1\r\n"
        " <0 \tN\t1\tŻwir\t1,50\t23\t1,85\t0\t-1\t3\r\n");
}

TEST(MaterialWindow, AddEditDeleteKeepTheFileExact) {
    test::Workspace w;
    w.ctx.settings.Ilosc_miejsc_dziesietnych = 2;
    w.write_data("vat.txt", vat_file);
    w.write_data("material.txt", materials);
    const QByteArray original = w.read_bytes(w.ctx.data.material);
    TFmaterial f(w.ctx);
    ASSERT_TRUE(f.open_for_management());

    QString proposed_code, proposed_pin;
    w.dialogs.modal_handlers.push_back([&](QDialog& d) {
        auto& e = dynamic_cast<TFmaterial_edit&>(d);
        proposed_code = e.Emem_id->text();
        proposed_pin = e.Ecr_pin->text();
        // norm "2,5" must be written as 2.50 and the empty stock as 0.00, and net 1.5 at 23% gives
        // 1.85.
        return fill_and_ok({"11", "Kruszywo łamane", "1.5", "2,5", "", "4", "23", true})(d);
    });
    f.on_add();
    // The offered code is one past the highest code in the file, 10, even though that code is on
    // the last line.
    EXPECT_EQ(proposed_code, "11");
    EXPECT_EQ(proposed_pin, "1");
    // Adding appends one line and leaves every earlier byte exactly as it was.
    EXPECT_EQ(w.read_bytes(w.ctx.data.material),
              original + encode_1250("Kruszywo łamane\t2.50\t0.00\tT\t1.50\t23\t1.85\t11\t4\r\n"));
    EXPECT_EQ(f.LVmaterial->topLevelItem(f.selected_row())->text(3), "Kruszywo łamane");

    // Edit Piasek: the dialog starts from its line, the new line replaces it.
    f.select_row(column(f.LVmaterial, 3).indexOf("Piasek"));
    QStringList start;
    w.dialogs.modal_handlers.push_back([&](QDialog& d) {
        auto& e = dynamic_cast<TFmaterial_edit&>(d);
        start << e.Emem_id->text() << e.Emem_name->text() << e.Eprice_net->text() << e.CBvat->currentText()
              << e.Eprice_gross->text() << e.Enorm->text() << e.Estock->text() << e.Ecr_pin->text()
              << (e.CBmaterial_obs->isChecked() ? "T" : "N");
        return fill_and_ok({"2", "Piasek płukany", "20", "10", "5", "1", "zw.", true})(d);
    });
    f.on_edit();
    EXPECT_EQ(start, QStringList({"2", "Piasek", "10.00", "23", "12.30", "10.00", "5.00", "1", "T"}));
    const QStringList lines = w.read_data("material.txt").split("\r\n");
    // The edited line replaces Piasek in place as the first line. With rate zw. the gross equals
    // the net.
    EXPECT_EQ(lines.value(0), "Piasek płukany\t10.00\t5.00\tT\t20.00\tzw.\t20.00\t2\t1");
    EXPECT_EQ(f.LVmaterial->topLevelItem(f.selected_row())->text(3), "Piasek płukany");

    // Delete asks with the code; Yes removes the line.
    w.dialogs.answers.push_back(Answer::Yes);
    f.on_delete();
    EXPECT_EQ(w.dialogs.texts(BoxKind::YesNo), QStringList({"Czy napewno usunąć materiał: 2 ?"}));
    EXPECT_FALSE(w.read_data("material.txt").contains("Piasek"));
    // The list drops from five rows (four plus the one added) to four.
    EXPECT_EQ(f.LVmaterial->topLevelItemCount(), 4);
    EXPECT_TRUE(w.dialogs.errors().isEmpty());

    f.LVmaterial->clearSelection();
    f.on_edit();
    f.on_delete();
    // With nothing selected, edit and delete report different texts and change nothing.
    EXPECT_EQ(w.dialogs.errors(), QStringList({"Nie wskazano materiału!", "Nie wybrano żadnego materiału!"}));
}

TEST(MaterialWindow, EditOfAMaterialGoneFromTheFileSaysSoAndReloads) {
    test::Workspace w;
    w.write_data("vat.txt", vat_file);
    w.write_data("material.txt", materials);
    TFmaterial f(w.ctx);
    ASSERT_TRUE(f.open_for_management());
    f.select_row(column(f.LVmaterial, 3).indexOf("Piasek"));
    // Another station deleted Piasek after the list was read.
    w.write_data("material.txt", "Gruz\t5\t50\tT\t4.00\t8\t4.32\t10\t7\n");
    const QByteArray now = w.read_bytes(w.ctx.data.material);
    // The line is looked up in the file before the dialog opens. When it is missing, no dialog is
    // shown, the list is reloaded, and the file is not written.
    f.on_edit();
    EXPECT_EQ(w.dialogs.texts(BoxKind::Modal).size(), 0);
    EXPECT_EQ(w.dialogs.errors(),
              QStringList({QStringLiteral(u"Nie znaleziono materiału w pliku (mógł zostać usunięty lub "
                                          u"zmieniony na innym stanowisku). Lista zostanie odświeżona.")}));
    EXPECT_EQ(column(f.LVmaterial, 3), QStringList({"Gruz"}));
    EXPECT_EQ(w.read_bytes(w.ctx.data.material), now);
}

TEST(MaterialWindow, FailedRewriteKeepsFileAndSaysSo) {
    test::Workspace w;
    w.write_data("vat.txt", vat_file);
    QString text;
    for (int i = 0; i < 40; ++i)
        text += QString("Materiał %1\t0\t%1\tT\t1.00\t23\t1.23\t%1\t1\n").arg(i, 2, 10, QChar(u'0'));
    w.write_data("material.txt", text);
    const QByteArray before = w.read_bytes(w.ctx.data.material);
    TFmaterial f(w.ctx);
    ASSERT_TRUE(f.open_for_management());
    f.select_row(5);
    {
        test::DiskFull full(200);
        w.dialogs.modal_handlers.push_back(fill_and_ok({"5", "Nowy", "1", "0", "0", "1"}));
        // Both the edit and the delete must fail on the write, each showing the write error, while
        // the file and all 40 rows stay as they were.
        f.on_edit();
        w.dialogs.answers.push_back(Answer::Yes);
        f.on_delete();
    }
    EXPECT_EQ(w.read_bytes(w.ctx.data.material), before);
    EXPECT_EQ(w.dialogs.errors(), QStringList({write_error_text(), write_error_text()}));
    EXPECT_EQ(f.LVmaterial->topLevelItemCount(), 40);
}

TEST(MaterialWindow, RightsAndModes) {
    struct Case {
        QString op;
        bool admin_only;
        bool enabled;
    };
    // Edit and delete are disabled only when editing is limited to the administrator and another
    // operator is logged in.
    const Case cases[] = {{"ADMINISTRATOR", true, true}, {"NOWAK", true, false}, {"NOWAK", false, true}};
    for (const Case& c : cases) {
        test::Workspace w;
        w.ctx.operator_name = c.op;
        w.ctx.settings.Tylko_admin_edytuje_materialy = c.admin_only;
        w.ctx.picking = true;
        w.write_data("material.txt", materials);
        TFmaterial f(w.ctx);
        ASSERT_TRUE(f.open_for_management());
        EXPECT_EQ(f.BBedit->isEnabled(), c.enabled);
        EXPECT_EQ(f.BBdelete->isEnabled(), c.enabled);
        EXPECT_TRUE(f.BBadd->isEnabled());
        // In management mode OK is hidden and on_pick must not accept, even though ctx.picking is
        // set. Closing leaves ctx.picking unchanged.
        EXPECT_TRUE(f.BBok->isHidden());
        EXPECT_FALSE(f.BBclose->isHidden());
        f.on_pick();
        EXPECT_NE(f.result(), QDialog::Accepted);
        f.BBclose->click();
        EXPECT_TRUE(w.ctx.picking);
    }
}

TEST(ObservedMaterials, OnlyObservedLinesWithTheirFileTexts) {
    test::Workspace w;
    // "Zepsuty" has stock "?", so it is dropped. Beton's fields are written unnormalised so the
    // test can see that the list shows the file's own texts.
    w.write_data("material.txt", QString::fromUtf8(materials) + "Zepsuty\t1\t?\tT\t1\t23\t1\t99\t1\n" +
                                     "Beton\t1.0\t0,5\tT\t2\t8\t2.16\t4\t1\n");
    QTreeWidget lv;
    QLabel count;
    setup_observed_columns(&lv);
    EXPECT_EQ(load_observed_materials(w.ctx, &lv, &count), 4);
    EXPECT_EQ(count.text(), "(4)");
    // Żwir is not observed ("N"), so it is missing from the list. The other observed lines are
    // sorted as in the material window.
    EXPECT_EQ(column(&lv, 1), QStringList({"Beton", "cement", "Gruz", "Piasek"}));
    QStringList beton;
    for (int c = 0; c < 7; ++c)
        beton << lv.topLevelItem(0)->text(c);
    // The values are the file's texts as written ("2", "0,5", "1.0"), with no reformatting.
    EXPECT_EQ(beton, QStringList({"", "Beton", "2", "8", "2.16", "0,5", "1.0"}));
    EXPECT_EQ(icons(&lv), QList<int>({1, 1, -1, 1}));
    EXPECT_EQ(lv.headerItem()->text(5), "Magazyn");
    EXPECT_TRUE(w.dialogs.shown.empty());

    QFile::remove(w.ctx.data.material);
    // Without the file the list is empty, the count shows "(0)" and one warning is shown.
    EXPECT_EQ(load_observed_materials(w.ctx, &lv, &count), 0);
    EXPECT_EQ(count.text(), "(0)");
    EXPECT_EQ(w.dialogs.texts(BoxKind::Warning), QStringList({"Nie znaleziono pliku z materiałami!"}));
}

TEST(MaterialWindow, NameWithATabIsFoundAgainAfterAdd) {
    test::Workspace w;
    w.write_data("vat.txt", vat_file);
    w.write_data("material.txt", materials);
    TFmaterial f(w.ctx);
    ASSERT_TRUE(f.open_for_management());
    // The name typed with a tab must come back with a blank in its place, so the line keeps its
    // field count and the new row can be found and selected after the reload.
    w.dialogs.modal_handlers.push_back(fill_and_ok({"11", "Kruszywo\tłamane", "1", "0", "0", "4"}));
    f.on_add();
    EXPECT_TRUE(w.dialogs.errors().isEmpty()) << w.dialogs.errors().join('|').toStdString();
    ASSERT_GE(f.selected_row(), 0);
    EXPECT_EQ(f.LVmaterial->topLevelItem(f.selected_row())->text(3), "Kruszywo łamane");
}

TEST(MaterialEdit, MassUnitsFollowTheSettingsAndTheNameStopsAtItsCapacity) {
    test::Workspace w;
    w.write_data("vat.txt", vat_file);
    TFmaterial_edit e(w.ctx);
    struct Case {
        bool in_mg;
        const char* unit;
        const char* expected;
    } cases[] = {{true, "kg", "Mg"}, {false, "kg", "kg"}, {false, "t", "t"}};
    for (const Case& c : cases) {
        // With Masa_w_Mg set, both unit labels show "Mg" whatever Jednostka holds; otherwise they
        // show Jednostka as it is.
        w.ctx.settings.Masa_w_Mg = c.in_mg;
        w.ctx.settings.Jednostka = QString::fromLatin1(c.unit);
        e.prepare_add("1");
        EXPECT_EQ(e.findChild<QLabel*>("Lstock_unit")->text(), c.expected);
        EXPECT_EQ(e.findChild<QLabel*>("Lmin_unit")->text(), c.expected);
    }
    e.show();
    // The window is made active so that the key clicks reach the name field. The field stops
    // accepting characters at name_cap.
    QApplication::setActiveWindow(&e);
    e.Emem_name->setFocus();
    QTest::keyClicks(e.Emem_name, QString(300, u'x'));
    EXPECT_EQ(e.Emem_name->text().size(), m_record::name_cap);
}

// Two stations on one catalogue: an edit is made field by field on the line as
// the file has it when OK is pressed. A weighing's stock booking made while the
// editor was open stays; a price both changed is the operator's choice.
TEST(MaterialWindow, AnEditKeepsWhatAnotherStationChangedMeanwhile) {
    struct Case {
        const char* name;
        std::function<void(test::Workspace&)> elsewhere; // while the editor is open
        Entry typed;
        QList<Answer> answers;
        const char* line; // Piasek's line afterwards
        int questions;
    };
    // A booking of 20 moves stock 5 to 25.00 with 2 decimals, and net 11 at 23% gives 13.53. When
    // the typed stock still equals the 5 the dialog started with, no question is asked. When it
    // was changed to 7, the answer No keeps the booking. In the third case, Yes keeps the typed
    // price 11 while the other station's rate 8 stays, giving 11 × 1.08 = 11.88. Cancel writes
    // nothing and leaves the other station's raw line.
    const Case cases[] = {
        {"a booking while the price is edited",
         [](test::Workspace& w) { ASSERT_EQ(change_stock_in_file(w.ctx.data.material, "Piasek", 20, 2), 0); },
         {"2", "Piasek", "11", "10", "5", "1", "23", true}, {}, "Piasek\t10.00\t25.00\tT\t11.00\t23\t13.53\t2\t1", 0},
        {"a booking while the stock is set: the operator keeps the booking",
         [](test::Workspace& w) { ASSERT_EQ(change_stock_in_file(w.ctx.data.material, "Piasek", 20, 2), 0); },
         {"2", "Piasek", "11", "10", "7", "1", "23", true}, {Answer::No}, "Piasek\t10.00\t25.00\tT\t11.00\t23\t13.53\t2\t1", 1},
        {"a price both changed: the operator's wins, the other's rate stays",
         [](test::Workspace& w) {
             w.write_data("material.txt", QString(materials).replace("10.00\t23\t12.30", "12.00\t8\t12.96"));
         },
         {"2", "Piasek", "11", "10", "5", "1", "23", true}, {Answer::Yes}, "Piasek\t10.00\t5.00\tT\t11.00\t8\t11.88\t2\t1", 1},
        {"cancelled: nothing written",
         [](test::Workspace& w) {
             w.write_data("material.txt", QString(materials).replace("10.00\t23\t12.30", "12.00\t23\t14.76"));
         },
         {"2", "Piasek", "11", "10", "5", "1", "23", true}, {Answer::Cancel}, "Piasek\t10\t5\tT\t12.00\t23\t14.76\t2\t1", 1},
    };
    for (const Case& c : cases) {
        test::Workspace w;
        w.ctx.settings.Ilosc_miejsc_dziesietnych = 2;
        w.write_data("vat.txt", vat_file);
        w.write_data("material.txt", materials);
        TFmaterial f(w.ctx);
        ASSERT_TRUE(f.open_for_management());
        f.select_row(column(f.LVmaterial, 3).indexOf("Piasek"));
        w.dialogs.answers.assign(c.answers.begin(), c.answers.end());
        w.dialogs.modal_handlers.push_back([&](QDialog& d) {
            // The other station's change happens after the dialog has read the line and before OK
            // is pressed.
            c.elsewhere(w);
            return fill_and_ok(c.typed)(d);
        });
        f.on_edit();
        // Piasek is the first line of the file, so its state after the edit is checked there.
        EXPECT_EQ(w.read_data("material.txt").split("\r\n").value(0), QString::fromUtf8(c.line)) << c.name;
        EXPECT_EQ(w.dialogs.texts(BoxKind::YesNoCancel).size(), c.questions) << c.name;
        EXPECT_TRUE(w.dialogs.errors().isEmpty()) << c.name;
    }
}

// Two stations adding a material at once were offered the same code; the
// second to store takes the next free one.
TEST(MaterialWindow, NewMaterialsOfTwoStationsNeverShareACode) {
    test::Workspace w;
    w.write_data("vat.txt", vat_file);
    w.write_data("material.txt", materials);
    TFmaterial first(w.ctx), second(w.ctx);
    ASSERT_TRUE(first.open_for_management());
    ASSERT_TRUE(second.open_for_management());
    QString offered;
    // Pushed while the first dialog is open, this handler answers the dialog that second.on_add
    // opens. Glina is therefore stored with code 11 before Kreda.
    w.dialogs.modal_handlers.push_back([&](QDialog& d) {
        auto& e = dynamic_cast<TFmaterial_edit&>(d);
        offered = e.Emem_id->text();
        // The other station stores its own new material with the same offer.
        w.dialogs.modal_handlers.push_back(fill_and_ok({offered, "Glina", "1", "0", "0", "2"}));
        second.on_add();
        return fill_and_ok({offered, "Kreda", "1", "0", "0", "3"})(d);
    });
    first.on_add();
    EXPECT_EQ(offered, "11");
    QStringList codes;
    for (const QString& l : read_lines_or_empty(w.ctx.data.material))
        codes << get_field(l, material_field_code);
    // File order shows that Glina kept the offered 11 and Kreda, stored second, moved to the next
    // free code, 12.
    EXPECT_EQ(codes, QStringList({"2", "1", "3", "10", "11", "12"}));
    EXPECT_TRUE(w.dialogs.errors().isEmpty());
}
