// The settings dialog as the administrator uses it: fields typed and left,
// port groups clicked, OK and Cancel; and the rules behind it without the window.

#include "camera/camera_test_window.h"
#include "core/data_file.h"
#include "core/text_util.h"
#include "core/unit_history.h"
#include "settings/params_logic.h"
#include "settings/params_window.h"
#include "settings/radio_group.h"
#include "support/camera_sim.h"
#include "support/workspace.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPrinter>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace tx;

namespace {

// Two printers, the second being the system's default.
class TwoPrinters : public Printers {
public:
    // The second name is the one current() reports, and the missing-printer test expects the
    // dialog to fall back to it.
    QStringList installed() const override { return {QStringLiteral("PDF"), QStringLiteral("Biuro HP")}; }
    QString current() const override { return QStringLiteral("Biuro HP"); }
    void set_current(const QString&) override {}
    // No printer object is made, because the tests that use this class never print.
    std::unique_ptr<QPrinter> make_printer(const QString&, const QString&) override { return nullptr; }
};

// Every setting away from its default and within what the dialog offers.
AppSettings non_default_settings() {
    // Every field differs from AppSettings{}. The OK test compares each of the 81 written lines
    // with the defaults' lines, so a field left at its default here would fail there.
    AppSettings s;
    s.Numer_portu = 3;
    s.Predkosc_transmisji = 4800;
    s.Czas_reakcji_opoznienie = 25;
    s.Numer_portu2 = 4;
    s.Predkosc_transmisji2 = 19200;
    s.Numer_portu_wyswietlacz = 5;
    s.Predkosc_transmisji_wyswietlacz = 1200;
    s.Jednostka = QStringLiteral("t"); // not on any page: carried over as it is
    s.Tryb_pelnoekranowy = true;
    s.Rozmiar_czcionki_tabeli_wazen_pocz = 18;
    s.Rozmiar_czcionki_tabeli_wazen_zakon = 14;
    s.Rozmiar_czcionki_tabeli_mat_obserw = 12;
    s.Ilosc_wazen_zakonczonych = 700;
    s.Nazwa_drukarki = QStringLiteral("PDF");
    s.Nazwa_drukarki_term = QStringLiteral("PDF");
    s.Drukarka_term_pauza = 400;
    s.Drukowanie_dok_wazenia = 2;
    s.Drukowanie_dok_wazenia_norvel = 1;
    s.Domyslny_wydruk_2na1kartce = 3;
    s.Domyslny_wydruk_ceny = 2;
    s.Domyslny_wydruk_osi = 3;
    s.Drukuj_kod_materialu = false;
    s.Drukuj_kod_kontrahenta = false;
    s.Nazwa_wydruku = QStringLiteral("Dokument %typ% nr");
    // A footer longer than its field. It checks that the field opens with the cursor at position
    // 0.
    s.Stopka_wydruku_linia1 = QStringLiteral("Waga legalizowana, ważenie wykonane zgodnie z instrukcją stanowiska wagowego nr 4");
    s.Stopka_wydruku_linia2 = QStringLiteral("Stopka druga");
    s.Mozliwosc_edycji_numeru_dokumentu_wagowego = false;
    s.Pokaz_materialy_obserwowane = false;
    s.Tylko_admin_usuwa_wazenia_poczatkowe = false;
    s.Tylko_admin_usuwa_wazenia_zakonczone = false;
    s.Tylko_admin_edytuje_wazenia_zakonczone = false;
    s.Tylko_admin_edytuje_klientow = false;
    s.Tylko_admin_edytuje_materialy = false;
    s.Tylko_admin_edytuje_mase = false;
    s.Masa_w_Mg = false;
    s.Automatyczna_tara_pojazdu = false;
    s.Rysunki_wazen = false;
    s.Blad_gdy_brak_nrrej = true;
    s.Blad_gdy_brak_material = true;
    s.Blad_gdy_brak_klient = true;
    s.Wazenia_zakonczone_tylko_dzisiejsze = true;
    s.Wyswietl_0_gdy_brak_polaczenia = true;
    s.Typ_korekty_masy = 1;
    s.Rodzaj_wazenia_pojedynczego = 3;
    s.Nowa_numeracja_dokumentu_wagowego = 2;
    s.Format_dokumentu_wagowego = QStringLiteral("WZ %n%/%m%/%y%");
    s.Sortowanie_tabeli_wazen_poczatkowych = 1;
    s.Sortowanie_tabeli_wazen_zakonczonych = 3;
    s.Ilosc_miejsc_dziesietnych = 2;
    s.Wersja_excel = 1;
    s.Maks_czas_miedzy_osiami = 17;
    s.Maks_masa_osi = 11500;
    // Fractional masses test the rewriting with two decimals: 320.25 is shown as "320.25".
    s.Min_masa_osi = 250.5;
    s.Reczne_zatwierdzanie_osi = true;
    s.Numer_portu_drukarki = 6;
    s.Predkosc_transmisji_drukarki = 2400;
    s.Numer_portu_czytnika_kart = 7;
    s.Predkosc_transmisji_czytnika_kart = 14400;
    s.Auto_waga_min = 320.25;
    s.Auto_waga_delta = 12.5;
    s.Auto_waga_ilosc = 44;
    s.Auto_waga_auto_wl = true;
    s.Auto_waga_auto_wyl = true;
    s.Auto_waga_auto_wl_czas = QTime(6, 5);
    s.Auto_waga_auto_wyl_czas = QTime(22, 40);
    s.Czytnik_dzwiek_ok = true;
    s.Czytnik_dzwiek_blad = true;
    s.Szerokosc_okna_kamer = 640;
    s.Kamera1_wlaczona = true;
    s.Kamera2_wlaczona = true;
    s.Kamera3_wlaczona = true;
    s.Kamera1_nazwa = QStringLiteral("Kamera wjazd");
    s.Kamera2_nazwa = QStringLiteral("Kamera wyjazd");
    s.Kamera3_nazwa = QStringLiteral("Kamera plac");
    s.Drukuj_zdjecia_kamer = true;
    s.Zdjecia_kamer_miesiace = 6;
    s.Archiwizacja_auto = false;
    s.Archiwizacja_auto_czas = QTime(23, 15);
    s.Archiwizacja_auto_usun_dni = 45;
    // Folder type 1 makes the folder field count, and the folder is given with its trailing slash,
    // as the dialog stores it.
    s.Archiwizacja_auto_folder_typ = 1;
    s.Archiwizacja_auto_folder = QStringLiteral("/srv/archiwum/");
    return s;
}

// Holds the workspace and the dialog built on its context. The workspace is declared first, so it
// exists before the dialog is made from it.
struct Rig {
    test::Workspace w;
    TFparams dialog{w.ctx};

    // All typed and shown masses in these tests use a point as the decimal separator.
    Rig() { set_decimal_separator(u'.'); }
    template <class T> T* find(const char* name) {
        T* c = dialog.findChild<T*>(QString::fromLatin1(name));
        // A missing control is reported by its name, and the test goes on.
        EXPECT_NE(c, nullptr) << name;
        return c;
    }
    QLineEdit* edit(const char* name) { return find<QLineEdit>(name); }
    RadioGroup* group(const char* name) { return find<RadioGroup>(name); }
    // Shows the dialog as the main window does, active and ready for keys.
    void open() {
        dialog.open_for_edit();
        dialog.show();
        // The dialog is made the active window so key clicks reach the focused field.
        QApplication::setActiveWindow(&dialog);
        dialog.activateWindow();
        QCoreApplication::processEvents();
    }
    void show_page_of(QWidget* control) {
        for (int i = 0; i < dialog.PCconf->count(); ++i)
            if (dialog.PCconf->widget(i)->isAncestorOf(control))
                dialog.PCconf->setCurrentIndex(i);
    }
    // Types a whole new text into a field, as over its selected old text.
    void type(QLineEdit* e, const QString& text) {
        show_page_of(e);
        e->setFocus(Qt::MouseFocusReason);
        // Ctrl+A selects the old text, so the typed keys replace it rather than add to it.
        QTest::keyClick(e, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(e, text);
    }
    // Types and leaves the field with Tab.
    void type_and_leave(QLineEdit* e, const QString& text) {
        type(e, text);
        QTest::keyClick(e, Qt::Key_Tab);
        QCoreApplication::processEvents();
    }
    void click_item(RadioGroup* g, int item) {
        show_page_of(g);
        QTest::mouseClick(g->item(item), Qt::LeftButton);
    }
    // A click on the box itself (a check box may be wider than its caption).
    void tick(QCheckBox* cb) {
        show_page_of(cb);
        // The click lands 6 pixels from the left edge at mid height, on the box rather than on
        // empty caption space.
        QTest::mouseClick(cb, Qt::LeftButton, {}, QPoint(6, cb->height() / 2));
    }
    void choose(QComboBox* cb, int index) {
        show_page_of(cb);
        cb->setFocus();
        // Home goes to the first item, then one Down key per step. For example, index 1 is Home
        // then one Down. The choice is made by keys, as a user would.
        QTest::keyClick(cb, Qt::Key_Home);
        for (int i = 0; i < index; ++i)
            QTest::keyClick(cb, Qt::Key_Down);
    }
};

} // namespace

// ---- field checks without the window -------------------------------------------------------

TEST(ParamsChecks, TypedFieldsAreAcceptedOrRefusedWithTheirTexts) {
    set_decimal_separator(u'.');
    MessageTable m;
    using F = params::Field;
    // A 1 followed by 300 zeros, far above the range of the axle mass field.
    const std::string mass_of_301_digits = "1" + std::string(300, '0');
    const struct {
        F field;
        const char* typed;
        bool ok;
        const char* shown; // the error text, or the field's text after a valid value
    } cases[] = {
        {F::next_doc_number, "12a", false, "Numer następnego dokumentu musi być liczbą całkowitą!"},
        {F::next_doc_number, "99999999999", false, "Numer następnego dokumentu musi być liczbą całkowitą!"},
        {F::next_doc_number, "125", true, "125"},
        {F::autoadd_min, "200", true, "200.00"},
        {F::autoadd_min, "200,5", true, "200.50"},
        {F::autoadd_min, "20o", false, "Błędna wartość! Masa musi być liczbą!"},
        {F::autoadd_delta, "", false, "Błędna wartość! Kryterium stabilizacji musi być liczbą!"},
        {F::autoadd_delta, "7.125", true, "7.13"},
        {F::autoadd_count, "12.5", false, "Podaj liczbę całkowitą"},
        {F::autoadd_count, "30", true, "30"},
        {F::autoadd_time, "08:45", true, "08:45"},
        {F::autoadd_time, "8:45", false, "Błędna wartość! Wprowadź czas w formacie: GG:MM (np. \"08:45\")!"},
        {F::autoadd_time, "24:00", false, "Błędna wartość! Wprowadź czas w formacie: GG:MM (np. \"08:45\")!"},
        {F::autoadd_time, "12.30", false, "Błędna wartość! Wprowadź czas w formacie: GG:MM (np. \"08:45\")!"},
        {F::archive_time, "23:59", true, "23:59"},
        {F::archive_time, "10:60", false, "Błędna wartość! Wprowadź czas w formacie: GG:MM (np. \"08:45\")!"},
        {F::min_axle_mass, "100,5", true, "100,5"},
        {F::min_axle_mass, "sto", false, "Minimalny nacisk (masa) na jedną oś musi być liczbą całkowitą!"},
        // Values konfig.ini would not keep (they came back as defaults at the next start).
        {F::autoadd_min, "1000000000", false,
         "Błędna wartość! Pole „Masa minimalna” przyjmuje wartości od 0 do 10000."},
        {F::autoadd_min, "1e300", false, "Błędna wartość! Pole „Masa minimalna” przyjmuje wartości od 0 do 10000."},
        {F::autoadd_min, "10000,004", true, "10000.00"}, // kept as rounded
        {F::autoadd_delta, "-5", false,
         "Błędna wartość! Pole „Kryterium stabilizacji (masa)” przyjmuje wartości od 0 do 10000."},
        {F::autoadd_count, "0", false,
         "Błędna wartość! Pole „Kryterium stabilizacji (ilość)” przyjmuje wartości od 5 do 200."},
        {F::autoadd_count, "200", true, "200"},
        {F::min_axle_mass, mass_of_301_digits.c_str(), false,
         "Błędna wartość! Pole „Minimalny nacisk (masa) na jedną oś” przyjmuje wartości od 0 do 20000."},
        {F::min_axle_mass, "20000", true, "20000"},
    };
    for (const auto& c : cases) {
        // The 2 sets the number of decimals. Masses are rewritten with two places: "200" becomes
        // "200.00", "200,5" becomes "200.50" and "7.125" becomes "7.13".
        const auto r = params::check_field(c.field, QString::fromUtf8(c.typed), 2, m);
        EXPECT_EQ(r.ok, c.ok) << c.typed;
        // A valid value is checked against the rewritten text and a refused one against the error
        // text, so one table covers both.
        EXPECT_EQ(c.ok ? r.rewritten : r.error, QString::fromUtf8(c.shown)) << c.typed;
    }
}

TEST(ParamsChecks, CameraListsKeepAStoredDeviceThatIsNotPresent) {
    const QStringList devices = {"/dev/video0", "/dev/video2"};
    // The list starts with a blank item, then the present devices. A stored name that is not among
    // them is added last, so the setting is not lost.
    EXPECT_EQ(params::camera_items(devices, "/dev/video2"), QStringList({"", "/dev/video0", "/dev/video2"}));
    EXPECT_EQ(params::camera_items(devices, "Kamera USB"),
              QStringList({"", "/dev/video0", "/dev/video2", "Kamera USB"}));
    // With no devices and nothing stored, only the blank item remains.
    EXPECT_EQ(params::camera_items({}, ""), QStringList({""}));
}

// ---- the dialog ------------------------------------------------------------------------------

TEST(ParamsDialog, OkTakesEveryValueBackUnchangedAndWritesKonfig) {
    Rig r;
    const AppSettings custom = non_default_settings();
    r.w.ctx.settings = custom;
    r.w.ctx.next_doc_number = 57;
    r.open();
    // 320.25 appears unchanged because the custom settings use two decimals.
    EXPECT_EQ(r.edit("Eautoadd_min")->text(), "320.25");
    EXPECT_EQ(r.edit("Eautoadd_auto_disable_time")->text(), "22:40");
    EXPECT_EQ(r.find<QComboBox>("CBweightpic_first_empty")->currentIndex(), 1);
    EXPECT_EQ(r.find<QComboBox>("CBcamera2_name")->currentText(), "Kamera wyjazd");
    EXPECT_FALSE(r.edit("Eprint_footer2")->isEnabled());
    // A text longer than its field opens at its start.
    EXPECT_EQ(r.edit("Eprint_footer1")->text(), custom.Stopka_wydruku_linia1);
    EXPECT_EQ(r.edit("Eprint_footer1")->cursorPosition(), 0);

    QTest::mouseClick(r.dialog.BBok, Qt::LeftButton);
    // OK must show no message box at all. If one appears, its text is printed.
    ASSERT_TRUE(r.w.dialogs.shown.empty()) << r.w.dialogs.last_text().toStdString();
    EXPECT_EQ(r.dialog.result(), QDialog::Accepted);
    EXPECT_EQ(r.w.ctx.settings, custom);

    // Every one of the file's keys carries its non-default value and reads back the same.
    const QStringList written = read_lines_or_empty(r.w.ctx.data.konfig);
    const QString defaults_path = r.w.dir() + "/defaults.ini";
    ASSERT_TRUE(write_settings(AppSettings{}, defaults_path, r.w.dialogs));
    const QStringList defaults = read_lines_or_empty(defaults_path);
    ASSERT_EQ(written.size(), 81);
    ASSERT_EQ(defaults.size(), 81);
    for (int i = 0; i < 81; ++i)
        EXPECT_NE(written[i], defaults[i]) << written[i].toStdString();
    AppSettings reread;
    ASSERT_TRUE(read_settings(reread, r.w.ctx.data.konfig, r.w.printers->installed()));
    EXPECT_EQ(reread, custom);
    // The first line of the counter file holds the next document number.
    EXPECT_EQ(read_lines_or_empty(r.w.ctx.data.nast_dok).value(0), "57");
}

TEST(ParamsDialog, ChangedValuesGoToTheSettingsAndTheFile) {
    Rig r;
    r.w.ctx.settings.Masa_w_Mg = false;
    r.w.ctx.next_doc_number = 8;
    r.open();
    r.type(r.edit("Eweightdoc_next"), "120");
    // Item 1 of the decimals box is one decimal place, as the check on Ilosc_miejsc_dziesietnych
    // shows.
    r.choose(r.find<QComboBox>("CBnum_of_frac"), 1);
    r.type(r.edit("Eautoadd_auto_enable_time"), "05:30");
    r.click_item(r.group("RGcomport_baudrate"), 8); // 19200
    // Items count from COM1.
    r.click_item(r.group("RGcomport2_port"), 2);    // COM3
    r.type(r.edit("Eweightdoc_format"), "PZ-%n%");
    QTest::keyClick(r.edit("Eweightdoc_format"), Qt::Key_Return); // moves on, does not press OK
    EXPECT_TRUE(r.dialog.isVisible());
    // After Return the focus has moved to another control.
    EXPECT_NE(QApplication::focusWidget(), r.edit("Eweightdoc_format"));
    QTest::mouseClick(r.dialog.BBok, Qt::LeftButton);

    ASSERT_TRUE(r.w.dialogs.errors().isEmpty()) << r.w.dialogs.errors().join("|").toStdString();
    const AppSettings& s = r.w.ctx.settings;
    EXPECT_EQ(r.w.ctx.next_doc_number, 120);
    EXPECT_EQ(s.Ilosc_miejsc_dziesietnych, 1);
    EXPECT_EQ(s.Auto_waga_auto_wl_czas, QTime(5, 30));
    EXPECT_EQ(s.Predkosc_transmisji, 19200);
    EXPECT_EQ(s.Numer_portu2, 3);
    EXPECT_EQ(s.Format_dokumentu_wagowego, "PZ-%n%");
    const QStringList file = read_lines_or_empty(r.w.ctx.data.konfig);
    EXPECT_TRUE(file.contains("Ilosc_miejsc_dziesietnych=1"));
    EXPECT_TRUE(file.contains("Auto_waga_auto_wl_czas=05:30"));
    EXPECT_TRUE(file.contains("Predkosc_transmisji=19200"));
    EXPECT_TRUE(file.contains("Numer_portu2=3"));
    EXPECT_TRUE(file.contains("Format_dokumentu_wagowego=PZ-%n%"));
    EXPECT_EQ(read_lines_or_empty(r.w.ctx.data.nast_dok).value(0), "120");
}

TEST(ParamsDialog, CancelAfterChangesOnSeveralPagesLeavesEverythingAsItWas) {
    Rig r;
    // Only three keys are written, so the rest of the settings come from their defaults.
    r.w.write_data("konfig.ini", "Masa_w_Mg=0\nIlosc_miejsc_dziesietnych=1\nNumer_portu=2\n");
    ASSERT_TRUE(read_settings(r.w.ctx.settings, r.w.ctx.data.konfig, {}));
    const AppSettings before = r.w.ctx.settings;
    const QByteArray file_before = r.w.read_bytes(r.w.ctx.data.konfig);
    // The counter file holds the number and a second line. The test checks that Cancel leaves its
    // bytes unchanged.
    r.w.write_data("nast_dok.txt", "15\n2024-03-05\n");
    const QByteArray counter_before = r.w.read_bytes(r.w.ctx.data.nast_dok);
    r.open();
    EXPECT_EQ(r.edit("Eweightdoc_next")->text(), "15");
    // These edits touch several pages. Cancel must undo them in both memory and on disk, compared
    // byte for byte.
    r.click_item(r.group("RGcomport_port"), 5);
    r.type_and_leave(r.edit("Eautoadd_min"), "999");
    r.type(r.edit("Eweightdoc_next"), "300");
    r.choose(r.find<QComboBox>("CBfontsize_lvsite"), 4);
    r.tick(r.find<QCheckBox>("CBarchive_auto_enable"));
    QTest::mouseClick(r.dialog.BBcancel, Qt::LeftButton);

    EXPECT_EQ(r.dialog.result(), QDialog::Rejected);
    EXPECT_EQ(r.w.ctx.settings, before);
    EXPECT_EQ(r.w.read_bytes(r.w.ctx.data.konfig), file_before);
    EXPECT_EQ(r.w.read_bytes(r.w.ctx.data.nast_dok), counter_before);
    // Opened again, the dialog shows the settings, not the abandoned edits.
    r.open();
    // Numer_portu=2 is COM2, which is item 1.
    EXPECT_EQ(r.group("RGcomport_port")->index(), 1);
    // The abandoned "999" is gone. The field shows the default minimum mass 200 with one decimal,
    // from the file's Ilosc_miejsc_dziesietnych=1, so "200.0".
    EXPECT_EQ(r.edit("Eautoadd_min")->text(), "200.0");
}

TEST(ParamsDialog, ALeftFieldWithAWrongValueKeepsTheFocusAndShowsItsMessage) {
    Rig r;
    r.w.ctx.settings.Ilosc_miejsc_dziesietnych = 2;
    r.open();
    QLineEdit* next = r.edit("Eweightdoc_next");
    // A wrong value shows exactly one message, keeps the focus in the field and leaves the typed
    // text as it is.
    r.type_and_leave(next, "12a");
    EXPECT_EQ(r.w.dialogs.errors(), QStringList{"Numer następnego dokumentu musi być liczbą całkowitą!"});
    EXPECT_EQ(QApplication::focusWidget(), next);
    EXPECT_EQ(next->text(), "12a");
    // Old boxes are cleared so the next check sees only new ones.
    r.w.dialogs.shown.clear();
    r.type_and_leave(next, "12");
    EXPECT_TRUE(r.w.dialogs.shown.empty());

    QLineEdit* min = r.edit("Eautoadd_min");
    r.type_and_leave(min, "200");
    EXPECT_EQ(min->text(), "200.00");
    // A comma is taken as the decimal separator and rewritten with a point and two decimals.
    r.type_and_leave(min, "200,5");
    EXPECT_EQ(min->text(), "200.50");

    QLineEdit* time = r.edit("Eautoadd_auto_enable_time");
    r.w.dialogs.shown.clear();
    r.type(time, "8:45");
    QTest::keyClick(time, Qt::Key_Return); // Enter moves on, as Tab does
    EXPECT_EQ(r.w.dialogs.errors(),
              QStringList{"Błędna wartość! Wprowadź czas w formacie: GG:MM (np. \"08:45\")!"});
    EXPECT_EQ(QApplication::focusWidget(), time);
    r.w.dialogs.shown.clear();
    r.type_and_leave(time, "08:45");
    EXPECT_TRUE(r.w.dialogs.shown.empty());
    EXPECT_NE(QApplication::focusWidget(), time);
}

TEST(ParamsDialog, OkIsRefusedWhileAFieldHoldsAWrongValue) {
    Rig r;
    r.open();
    QLineEdit* archive_time = r.edit("Earchive_auto_enable_time");
    // "24:00" is refused because hours run only from 00 to 23.
    r.type(archive_time, "24:00");
    // Changing the tab from code also triggers the field check, and the archive page stays
    // current.
    r.dialog.PCconf->setCurrentIndex(0);
    // Leaving the page is refused like leaving the field.
    EXPECT_EQ(r.w.dialogs.errors(),
              QStringList{"Błędna wartość! Wprowadź czas w formacie: GG:MM (np. \"08:45\")!"});
    EXPECT_EQ(r.dialog.PCconf->currentWidget()->objectName(), "TSconf_archive");

    r.w.dialogs.shown.clear();
    QTest::mouseClick(r.dialog.BBok, Qt::LeftButton);
    // OK shows the message once more, a single box, and the dialog is not accepted.
    EXPECT_EQ(r.w.dialogs.errors().size(), 1);
    EXPECT_EQ(r.dialog.result(), QDialog::Rejected);
    EXPECT_EQ(QApplication::focusWidget(), archive_time);
    // No settings file is written while a field is wrong.
    EXPECT_FALSE(QFile::exists(r.w.ctx.data.konfig));
}

// A value konfig.ini would drop for its default at the next start is refused
// at OK, naming the field and its range; nothing is written.
TEST(ParamsDialog, AValueTheSettingsFileWouldNotKeepIsRefused) {
    Rig r;
    r.open();
    QLineEdit* count = r.edit("Eautoadd_count");
    // 0 is below the field's lowest value of 5.
    r.type(count, "0");
    QTest::mouseClick(r.dialog.BBok, Qt::LeftButton);
    EXPECT_EQ(r.w.dialogs.errors(),
              QStringList{"Błędna wartość! Pole „Kryterium stabilizacji (ilość)” przyjmuje wartości od 5 do 200."});
    EXPECT_EQ(r.dialog.result(), QDialog::Rejected);
    EXPECT_EQ(QApplication::focusWidget(), count);
    EXPECT_FALSE(QFile::exists(r.w.ctx.data.konfig));

    r.w.dialogs.shown.clear();
    // 5 is the lowest count accepted, and it is written to the file.
    r.type(count, "5");
    QTest::mouseClick(r.dialog.BBok, Qt::LeftButton);
    EXPECT_EQ(r.dialog.result(), QDialog::Accepted);
    AppSettings read;
    ASSERT_TRUE(read_settings(read, r.w.ctx.data.konfig, {}));
    EXPECT_EQ(read.Auto_waga_ilosc, 5);
}

TEST(ParamsDialog, AGroupWithoutAChoiceRefusesOk) {
    Rig r;
    r.w.ctx.settings.Predkosc_transmisji2 = 38400; // read from the file, not among the nine items
    r.open();
    // A speed that no item matches leaves the group with no choice, index -1.
    EXPECT_EQ(r.group("RGcomport2_baudrate")->index(), -1);
    QTest::mouseClick(r.dialog.BBok, Qt::LeftButton);
    EXPECT_EQ(r.w.dialogs.errors(), QStringList{"Wybierz wartość: Szybkość transmisji!"});
    EXPECT_EQ(r.dialog.result(), QDialog::Rejected);
    // Item 6 is 9600, as the check after OK shows.
    r.click_item(r.group("RGcomport2_baudrate"), 6);
    QTest::mouseClick(r.dialog.BBok, Qt::LeftButton);
    EXPECT_EQ(r.dialog.result(), QDialog::Accepted);
    EXPECT_EQ(r.w.ctx.settings.Predkosc_transmisji2, 9600);
}

TEST(ParamsDialog, AMissingPrinterShowsAndStoresTheDefaultPrinter) {
    Rig r;
    TwoPrinters printers;
    r.w.ctx.printers = &printers;
    r.w.ctx.settings.Nazwa_drukarki = "Magazyn Canon"; // removed since the start
    r.w.ctx.settings.Nazwa_drukarki_term = "PDF";
    r.open();
    // The missing printer is replaced by the system's current printer, and that name is stored at
    // OK.
    EXPECT_EQ(r.find<QComboBox>("CBprinter_name")->currentText(), "Biuro HP");
    // A printer that is still installed keeps its name.
    EXPECT_EQ(r.find<QComboBox>("CBcomportprinter_name")->currentText(), "PDF");
    QTest::mouseClick(r.dialog.BBok, Qt::LeftButton);
    EXPECT_EQ(r.w.ctx.settings.Nazwa_drukarki, "Biuro HP");
    EXPECT_TRUE(read_lines_or_empty(r.w.ctx.data.konfig).contains("Nazwa_drukarki=Biuro HP"));
}

TEST(ParamsDialog, APortAlreadyUsedByAnotherRoleSwitchesTheSecondRoleOff) {
    Rig r;
    r.w.ctx.settings.Numer_portu = 2;
    r.open();
    // Scale 1 already uses COM2. Giving the same port to the card reader turns the card reader
    // off, selects its item 16 and says why.
    r.click_item(r.group("RGcomportcardreader_port"), 1); // COM2
    EXPECT_EQ(r.w.dialogs.errors(),
              QStringList{
                  "Port dla [wagi 1] jest już używany przez czytnik kart\rCzytnik kart zostanie wyłączony."});
    EXPECT_EQ(r.group("RGcomportcardreader_port")->index(), 16);
    EXPECT_EQ(r.group("RGcomportcardreader_port")->item(16)->objectName(),
              "RGcomportcardreader_port_disable");
    // Two roles off is no conflict.
    r.w.dialogs.shown.clear();
    // The display is turned off while the card reader is also off. Both are on item 16, and no
    // message appears.
    r.click_item(r.group("RGcomportd_port"), 16);
    EXPECT_TRUE(r.w.dialogs.shown.empty());
}

TEST(ParamsDialog, OkClosesAndReopensThePortsAndRefreshesTheMainWindowInOrder) {
    Rig r;
    QStringList calls;
    r.dialog.hooks.close_ports = [&] { calls << "close"; };
    r.dialog.hooks.reopen_ports = [&] {
        // Records the printer port at the moment of the reopen. "reopen:17" shows the new setting
        // is already in place before the ports open again.
        calls << "reopen:" + QString::number(r.w.ctx.settings.Numer_portu_drukarki);
    };
    r.dialog.hooks.refresh_lists = [&] { calls << "lists"; };
    r.dialog.hooks.release_captured_weight = [&] { calls << "release"; };
    r.dialog.hooks.apply_window_settings = [&] { calls << "apply"; };
    r.w.ctx.settings.Numer_portu_drukarki = 3;
    r.open();
    r.click_item(r.group("RGcomportprinter_port"), 16); // "wyłącz"
    QTest::mouseClick(r.dialog.BBok, Qt::LeftButton);
    // The calls come in this order: close, reopen, lists, release, apply.
    EXPECT_EQ(calls, QStringList({"close", "reopen:17", "lists", "release", "apply"}));
}

TEST(ParamsDialog, TheUnitCannotChangeWhileVehiclesAreOnSite) {
    Rig r;
    r.w.ctx.settings.Masa_w_Mg = true;
    // One vehicle waiting on the site is enough to refuse the unit change.
    r.w.write_data("plac.txt", "KR12345\tdw-1/2024\t2024-03-05, 07:00:00\t32\n");
    bool closed = false;
    r.dialog.hooks.close_ports = [&] { closed = true; };
    r.open();
    r.tick(r.find<QCheckBox>("CBweight_in_mg"));
    QTest::mouseClick(r.dialog.BBok, Qt::LeftButton);
    ASSERT_EQ(r.w.dialogs.errors().size(), 1);
    EXPECT_TRUE(r.w.dialogs.errors()[0].startsWith("Nie można zmienić jednostki masy"));
    EXPECT_EQ(r.dialog.result(), QDialog::Rejected);
    EXPECT_TRUE(r.w.ctx.settings.Masa_w_Mg);
    // A refused OK must not close the ports or write the file.
    EXPECT_FALSE(closed);
    EXPECT_FALSE(QFile::exists(r.w.ctx.data.konfig));

    // With the site empty the change goes through, and the unit label follows.
    r.w.write_data("plac.txt", "");
    // The label is set to "Mg" on purpose. After the switch to kilograms it must read "kg".
    r.w.ctx.settings.Jednostka = "Mg";
    QTest::mouseClick(r.dialog.BBok, Qt::LeftButton);
    EXPECT_EQ(r.dialog.result(), QDialog::Accepted);
    EXPECT_FALSE(r.w.ctx.settings.Masa_w_Mg);
    EXPECT_EQ(r.w.ctx.settings.Jednostka, "kg");
}

// Switching to Mg with weighings and materials in the folder: the question
// says what is converted; No changes nothing, Yes records the switch with its
// time and converts the materials and the axle limits. Waiting automatic
// captures, stored in the old unit, refuse the switch.
TEST(ParamsDialog, TheUnitSwitchAsksThenRecordsItselfAndConvertsMaterialsAndAxleLimits) {
    Rig r;
    r.w.ctx.settings.Masa_w_Mg = false;
    // Three decimals, so converted stock and minimum show as 0.100 and 5.000.
    r.w.ctx.settings.Ilosc_miejsc_dziesietnych = 3;
    r.w.ctx.settings.Maks_masa_osi = 11500;
    r.w.ctx.settings.Min_masa_osi = 100;
    // A month file with a weighing in it. The question about converting has to name reports and
    // waste cards.
    r.w.write_data("202402.txt", "a finished weighing\n");
    const QString materials = "Gruz\t100.000\t5000.000\tN\t0.05\t23\t0.06\t17\t1\n";
    r.w.write_data("material.txt", materials);
    // A waiting automatic capture, stored in kilograms, makes OK refuse the switch.
    r.w.write_data("auto_waga.txt", "2024-03-04, 22:15:01\t24380\n");
    r.open();
    r.tick(r.find<QCheckBox>("CBweight_in_mg"));
    QTest::mouseClick(r.dialog.BBok, Qt::LeftButton);
    ASSERT_EQ(r.w.dialogs.errors().size(), 1);
    EXPECT_TRUE(r.w.dialogs.errors()[0].contains("czekają ważenia zapisane automatycznie"));

    r.w.write_data("auto_waga.txt", "");
    // With no answer scripted the question counts as No. Nothing is converted, recorded or
    // accepted.
    QTest::mouseClick(r.dialog.BBok, Qt::LeftButton); // no answer scripted: No
    const auto& asked = r.w.dialogs.shown.back();
    ASSERT_EQ(asked.kind, test::BoxKind::YesNo);
    for (const char* part : {"z kg na Mg", "raporty", "karty odpadów", "stany i masy minimalne materiałów",
                             "11500 kg na 11 Mg", "100 kg na 0.1 Mg"})
        EXPECT_TRUE(asked.text.contains(QString::fromUtf8(part))) << part << "\n" << asked.text.toStdString();
    EXPECT_NE(r.dialog.result(), QDialog::Accepted);
    EXPECT_FALSE(r.w.ctx.settings.Masa_w_Mg);
    // The materials keep their kilogram values. The content is compared with line ends as CR LF.
    EXPECT_EQ(r.w.read_data("material.txt"), QString(materials).replace("\n", "\r\n"));
    EXPECT_FALSE(QFile::exists(r.w.ctx.data.file(unit_switches_file_name)));

    r.w.dialogs.answers.push_back(Answer::Yes);
    QTest::mouseClick(r.dialog.BBok, Qt::LeftButton);
    EXPECT_EQ(r.dialog.result(), QDialog::Accepted);
    EXPECT_TRUE(r.w.ctx.settings.Masa_w_Mg);
    EXPECT_EQ(r.w.ctx.settings.Maks_masa_osi, 11);
    EXPECT_DOUBLE_EQ(r.w.ctx.settings.Min_masa_osi, 0.1);
    // The switch is recorded with its time and the new unit.
    EXPECT_EQ(r.w.read_data(unit_switches_file_name), "2024-03-05, 07:04:09\tMg\r\n");
    // stock and minimum in Mg, prices per Mg with the gross worked out anew
    EXPECT_EQ(r.w.read_data("material.txt"), "Gruz\t0.100\t5.000\tN\t50.00\t23\t61.50\t17\t1\r\n");
}

TEST(ParamsDialog, ASettingsFileThatCannotBeWrittenIsReportedAndTheNewValuesStayInUse) {
    Rig r;
    // A folder at the file's path makes writing the settings file fail.
    QDir().mkpath(r.w.ctx.data.konfig); // a folder where the file should be
    r.open();
    r.choose(r.find<QComboBox>("CBexcel_version"), 1);
    QTest::mouseClick(r.dialog.BBok, Qt::LeftButton);
    ASSERT_EQ(r.w.dialogs.errors().size(), 1);
    // Only the writing fails. The new value stays in use and the dialog is still accepted.
    EXPECT_TRUE(r.w.dialogs.errors()[0].endsWith("Bieżące ustawienia programu nie zostały zapamiętane."));
    EXPECT_EQ(r.w.ctx.settings.Wersja_excel, 1);
    EXPECT_EQ(r.dialog.result(), QDialog::Accepted);
}

TEST(ParamsDialog, TheArchivePageShowsItsFolderOnlyForAnotherFolderAndAsksForArchives) {
    Rig r;
    r.open();
    QLineEdit* folder = r.edit("Earchive_folder");
    QComboBox* type = r.find<QComboBox>("CBarchive_folder_type");
    r.show_page_of(type);
    // With folder type 0 the folder field is hidden. Choosing type 1 shows it.
    EXPECT_FALSE(folder->isVisible());
    r.choose(type, 1);
    EXPECT_TRUE(folder->isVisible());
    // The scripted folder choice is given back without a trailing slash, and the field adds one.
    r.w.dialogs.file_names.push_back(r.w.dir() + "/kopie");
    QTest::mouseClick(r.find<QToolButton>("SBarchive_select_folder"), Qt::LeftButton);
    EXPECT_EQ(r.w.dialogs.shown.back().caption, "Wskaż katalog docelowy:");
    EXPECT_EQ(folder->text(), r.w.dir() + "/kopie/");

    QSignalSpy archive(&r.dialog, &TFparams::archive_now_requested);
    QTest::mouseClick(r.find<QPushButton>("BBarchive"), Qt::LeftButton);
    // The archive button only emits archive_now_requested, once per click.
    EXPECT_EQ(archive.count(), 1);

    // A typed folder without a trailing slash is stored with one.
    r.type(folder, "/mnt/usb");
    QTest::mouseClick(r.dialog.BBok, Qt::LeftButton);
    EXPECT_EQ(r.w.ctx.settings.Archiwizacja_auto_folder_typ, 1);
    EXPECT_EQ(r.w.ctx.settings.Archiwizacja_auto_folder, "/mnt/usb/");
}

TEST(ParamsDialog, HelpButtonsShowTheirTexts) {
    Rig r;
    r.open();
    QTest::mouseClick(r.find<QToolButton>("SBhelp_weightdoc_format"), Qt::LeftButton);
    QTest::mouseClick(r.find<QToolButton>("SBhelp_archive2"), Qt::LeftButton);
    QTest::mouseClick(r.find<QToolButton>("SBhelp_max_wheel_delay"), Qt::LeftButton);
    // Each help text is shown as an information box. Its line breaks are written as CR characters.
    EXPECT_EQ(r.w.dialogs.texts(test::BoxKind::Information),
              QStringList({"Format dokumentu ważenia może zawierać:\r   %n%  - numer następnego dokumentu "
                           "wagowego\r   %y%  - bierzący rok\r   %m%  - bierzący miesiąc\r   %d%  - bierzący "
                           "dzień\r\rnp.: dok %n%/%y%-%m%-%d% --> dok 10/2012-03-15",
                           "Format czasu: GG:MM",
                           "Po upłynięciu tego czasu ważenie osiowe będzie automatycznie zakończone."}));
}

TEST(ParamsDialog, TheTrafficLogSwitchActsAtOnceAndSurvivesCancel) {
    Rig r;
    std::vector<bool> shown;
    r.dialog.hooks.show_traffic_log = [&](bool on) { shown.push_back(on); };
    r.open();
    QCheckBox* log = r.find<QCheckBox>("CBshow_rs_log");
    // The switch acts at the tick through show_traffic_log. Cancel does not undo it.
    r.tick(log);
    QTest::mouseClick(r.dialog.BBcancel, Qt::LeftButton);
    EXPECT_EQ(shown, std::vector<bool>{true});
    EXPECT_TRUE(r.w.ctx.show_traffic_log);
    // F12 switched it off meanwhile: the dialog shows that.
    r.w.ctx.show_traffic_log = false;
    r.open();
    EXPECT_FALSE(log->isChecked());
}

// ---- the data folder a new installation starts with ----------------------------------------

TEST(ShippedSettings, ANewDataFolderWeighsInKilogramsAndWritesXlsx) {
    AppSettings shipped;
    // The shipped file differs from the defaults only in kilograms and in Wersja_excel 1, as the
    // full comparison below checks.
    ASSERT_TRUE(read_settings(shipped, QStringLiteral(TARVOMEX_SOURCE_DIR "/data/dane/konfig.ini"), {}));
    EXPECT_FALSE(shipped.Masa_w_Mg);
    EXPECT_EQ(shipped.Wersja_excel, 1);
    AppSettings expected;
    expected.Masa_w_Mg = false;
    expected.Wersja_excel = 1;
    EXPECT_EQ(shipped, expected);
}

TEST(ParamsDialog, TheOperatorAndTestPrintButtonsReachTheirWindows) {
    Rig r;
    int operator_windows = 0;
    r.dialog.hooks.open_operators = [&] { ++operator_windows; };
    test::FakeSerialPort printer;
    // The fake port is opened, so the test print has a printer port that reports as open.
    printer.open("COM4", 9600);
    r.dialog.printer_port = [&printer] { return &printer; };
    r.open();
    r.dialog.PCconf->setCurrentWidget(r.find<QWidget>("TSconf_security"));
    QTest::mouseClick(r.find<QPushButton>("BBlogin"), Qt::LeftButton);
    EXPECT_EQ(operator_windows, 1);

    // The test print first asks a Yes/No question. Yes lets it go ahead.
    r.w.dialogs.answers.push_back(Answer::Yes);
    r.dialog.PCconf->setCurrentWidget(r.find<QWidget>("TScomportprinter"));
    QTest::mouseClick(r.find<QPushButton>("BBcomportprinter_test"), Qt::LeftButton);
    // After the test print the ticket file exists and an information box says the print is
    // finished.
    EXPECT_TRUE(QFile::exists(r.w.ctx.work_file("norvel.txt"))); // the ticket file the printer takes
    EXPECT_EQ(r.w.dialogs.texts(test::BoxKind::Information), QStringList{"Wydruk testowy zakończony."});
}

TEST(ParamsDialog, TheCameraPageTakesTypedAddressesAndTestsThem) {
    test::CameraSim sim;
    ASSERT_TRUE(sim.started());
    Rig r;
    // The spin box can show at most 1000. The stored 5000 is kept at OK because the control was
    // not touched.
    r.w.ctx.settings.Szerokosc_okna_kamer = 5000; // the file may hold more than the control offers
    r.open();
    EXPECT_EQ(r.find<QSpinBox>("SEcamera_width")->value(), 1000);
    r.tick(r.find<QCheckBox>("CBcamera1_enable"));
    r.type(r.find<QComboBox>("CBcamera1_name")->lineEdit(), sim.mjpeg());
    // A 214-character address. Only its first 100 characters are stored, as the check on
    // Kamera3_nazwa shows.
    r.type(r.find<QComboBox>("CBcamera3_name")->lineEdit(), "http://kamera/" + QString(200, u'x'));
    r.tick(r.find<QCheckBox>("CBcamera_print_photos"));
    auto* months = r.find<QSpinBox>("SEcamera_photo_months");
    months->setFocus();
    QTest::keyClick(months, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(months, "12");

    // "Test" shows a picture of the typed address, or why there is none.
    QString outcome;
    bool picture = false;
    auto watch_test = [&](QDialog& d) {
        auto& t = static_cast<CameraTestWindow&>(d);
        // The handler waits until the test window has an outcome, then records the outcome and
        // whether a picture came.
        test::wait_until([&] { return !t.outcome().isEmpty(); });
        outcome = t.outcome();
        picture = t.has_picture();
        return false;
    };
    r.w.dialogs.modal_handlers.push_back(watch_test);
    QTest::mouseClick(r.find<QPushButton>("BBcamera1_test"), Qt::LeftButton);
    EXPECT_TRUE(picture) << outcome.toStdString();
    EXPECT_EQ(outcome, "Obraz z kamery: 640 x 480");
    r.w.dialogs.modal_handlers.push_back(watch_test);
    // Camera 2 has no address or device, so its test reports that and shows no picture.
    QTest::mouseClick(r.find<QPushButton>("BBcamera2_test"), Qt::LeftButton);
    EXPECT_FALSE(picture);
    EXPECT_EQ(outcome, "Brak obrazu: Nie podano adresu ani urządzenia kamery.");

    QTest::mouseClick(r.dialog.BBok, Qt::LeftButton);
    ASSERT_TRUE(r.w.dialogs.errors().isEmpty()) << r.w.dialogs.errors().join("|").toStdString();
    const AppSettings& s = r.w.ctx.settings;
    EXPECT_TRUE(s.Kamera1_wlaczona);
    EXPECT_EQ(s.Kamera1_nazwa, sim.mjpeg());
    EXPECT_EQ(s.Kamera3_nazwa.size(), 100);
    EXPECT_TRUE(s.Drukuj_zdjecia_kamer);
    EXPECT_EQ(s.Zdjecia_kamer_miesiace, 12);
    EXPECT_EQ(s.Szerokosc_okna_kamer, 5000);
    const QStringList file = read_lines_or_empty(r.w.ctx.data.konfig);
    EXPECT_TRUE(file.contains("Kamera1_nazwa=" + sim.mjpeg()));
    EXPECT_TRUE(file.contains("Szerokosc_okna_kamer=5000"));
    EXPECT_TRUE(file.contains("Drukuj_zdjecia_kamer=1"));
    EXPECT_TRUE(file.contains("Zdjecia_kamer_miesiace=12"));
}
