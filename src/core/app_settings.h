#pragma once
// Every setting of konfig.ini with its default. Members carry the key names of
// the file; the table in app_settings.cpp gives each its kind, range and
// written form, in the order the file is written.

#include <QString>
#include <QStringList>
#include <QTime>

namespace tx {

class Dialogs;

struct AppSettings {
    int Numer_portu = 1;
    int Predkosc_transmisji = 9600;
    int Czas_reakcji_opoznienie = 10;
    int Numer_portu2 = 17;
    int Predkosc_transmisji2 = 9600;
    int Numer_portu_wyswietlacz = 17;
    int Predkosc_transmisji_wyswietlacz = 9600;
    QString Jednostka = QStringLiteral("kg"); // the unit label's current text
    bool Tryb_pelnoekranowy = false;
    int Rozmiar_czcionki_tabeli_wazen_pocz = 10;
    int Rozmiar_czcionki_tabeli_wazen_zakon = 10;
    int Rozmiar_czcionki_tabeli_mat_obserw = 10;
    int Ilosc_wazen_zakonczonych = 100;
    QString Nazwa_drukarki;      // the system's current printer at start
    QString Nazwa_drukarki_term; // the system's current printer at start
    int Drukarka_term_pauza = 200;
    int Drukowanie_dok_wazenia = 0;
    int Drukowanie_dok_wazenia_norvel = 3;
    int Domyslny_wydruk_2na1kartce = 2;
    int Domyslny_wydruk_ceny = 1;
    int Domyslny_wydruk_osi = 1;
    bool Drukuj_kod_materialu = true;
    bool Drukuj_kod_kontrahenta = true;
    QString Nazwa_wydruku = QStringLiteral("Protokół wagowy nr");
    QString Stopka_wydruku_linia1 =
        QStringLiteral("Pojazd zważono na elektronicznej wadze samochodowej e = d = 20kg");
    QString Stopka_wydruku_linia2 = QStringLiteral("Program wagowy Tarvomex");
    bool Mozliwosc_edycji_numeru_dokumentu_wagowego = true;
    bool Pokaz_materialy_obserwowane = true;
    bool Tylko_admin_usuwa_wazenia_poczatkowe = true;
    bool Tylko_admin_usuwa_wazenia_zakonczone = true;
    bool Tylko_admin_edytuje_wazenia_zakonczone = true;
    bool Tylko_admin_edytuje_klientow = true;
    bool Tylko_admin_edytuje_materialy = true;
    bool Tylko_admin_edytuje_mase = true;
    bool Masa_w_Mg = true;
    bool Automatyczna_tara_pojazdu = true;
    bool Rysunki_wazen = true;
    bool Blad_gdy_brak_nrrej = false;
    bool Blad_gdy_brak_material = false;
    bool Blad_gdy_brak_klient = false;
    bool Wazenia_zakonczone_tylko_dzisiejsze = false;
    bool Wyswietl_0_gdy_brak_polaczenia = false;
    int Typ_korekty_masy = 0;
    int Rodzaj_wazenia_pojedynczego = 0;
    int Nowa_numeracja_dokumentu_wagowego = 0;
    QString Format_dokumentu_wagowego = QStringLiteral("dw-%n%/%y%");
    int Sortowanie_tabeli_wazen_poczatkowych = 0;
    int Sortowanie_tabeli_wazen_zakonczonych = 0;
    int Ilosc_miejsc_dziesietnych = 0;
    int Wersja_excel = 0;
    int Maks_czas_miedzy_osiami = 10;
    int Maks_masa_osi = 5000;
    double Min_masa_osi = 100;
    bool Reczne_zatwierdzanie_osi = false;
    int Numer_portu_drukarki = 17;
    int Predkosc_transmisji_drukarki = 9600;
    int Numer_portu_czytnika_kart = 17;
    int Predkosc_transmisji_czytnika_kart = 9600;
    double Auto_waga_min = 200;
    double Auto_waga_delta = 10;
    int Auto_waga_ilosc = 30;
    bool Auto_waga_auto_wl = false;
    bool Auto_waga_auto_wyl = false;
    QTime Auto_waga_auto_wl_czas = QTime(17, 0);
    QTime Auto_waga_auto_wyl_czas = QTime(7, 0);
    bool Czytnik_dzwiek_ok = false;
    bool Czytnik_dzwiek_blad = false;
    int Szerokosc_okna_kamer = 300;
    bool Kamera1_wlaczona = false;
    bool Kamera2_wlaczona = false;
    bool Kamera3_wlaczona = false;
    QString Kamera1_nazwa;
    QString Kamera2_nazwa;
    QString Kamera3_nazwa;
    bool Drukuj_zdjecia_kamer = false; // the photos under the A4 document's table
    int Zdjecia_kamer_miesiace = 0;    // months the photos are kept; 0 for ever
    bool Archiwizacja_auto = true;
    QTime Archiwizacja_auto_czas = QTime(10, 0);
    int Archiwizacja_auto_usun_dni = 10;
    int Archiwizacja_auto_folder_typ = 0;
    QString Archiwizacja_auto_folder;

    bool log = false; // the line "log": serial file log on

    // A mass in the stored form: fixed notation with the configured decimals.
    QString format_mass_value(double mass) const;
    // The port number that means "off" for every role except scale 1.
    static constexpr int port_off = 17;

    bool operator==(const AppSettings&) const = default;
};

// Reads konfig.ini over the values already in `settings` (normally the
// defaults): every recognised line whose value passes its check replaces the
// value, the last accepted line of a key wins, anything else is ignored
// silently. The printer names are taken only when they are among
// `installed_printers`. Returns false, changing nothing, when the file is
// missing or unreadable.
bool read_settings(AppSettings& settings, const QString& path, const QStringList& installed_printers);

// Writes the whole file: every key in its fixed order, then "log" when the
// serial file log is on. The new file replaces the old one in one step, so a
// failure leaves the old file as it was; it shows the error box and returns
// false.
bool write_settings(const AppSettings& settings, const QString& path, Dialogs& dialogs);

// The text of the error box shown when konfig.ini cannot be written.
QString settings_write_error_text(const QString& path);

} // namespace tx
