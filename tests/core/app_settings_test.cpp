/*
 * Tests the reading and writing of the program's settings file. read_settings parses key=value
 * lines into an AppSettings, checks each value by its kind, and keeps printer names only from a
 * given list of installed printers. write_settings writes every key in a fixed order, encoded with
 * encode_1250 and ended with CRLF, and reports a failed write through the workspace's dialogs. The
 * fixture pairs a fresh workspace with the settings file path; its read helper writes text and
 * parses it into default settings. default_lines fixes the exact file the defaults produce, and
 * all_changed moves every key off its default, so a round trip of both shows that each key is
 * written and read back.
 */
#include "core/app_settings.h"

#include "core/data_file.h"
#include "support/disk_full.h"
#include "support/workspace.h"

#include <QDir>
#include <QFile>
#include <functional>
#include <gtest/gtest.h>

using namespace tx;

namespace {

// Installed printer names given to read_settings; a printer line is accepted only when it matches
// one of these, and a case-insensitive match such as "biuro hp laserjet" is stored with this
// list's spelling.
const QStringList installed = {"PDF", "Biuro HP LaserJet"};

// Each test gets its own Workspace, so files written by one test never reach another.
class Settings : public ::testing::Test {
protected:
    test::Workspace ws;
    // ws is declared before path, so it is built first; swapping the two members would make this
    // initializer read an unbuilt workspace.
    QString path = ws.ctx.data.file("konfig.ini");

    void write_file(const QString& utf8_lines) { ws.write_data("konfig.ini", utf8_lines); }
    // Parsing starts from default-constructed settings, so comparing the result with the defaults
    // exposes any field a line changed.
    AppSettings read(const QString& file_text) {
        write_file(file_text);
        AppSettings s;
        // A failed read is reported here but does not stop the test; the settings are still
        // returned for comparison.
        EXPECT_TRUE(read_settings(s, path, installed));
        return s;
    }
};

// The file the default settings produce, line by line.
const QStringList default_lines = {
    "Numer_portu=1",
    "Predkosc_transmisji=9600",
    "Czas_reakcji_opoznienie=10",
    "Numer_portu2=17",
    "Predkosc_transmisji2=9600",
    "Numer_portu_wyswietlacz=17",
    "Predkosc_transmisji_wyswietlacz=9600",
    "Jednostka=kg",
    "Tryb_pelnoekranowy=0",
    "Rozmiar_czcionki_tabeli_wazen_pocz=10",
    "Rozmiar_czcionki_tabeli_wazen_zakon=10",
    "Rozmiar_czcionki_tabeli_mat_obserw=10",
    "Ilosc_wazen_zakonczonych=100",
    "Nazwa_drukarki=",
    "Nazwa_drukarki_term=",
    "Drukarka_term_pauza=200",
    "Drukowanie_dok_wazenia=0",
    "Drukowanie_dok_wazenia_norvel=3",
    "Domyslny_wydruk_2na1kartce=2",
    "Domyslny_wydruk_ceny=1",
    "Domyslny_wydruk_osi=1",
    "Drukuj_kod_materialu=1",
    "Drukuj_kod_kontrahenta=1",
    "Nazwa_wydruku=Protokół wagowy nr",
    "Stopka_wydruku_linia1=Pojazd zważono na elektronicznej wadze samochodowej e = d = 20kg",
    "Stopka_wydruku_linia2=Program wagowy Tarvomex",
    "Mozliwosc_edycji_numeru_dokumentu_wagowego=1",
    "Pokaz_materialy_obserwowane=1",
    "Tylko_admin_usuwa_wazenia_poczatkowe=1",
    "Tylko_admin_usuwa_wazenia_zakonczone=1",
    "Tylko_admin_edytuje_wazenia_zakonczone=1",
    "Tylko_admin_edytuje_klientow=1",
    "Tylko_admin_edytuje_materialy=1",
    "Tylko_admin_edytuje_mase=1",
    "Masa_w_Mg=1",
    "Automatyczna_tara_pojazdu=1",
    "Rysunki_wazen=1",
    "Blad_gdy_brak_nrrej=0",
    "Blad_gdy_brak_material=0",
    "Blad_gdy_brak_klient=0",
    "Wazenia_zakonczone_tylko_dzisiejsze=0",
    "Wyswietl_0_gdy_brak_polaczenia=0",
    "Typ_korekty_masy=0",
    "Rodzaj_wazenia_pojedynczego=0",
    "Nowa_numeracja_dokumentu_wagowego=0",
    "Format_dokumentu_wagowego=dw-%n%/%y%",
    "Sortowanie_tabeli_wazen_poczatkowych=0",
    "Sortowanie_tabeli_wazen_zakonczonych=0",
    "Ilosc_miejsc_dziesietnych=0",
    "Wersja_excel=0",
    "Maks_czas_miedzy_osiami=10",
    "Maks_masa_osi=5000",
    "Min_masa_osi=100",
    "Reczne_zatwierdzanie_osi=0",
    "Numer_portu_drukarki=17",
    "Predkosc_transmisji_drukarki=9600",
    "Numer_portu_czytnika_kart=17",
    "Predkosc_transmisji_czytnika_kart=9600",
    "Auto_waga_min=200",
    "Auto_waga_delta=10",
    "Auto_waga_ilosc=30",
    "Auto_waga_auto_wl=0",
    "Auto_waga_auto_wyl=0",
    "Auto_waga_auto_wl_czas=17:00",
    "Auto_waga_auto_wyl_czas=07:00",
    "Czytnik_dzwiek_ok=0",
    "Czytnik_dzwiek_blad=0",
    "Szerokosc_okna_kamer=300",
    "Kamera1_wlaczona=0",
    "Kamera2_wlaczona=0",
    "Kamera3_wlaczona=0",
    "Kamera1_nazwa=",
    "Kamera2_nazwa=",
    "Kamera3_nazwa=",
    "Archiwizacja_auto=1",
    "Archiwizacja_auto_czas=10:00",
    "Archiwizacja_auto_usun_dni=10",
    "Archiwizacja_auto_folder_typ=0",
    "Archiwizacja_auto_folder=",
    "Drukuj_zdjecia_kamer=0",
    "Zdjecia_kamer_miesiace=0",
};

// Every setting away from its default, each in a form that survives writing.
AppSettings all_changed() {
    // Starts from the defaults; each assignment below moves one key to a value the writer can
    // store and the reader accepts.
    AppSettings s;
    s.Numer_portu = 16;
    s.Predkosc_transmisji = 115200;
    s.Czas_reakcji_opoznienie = 200;
    s.Numer_portu2 = 2;
    s.Predkosc_transmisji2 = 110;
    s.Numer_portu_wyswietlacz = 3;
    s.Predkosc_transmisji_wyswietlacz = 14400;
    s.Jednostka = "lb";
    s.Tryb_pelnoekranowy = true;
    s.Rozmiar_czcionki_tabeli_wazen_pocz = 24;
    s.Rozmiar_czcionki_tabeli_wazen_zakon = 16;
    s.Rozmiar_czcionki_tabeli_mat_obserw = 8;
    s.Ilosc_wazen_zakonczonych = 1000;
    s.Nazwa_drukarki = "Biuro HP LaserJet";
    s.Nazwa_drukarki_term = "PDF";
    // Zero is still a valid pause and differs from the default 200, so a round trip shows that
    // zero is not treated as missing.
    s.Drukarka_term_pauza = 0;
    s.Drukowanie_dok_wazenia = 3;
    s.Drukowanie_dok_wazenia_norvel = 1;
    s.Domyslny_wydruk_2na1kartce = 3;
    s.Domyslny_wydruk_ceny = 2;
    s.Domyslny_wydruk_osi = 3;
    s.Drukuj_kod_materialu = false;
    s.Drukuj_kod_kontrahenta = false;
    s.Nazwa_wydruku = "Dokument %typ% nr";
    // The '=' and the Polish letters check that a value is split only at the first '=' and that
    // these letters survive the code page encoding.
    s.Stopka_wydruku_linia1 = "Stopka = pierwsza, żółć";
    // An empty footer differs from the default text, and the reader must keep it empty rather than
    // restore the default.
    s.Stopka_wydruku_linia2 = "";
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
    s.Format_dokumentu_wagowego = "%n%/%m%/%y%";
    s.Sortowanie_tabeli_wazen_poczatkowych = 1;
    s.Sortowanie_tabeli_wazen_zakonczonych = 3;
    s.Ilosc_miejsc_dziesietnych = 2;
    s.Wersja_excel = 1;
    s.Maks_czas_miedzy_osiami = 30;
    s.Maks_masa_osi = 20000;
    // With Ilosc_miejsc_dziesietnych set to 2 below, reals are written with two decimals, so
    // 150.25 comes back unchanged; with zero decimals it would be rounded to 150.
    s.Min_masa_osi = 150.25;
    s.Reczne_zatwierdzanie_osi = true;
    s.Numer_portu_drukarki = 4;
    s.Predkosc_transmisji_drukarki = 19200;
    s.Numer_portu_czytnika_kart = 5;
    s.Predkosc_transmisji_czytnika_kart = 57600;
    s.Auto_waga_min = 0.5;
    s.Auto_waga_delta = 9999.99;
    s.Auto_waga_ilosc = 5;
    s.Auto_waga_auto_wl = true;
    s.Auto_waga_auto_wyl = true;
    // Written as "00:05"; the reader reads times by character position and wants a two-digit hour,
    // as the "7:30" case shows.
    s.Auto_waga_auto_wl_czas = QTime(0, 5);
    s.Auto_waga_auto_wyl_czas = QTime(23, 59);
    s.Czytnik_dzwiek_ok = true;
    s.Czytnik_dzwiek_blad = true;
    s.Szerokosc_okna_kamer = 10000;
    s.Kamera1_wlaczona = true;
    s.Kamera2_wlaczona = true;
    s.Kamera3_wlaczona = true;
    s.Kamera1_nazwa = "USB Camera 1";
    s.Kamera2_nazwa = "Kamera wjazd";
    s.Kamera3_nazwa = "Kamera wyjazd";
    s.Drukuj_zdjecia_kamer = true;
    s.Zdjecia_kamer_miesiace = 24;
    s.Archiwizacja_auto = false;
    s.Archiwizacja_auto_czas = QTime(7, 30);
    s.Archiwizacja_auto_usun_dni = 999;
    s.Archiwizacja_auto_folder_typ = 1;
    s.Archiwizacja_auto_folder = "/mnt/kopie/waga";
    // log has no value; it is written as a bare "log" line after all the settings.
    s.log = true;
    return s;
}

} // namespace

// Each case writes its text as the whole file, reads it into defaults and compares the result with
// the defaults after the case's changes, so a case with no changes requires that every line in it
// is ignored.
TEST_F(Settings, EachLineIsCheckedByItsKind) {
    struct Case {
        const char* file;
        std::function<void(AppSettings&)> expect; // changes from the defaults; none when ignored
    } cases[] = {
        // ports: scale 1 must keep a port, the other roles use 17 for "off"
        {"Numer_portu=17", {}},
        {"Numer_portu=0", {}},
        {"Numer_portu=16", [](AppSettings& s) { s.Numer_portu = 16; }},
        {"Numer_portu_drukarki=3\nNumer_portu_drukarki=17", {}},
        {"Numer_portu_czytnika_kart=3", [](AppSettings& s) { s.Numer_portu_czytnika_kart = 3; }},
        {"Numer_portu2=18", {}},
        // baud rates only from the list
        {"Predkosc_transmisji=14400", [](AppSettings& s) { s.Predkosc_transmisji = 14400; }},
        {"Predkosc_transmisji=2500", {}},
        // flags: the first character decides
        {"Tryb_pelnoekranowy=yes", {}},
        {"Tryb_pelnoekranowy=1abc", [](AppSettings& s) { s.Tryb_pelnoekranowy = true; }},
        {"Drukuj_kod_materialu=yes", [](AppSettings& s) { s.Drukuj_kod_materialu = false; }},
        // font sizes from each list's own set
        {"Rozmiar_czcionki_tabeli_wazen_pocz=18",
         [](AppSettings& s) { s.Rozmiar_czcionki_tabeli_wazen_pocz = 18; }},
        {"Rozmiar_czcionki_tabeli_wazen_pocz=9", {}},
        {"Rozmiar_czcionki_tabeli_wazen_zakon=18", {}},
        {"Rozmiar_czcionki_tabeli_mat_obserw=14", {}},
        {"Rozmiar_czcionki_tabeli_mat_obserw=12",
         [](AppSettings& s) { s.Rozmiar_czcionki_tabeli_mat_obserw = 12; }},
        // integer ranges, first 12 characters converted as a whole
        {"Auto_waga_ilosc=4", {}},
        {"Auto_waga_ilosc=201", {}},
        {"Auto_waga_ilosc=200", [](AppSettings& s) { s.Auto_waga_ilosc = 200; }},
        {"Maks_masa_osi=000000001234x", [](AppSettings& s) { s.Maks_masa_osi = 1234; }},
        {"Maks_masa_osi=1234 ", {}},
        {"Maks_masa_osi=12.5", {}},
        {"Maks_masa_osi=99999999999999999999", {}},
        // reals with either decimal separator, within range
        {"Min_masa_osi=100.5", [](AppSettings& s) { s.Min_masa_osi = 100.5; }},
        {"Auto_waga_delta=2,5", [](AppSettings& s) { s.Auto_waga_delta = 2.5; }},
        {"Min_masa_osi=20001", {}},
        {"Min_masa_osi=-1", {}},
        {"Auto_waga_min=12kg", {}},
        // times by character position
        {"Archiwizacja_auto_czas=25:00", {}},
        {"Archiwizacja_auto_czas=7:30", {}},
        {"Archiwizacja_auto_czas=12:60", {}},
        {"Archiwizacja_auto_czas=07:30", [](AppSettings& s) { s.Archiwizacja_auto_czas = QTime(7, 30); }},
        {"Auto_waga_auto_wl_czas=00:00", [](AppSettings& s) { s.Auto_waga_auto_wl_czas = QTime(0, 0); }},
        // the unit label takes only the indicator's units
        {"Jednostka=Mg", {}},
        {"Jednostka=lb", [](AppSettings& s) { s.Jednostka = "lb"; }},
        {"Jednostka=g", [](AppSettings& s) { s.Jednostka = "g"; }},
        // texts: the first N characters, "=" inside the value kept
        {"Nazwa_wydruku=Dokument ważenia numer 0123456789ABCDEF",
         [](AppSettings& s) { s.Nazwa_wydruku = "Dokument ważenia numer 0123456"; }},
        {"Format_dokumentu_wagowego=a=b", [](AppSettings& s) { s.Format_dokumentu_wagowego = "a=b"; }},
        {"Kamera1_nazwa= ", [](AppSettings& s) { s.Kamera1_nazwa = " "; }},
        // an emptied text stays empty instead of returning to its default
        {"Stopka_wydruku_linia2=", [](AppSettings& s) { s.Stopka_wydruku_linia2 = ""; }},
        // printers only when installed (matched as the system matches names)
        {"Nazwa_drukarki=biuro hp laserjet", [](AppSettings& s) { s.Nazwa_drukarki = "Biuro HP LaserJet"; }},
        {"Nazwa_drukarki_term=Zebra", {}},
        // lines that are not settings
        {"Numer_portu", {}},
        {"Numer_portu=", {}},
        {"numer_portu=3", {}},
        {"Numer_portu =3", {}},
        {"=3", {}},
        {"Nieznany_klucz=3", {}},
        {"log=1", {}},
        {"log", [](AppSettings& s) { s.log = true; }},
        // the last accepted line wins; a rejected later line does not undo it
        {"Numer_portu=3\nNumer_portu=5", [](AppSettings& s) { s.Numer_portu = 5; }},
        {"Numer_portu=3\nNumer_portu=17\nNumer_portu=x", [](AppSettings& s) { s.Numer_portu = 3; }},
    };
    for (const Case& c : cases) {
        // A fresh default object per case, so changes from one case never carry into the next.
        AppSettings expected;
        if (c.expect)
            c.expect(expected);
        // The file text is printed on failure to show which case broke.
        EXPECT_TRUE(read(QString::fromUtf8(c.file)) == expected) << c.file;
    }
}

// A missing file makes read_settings return false and leave every field as it was; starting from
// all_changed rather than the defaults shows that nothing is reset.
TEST_F(Settings, MissingFileLeavesTheSettings) {
    AppSettings s = all_changed();
    EXPECT_FALSE(read_settings(s, path, installed));
    EXPECT_TRUE(s == all_changed());
}

TEST_F(Settings, DefaultsAreWrittenInOrderInCp1250WithCrLf) {
    ASSERT_TRUE(write_settings(AppSettings{}, path, ws.dialogs));
    // Exact byte comparison checks key order, encoding, CRLF endings and the trailing line ending
    // all at once.
    EXPECT_EQ(ws.read_bytes(path), encode_1250(default_lines.join("\r\n") + "\r\n"));

    AppSettings with_log;
    with_log.log = true;
    ASSERT_TRUE(write_settings(with_log, path, ws.dialogs));
    // The log flag only appends a final "log" line; every other line stays the same.
    EXPECT_EQ(ws.read_bytes(path), encode_1250((default_lines + QStringList{"log"}).join("\r\n") + "\r\n"));
    // Successful writes show no dialog.
    EXPECT_TRUE(ws.dialogs.shown.empty());
}

TEST_F(Settings, RoundTripKeepsEverySetting) {
    const AppSettings changed = all_changed();
    ASSERT_TRUE(write_settings(changed, path, ws.dialogs));
    const QStringList written = read_lines_or_empty(path);
    // One line per default key plus the "log" line that all_changed switches on.
    ASSERT_EQ(written.size(), default_lines.size() + 1);
    // every line differs from the default file, so every key takes part
    for (int i = 0; i < default_lines.size(); ++i) {
        EXPECT_NE(written[i], default_lines[i]);
        // section('=', 0, 0) takes the text before the first '=', so "Nazwa_wydruku=Dokument %typ%
        // nr" gives "Nazwa_wydruku"; each line must keep its key at the default position.
        EXPECT_EQ(written[i].section('=', 0, 0), default_lines[i].section('=', 0, 0));
    }
    EXPECT_EQ(written.back(), "log");

    AppSettings back;
    ASSERT_TRUE(read_settings(back, path, installed));
    // Both printer names in all_changed are in the installed list, so the reader keeps them and
    // equality can hold.
    EXPECT_TRUE(back == changed);
}

TEST_F(Settings, WrittenFormsOfRealsTimesAndTheUnit) {
    AppSettings s;
    s.Min_masa_osi = 100.5;
    s.Auto_waga_min = 12.6;
    s.Jednostka = "Mg"; // what the label reads with Masa_w_Mg on
    s.Auto_waga_auto_wl_czas = QTime(7, 5);
    // The CR and LF are each written as a space, which gives "a  Numer_portu=9" with two spaces,
    // so a text value cannot start a new line in the file.
    s.Stopka_wydruku_linia2 = "a\r\nNumer_portu=9";
    ASSERT_TRUE(write_settings(s, path, ws.dialogs));
    QStringList lines = read_lines_or_empty(path);
    // With the default of zero decimals, 100.5 is written as "101" and 12.6 as "13".
    EXPECT_TRUE(lines.contains("Min_masa_osi=101"));
    EXPECT_TRUE(lines.contains("Auto_waga_min=13"));
    EXPECT_TRUE(lines.contains("Jednostka=Mg"));
    EXPECT_TRUE(lines.contains("Auto_waga_auto_wl_czas=07:05"));
    EXPECT_TRUE(lines.contains("Stopka_wydruku_linia2=a  Numer_portu=9"));
    // No extra line from the embedded line break and no "log" line, so the count equals the
    // default file's.
    EXPECT_EQ(lines.size(), default_lines.size());

    AppSettings back;
    ASSERT_TRUE(read_settings(back, path, installed));
    // The reader does not accept "Mg" as a unit, so the line is ignored and the default "kg"
    // remains.
    EXPECT_EQ(back.Jednostka, "kg"); // "Mg" comes from applying Masa_w_Mg, not from the file
    // The "Numer_portu=9" inside the footer stays part of the footer, so the port keeps its
    // default of 1.
    EXPECT_EQ(back.Numer_portu, 1);

    s.Ilosc_miejsc_dziesietnych = 3;
    ASSERT_TRUE(write_settings(s, path, ws.dialogs));
    lines = read_lines_or_empty(path);
    // With three decimals, 100.5 becomes "100.500" and the default delta of 10 becomes "10.000".
    EXPECT_TRUE(lines.contains("Min_masa_osi=100.500"));
    EXPECT_TRUE(lines.contains("Auto_waga_delta=10.000"));
}

TEST_F(Settings, FailedWriteShowsTheErrorAndKeepsTheOldFile) {
    write_file("Numer_portu=5\nNazwa_wydruku=Stary");
    const QByteArray old = ws.read_bytes(path);
    {
        // Scoped to the braces, so it applies only to the first write below.
        test::DiskFull full(16);
        EXPECT_FALSE(write_settings(all_changed(), path, ws.dialogs));
    }
    // The failed write leaves the existing file byte for byte, not truncated or half written.
    EXPECT_EQ(ws.read_bytes(path), old);

    // The folder "brak" does not exist, so the write fails and must not create the file.
    const QString missing = ws.dir() + "/brak/konfig.ini";
    EXPECT_FALSE(write_settings(AppSettings{}, missing, ws.dialogs));
    EXPECT_FALSE(QFile::exists(missing));

    // The error text expected in the dialog, with the file path placed inside the quotes.
    const auto text = [](const QString& p) {
        return QString::fromUtf8("Błąd zapisu pliku konfiguracyjnego \"") + p +
               QString::fromUtf8("\"!\nPrawdopodobnie plik jest zabezpieczony przed zapisem lub użytkownik "
                                 "windows nie ma uprawnień do zapisu.\nBieżące ustawienia programu nie "
                                 "zostały zapamiętane.");
    };
    // One error per failed write, in order, each naming its path with the platform's native
    // separators.
    EXPECT_EQ(ws.dialogs.errors(),
              (QStringList{text(QDir::toNativeSeparators(path)), text(QDir::toNativeSeparators(missing))}));
}
