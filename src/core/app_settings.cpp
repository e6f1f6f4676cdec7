/*
 * Reads and writes the program's key=value settings file through one table that binds each key to
 * a member of AppSettings, a kind of value and its limits. Reading looks each line's key up in a
 * hash built from that table and stores the value only when it passes its kind's check, so a bad
 * value keeps what the AppSettings already held. Unknown keys and lines without "=" are skipped.
 * Writing emits every table key in table order, then the bare log line when logging is on, and
 * replaces the file atomically. setting_range hands the numeric limits of plain range keys to
 * other code.
 */
#include "core/app_settings.h"
#include "core/setting_range.h"

#include "core/data_file.h"
#include "core/text_util.h"
#include "core/dialogs.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <algorithm>
#include <span>
#include <variant>

namespace tx {

// Uses the same decimals setting that written Real values use.
QString AppSettings::format_mass_value(double mass) const {
    return format_fixed(mass, Ilosc_miejsc_dziesietnych);
}

namespace {

// How a value is taken from the text after "=" and how it is written back.
enum class Kind {
    Flag,    // first character "1" is on, anything else off
    Integer, // first 12 characters as a whole, within [min, max] or one of `set`
    Real,    // first 12 characters as a number, within [min, max]
    // The third character is not checked, so "07:30" and "07.30" both give 7:30.
    Time,    // characters 1-2 hour, 4-5 minute
    Text,    // first `length` characters
    // Accepted labels are kg, g, t and lb, checked in apply.
    Unit,    // first 2 characters, one of the unit labels the indicator may use
    Printer, // first `length` characters, only a printer installed now
};

using Member = std::variant<bool AppSettings::*, int AppSettings::*, double AppSettings::*,
                            QTime AppSettings::*, QString AppSettings::*>;

// One row of the table. min and max serve Integer and Real, a non-empty set replaces the range for
// Integer keys, and length bounds Text, Unit and Printer values; each helper fills only the fields
// its kind reads, leaving the others at zero.
struct Setting {
    const char* key;
    Kind kind;
    Member member;
    double min = 0;
    double max = 0;
    std::span<const int> set = {};
    int length = 0;
};

// Allowed serial speeds; a value outside this list keeps the previous speed.
constexpr int baud_rates[] = {110,   300,   600,   1200,  2400,  4800,  9600,
                              14400, 19200, 38400, 56000, 57600, 115200};
constexpr int font_sizes_site[] = {8, 10, 12, 14, 16, 18, 20, 22, 24};
constexpr int font_sizes_last[] = {8, 10, 12, 14, 16};
constexpr int font_sizes_observed[] = {8, 10, 12};

// Scale 1 must always have a port; the other roles use the extra number for "off".
constexpr int last_port_scale1 = 16;

// member must hold the pointer type that apply and written_value std::get for the kind, or
// std::get throws bad_variant_access.
Setting flag(const char* key, bool AppSettings::*m) {
    return {key, Kind::Flag, m};
}
Setting integer(const char* key, int AppSettings::*m, int min, int max) {
    return {key, Kind::Integer, m, double(min), double(max)};
}
// min and max stay 0 because a non-empty set takes precedence in accepted_integer; setting_range
// reports no range for such keys.
Setting one_of(const char* key, int AppSettings::*m, std::span<const int> set) {
    return {key, Kind::Integer, m, 0, 0, set};
}
Setting baud(const char* key, int AppSettings::*m) {
    return one_of(key, m, baud_rates);
}
// Ports run from 1 to last; for roles whose last is port_off, that highest number is in range and
// means the role is off.
Setting port(const char* key, int AppSettings::*m, int last) {
    return integer(key, m, 1, last);
}
Setting real(const char* key, double AppSettings::*m, double min, double max) {
    return {key, Kind::Real, m, min, max};
}
Setting time_of_day(const char* key, QTime AppSettings::*m) {
    return {key, Kind::Time, m};
}
Setting text(const char* key, QString AppSettings::*m, int length) {
    return {key, Kind::Text, m, 0, 0, {}, length};
}
// Names up to 255 characters that must match a printer installed at read time.
Setting printer(const char* key, QString AppSettings::*m) {
    return {key, Kind::Printer, m, 0, 0, {}, 255};
}
Setting unit(const char* key, QString AppSettings::*m) {
    return {key, Kind::Unit, m, 0, 0, {}, 2};
}

using S = AppSettings;

// Every key of the file, in the order it is written.
const Setting settings_table[] = {
    port("Numer_portu", &S::Numer_portu, last_port_scale1),
    baud("Predkosc_transmisji", &S::Predkosc_transmisji),
    integer("Czas_reakcji_opoznienie", &S::Czas_reakcji_opoznienie, 0, 200),
    port("Numer_portu2", &S::Numer_portu2, AppSettings::port_off),
    baud("Predkosc_transmisji2", &S::Predkosc_transmisji2),
    port("Numer_portu_wyswietlacz", &S::Numer_portu_wyswietlacz, AppSettings::port_off),
    baud("Predkosc_transmisji_wyswietlacz", &S::Predkosc_transmisji_wyswietlacz),
    unit("Jednostka", &S::Jednostka),
    flag("Tryb_pelnoekranowy", &S::Tryb_pelnoekranowy),
    one_of("Rozmiar_czcionki_tabeli_wazen_pocz", &S::Rozmiar_czcionki_tabeli_wazen_pocz, font_sizes_site),
    one_of("Rozmiar_czcionki_tabeli_wazen_zakon", &S::Rozmiar_czcionki_tabeli_wazen_zakon, font_sizes_last),
    one_of("Rozmiar_czcionki_tabeli_mat_obserw", &S::Rozmiar_czcionki_tabeli_mat_obserw, font_sizes_observed),
    integer("Ilosc_wazen_zakonczonych", &S::Ilosc_wazen_zakonczonych, 100, 1000),
    printer("Nazwa_drukarki", &S::Nazwa_drukarki),
    printer("Nazwa_drukarki_term", &S::Nazwa_drukarki_term),
    integer("Drukarka_term_pauza", &S::Drukarka_term_pauza, 0, 1000),
    integer("Drukowanie_dok_wazenia", &S::Drukowanie_dok_wazenia, 0, 3),
    integer("Drukowanie_dok_wazenia_norvel", &S::Drukowanie_dok_wazenia_norvel, 0, 3),
    integer("Domyslny_wydruk_2na1kartce", &S::Domyslny_wydruk_2na1kartce, 1, 3),
    integer("Domyslny_wydruk_ceny", &S::Domyslny_wydruk_ceny, 1, 3),
    integer("Domyslny_wydruk_osi", &S::Domyslny_wydruk_osi, 1, 3),
    flag("Drukuj_kod_materialu", &S::Drukuj_kod_materialu),
    flag("Drukuj_kod_kontrahenta", &S::Drukuj_kod_kontrahenta),
    text("Nazwa_wydruku", &S::Nazwa_wydruku, 30),
    text("Stopka_wydruku_linia1", &S::Stopka_wydruku_linia1, 100),
    text("Stopka_wydruku_linia2", &S::Stopka_wydruku_linia2, 100),
    flag("Mozliwosc_edycji_numeru_dokumentu_wagowego", &S::Mozliwosc_edycji_numeru_dokumentu_wagowego),
    flag("Pokaz_materialy_obserwowane", &S::Pokaz_materialy_obserwowane),
    flag("Tylko_admin_usuwa_wazenia_poczatkowe", &S::Tylko_admin_usuwa_wazenia_poczatkowe),
    flag("Tylko_admin_usuwa_wazenia_zakonczone", &S::Tylko_admin_usuwa_wazenia_zakonczone),
    flag("Tylko_admin_edytuje_wazenia_zakonczone", &S::Tylko_admin_edytuje_wazenia_zakonczone),
    flag("Tylko_admin_edytuje_klientow", &S::Tylko_admin_edytuje_klientow),
    flag("Tylko_admin_edytuje_materialy", &S::Tylko_admin_edytuje_materialy),
    flag("Tylko_admin_edytuje_mase", &S::Tylko_admin_edytuje_mase),
    flag("Masa_w_Mg", &S::Masa_w_Mg),
    flag("Automatyczna_tara_pojazdu", &S::Automatyczna_tara_pojazdu),
    flag("Rysunki_wazen", &S::Rysunki_wazen),
    flag("Blad_gdy_brak_nrrej", &S::Blad_gdy_brak_nrrej),
    flag("Blad_gdy_brak_material", &S::Blad_gdy_brak_material),
    flag("Blad_gdy_brak_klient", &S::Blad_gdy_brak_klient),
    flag("Wazenia_zakonczone_tylko_dzisiejsze", &S::Wazenia_zakonczone_tylko_dzisiejsze),
    flag("Wyswietl_0_gdy_brak_polaczenia", &S::Wyswietl_0_gdy_brak_polaczenia),
    integer("Typ_korekty_masy", &S::Typ_korekty_masy, 0, 1),
    integer("Rodzaj_wazenia_pojedynczego", &S::Rodzaj_wazenia_pojedynczego, 0, 3),
    integer("Nowa_numeracja_dokumentu_wagowego", &S::Nowa_numeracja_dokumentu_wagowego, 0, 3),
    text("Format_dokumentu_wagowego", &S::Format_dokumentu_wagowego, 200),
    integer("Sortowanie_tabeli_wazen_poczatkowych", &S::Sortowanie_tabeli_wazen_poczatkowych, 0, 1),
    integer("Sortowanie_tabeli_wazen_zakonczonych", &S::Sortowanie_tabeli_wazen_zakonczonych, 0, 3),
    integer("Ilosc_miejsc_dziesietnych", &S::Ilosc_miejsc_dziesietnych, 0, 3),
    integer("Wersja_excel", &S::Wersja_excel, 0, 1),
    integer("Maks_czas_miedzy_osiami", &S::Maks_czas_miedzy_osiami, 1, 30),
    integer("Maks_masa_osi", &S::Maks_masa_osi, 0, 20000),
    real("Min_masa_osi", &S::Min_masa_osi, 0, 20000),
    flag("Reczne_zatwierdzanie_osi", &S::Reczne_zatwierdzanie_osi),
    port("Numer_portu_drukarki", &S::Numer_portu_drukarki, AppSettings::port_off),
    baud("Predkosc_transmisji_drukarki", &S::Predkosc_transmisji_drukarki),
    port("Numer_portu_czytnika_kart", &S::Numer_portu_czytnika_kart, AppSettings::port_off),
    baud("Predkosc_transmisji_czytnika_kart", &S::Predkosc_transmisji_czytnika_kart),
    real("Auto_waga_min", &S::Auto_waga_min, 0, 10000),
    real("Auto_waga_delta", &S::Auto_waga_delta, 0, 10000),
    integer("Auto_waga_ilosc", &S::Auto_waga_ilosc, 5, 200),
    flag("Auto_waga_auto_wl", &S::Auto_waga_auto_wl),
    flag("Auto_waga_auto_wyl", &S::Auto_waga_auto_wyl),
    time_of_day("Auto_waga_auto_wl_czas", &S::Auto_waga_auto_wl_czas),
    time_of_day("Auto_waga_auto_wyl_czas", &S::Auto_waga_auto_wyl_czas),
    flag("Czytnik_dzwiek_ok", &S::Czytnik_dzwiek_ok),
    flag("Czytnik_dzwiek_blad", &S::Czytnik_dzwiek_blad),
    integer("Szerokosc_okna_kamer", &S::Szerokosc_okna_kamer, 100, 10000),
    flag("Kamera1_wlaczona", &S::Kamera1_wlaczona),
    flag("Kamera2_wlaczona", &S::Kamera2_wlaczona),
    flag("Kamera3_wlaczona", &S::Kamera3_wlaczona),
    text("Kamera1_nazwa", &S::Kamera1_nazwa, 100),
    text("Kamera2_nazwa", &S::Kamera2_nazwa, 100),
    text("Kamera3_nazwa", &S::Kamera3_nazwa, 100),
    flag("Archiwizacja_auto", &S::Archiwizacja_auto),
    time_of_day("Archiwizacja_auto_czas", &S::Archiwizacja_auto_czas),
    integer("Archiwizacja_auto_usun_dni", &S::Archiwizacja_auto_usun_dni, 1, 999),
    integer("Archiwizacja_auto_folder_typ", &S::Archiwizacja_auto_folder_typ, 0, 1),
    text("Archiwizacja_auto_folder", &S::Archiwizacja_auto_folder, 100),
    // The program's own keys after those every installation knows.
    flag("Drukuj_zdjecia_kamer", &S::Drukuj_zdjecia_kamer),
    integer("Zdjecia_kamer_miesiace", &S::Zdjecia_kamer_miesiace, 0, 1200),
};

// A line holding only "log" turns logging on; it has no "=" and is written after all keys.
const QString log_line = QStringLiteral("log");
// Integers and reals are converted from this many characters of the value.
constexpr int number_length = 12;

const Setting* find_setting(const QString& key) {
    // Built once, on first use, from the table; lookups are exact and case-sensitive, so
    // "numer_portu" is not found.
    static const QHash<QString, const Setting*> by_key = [] {
        QHash<QString, const Setting*> h;
        for (const Setting& s : settings_table)
            h.insert(QString::fromLatin1(s.key), &s);
        return h;
    }();
    return by_key.value(key, nullptr);
}

} // namespace

// Only keys with a numeric range qualify. Flags, times, texts, units, printers and set-based
// integers such as baud rates and font sizes give nullopt, as does an unknown key.
std::optional<SettingRange> setting_range(const char* key) {
    const Setting* s = find_setting(QString::fromLatin1(key));
    if (!s || !(s->kind == Kind::Integer || s->kind == Kind::Real) || !s->set.empty())
        return std::nullopt;
    return SettingRange{s->min, s->max};
}

namespace {

// Only the first 12 characters are converted, so a longer value is cut rather than rejected. With
// a set the range is not checked, e.g. 9600 passes for a speed key while 9601 keeps the old value.
std::optional<int> accepted_integer(const Setting& s, const QString& value) {
    const std::optional<long long> v = to_integer(value.left(number_length));
    if (!v)
        return std::nullopt;
    if (!s.set.empty())
        return std::ranges::find(s.set, *v) != s.set.end() ? std::optional<int>(int(*v)) : std::nullopt;
    if (*v < s.min || *v > s.max)
        return std::nullopt;
    return int(*v);
}

std::optional<QTime> accepted_time(const QString& value) {
    const std::optional<long long> h = to_integer(value.mid(0, 2));
    const std::optional<long long> m = to_integer(value.mid(3, 2));
    // QTime::isValid rejects hours over 23 and minutes over 59, so "24:00" keeps the previous
    // time.
    if (!h || !m || !QTime::isValid(int(*h), int(*m), 0))
        return std::nullopt;
    return QTime(int(*h), int(*m));
}

std::optional<QString> accepted_printer(const QString& value, const QStringList& installed) {
    // Printer names are matched as the system does, without regard to case;
    // the installed spelling is kept.
    const QString name = value.left(255);
    for (const QString& p : installed)
        if (p.compare(name, Qt::CaseInsensitive) == 0)
            return p;
    return std::nullopt;
}

// Stores the value when it passes the key's check; otherwise leaves the setting as it is.
void apply(const Setting& s, const QString& value, AppSettings& a, const QStringList& printers) {
    switch (s.kind) {
    case Kind::Flag:
        // Any value not starting with "1", such as "0", "true" or a leading space, turns the flag
        // off.
        a.*std::get<bool S::*>(s.member) = value.startsWith(u'1');
        break;
    case Kind::Integer:
        if (auto v = accepted_integer(s, value))
            a.*std::get<int S::*>(s.member) = *v;
        break;
    case Kind::Real:
        // The first 12 characters go through to_local_decimal before parsing; an unparsable or
        // out-of-range number keeps the old value.
        if (auto v = to_number(to_local_decimal(value.left(number_length))); v && *v >= s.min && *v <= s.max)
            a.*std::get<double S::*>(s.member) = *v;
        break;
    case Kind::Time:
        if (auto t = accepted_time(value))
            a.*std::get<QTime S::*>(s.member) = *t;
        break;
    case Kind::Text:
        // Texts are cut to the key's length, not rejected: a 40-character Nazwa_wydruku keeps its
        // first 30.
        a.*std::get<QString S::*>(s.member) = value.left(s.length);
        break;
    case Kind::Unit: {
        const QString u = value.left(s.length);
        if (u == u"kg" || u == u"g" || u == u"t" || u == u"lb")
            a.*std::get<QString S::*>(s.member) = u;
        break;
    }
    case Kind::Printer:
        if (auto p = accepted_printer(value, printers))
            a.*std::get<QString S::*>(s.member) = *p;
        break;
    }
}

// Each kind is written in a form apply reads back: flags as 1 or 0, times as hh:mm, and reals with
// the configured number of decimals.
QString written_value(const Setting& s, const AppSettings& a) {
    switch (s.kind) {
    case Kind::Flag:
        return a.*std::get<bool S::*>(s.member) ? QStringLiteral("1") : QStringLiteral("0");
    case Kind::Integer:
        return QString::number(a.*std::get<int S::*>(s.member));
    case Kind::Real:
        return format_fixed(a.*std::get<double S::*>(s.member), a.Ilosc_miejsc_dziesietnych);
    case Kind::Time:
        return (a.*std::get<QTime S::*>(s.member)).toString(QStringLiteral("hh:mm"));
    case Kind::Text:
    case Kind::Unit:
    case Kind::Printer: {
        // A line break inside a text would end the line early and turn the rest
        // into a line of its own, which could even read as another key.
        QString t = a.*std::get<QString S::*>(s.member);
        t.replace(u'\r', u' ').replace(u'\n', u' ');
        return t;
    }
    }
    return {};
}

} // namespace

// Returns false only when the file cannot be read. A later line with the same key overrides an
// earlier one, because each accepted value is stored in turn. The log flag is only ever set here,
// never cleared.
bool read_settings(AppSettings& settings, const QString& path, const QStringList& installed_printers) {
    const std::optional<QStringList> lines = read_lines(path);
    if (!lines)
        return false;
    for (const QString& line : *lines) {
        if (line == log_line) {
            settings.log = true;
            continue;
        }
        // The key is everything before the first "=", so the value may hold more of them:
        // "Nazwa_wydruku=A=B" stores "A=B".
        const qsizetype eq = line.indexOf(u'=');
        if (eq < 0)
            continue;
        const Setting* s = find_setting(line.left(eq));
        if (!s)
            continue;
        // A line ending at "=" carries no value and is skipped, except for a
        // text: that is how an emptied text is written, and skipping it would
        // bring the default back at the next start.
        if (eq == line.size() - 1 && s->kind != Kind::Text)
            continue;
        apply(*s, line.mid(eq + 1), settings, installed_printers);
    }
    return true;
}

// Shows the absolute path with native separators, so the operator can find the file.
QString settings_write_error_text(const QString& path) {
    // Message boxes break lines at "\n".
    return QStringLiteral("Błąd zapisu pliku konfiguracyjnego \"") +
           QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath()) + QStringLiteral("\"!\n") +
           QStringLiteral(
               "Prawdopodobnie plik jest zabezpieczony przed zapisem lub użytkownik windows nie ma "
               "uprawnień do zapisu.\n") +
           QStringLiteral("Bieżące ustawienia programu nie zostały zapamiętane.");
}

// Every table key is written whether or not the read file had it, so a missing key comes back with
// its current value. On a failed write the operator sees the error and false is returned.
bool write_settings(const AppSettings& settings, const QString& path, Dialogs& dialogs) {
    QStringList lines;
    // One extra slot for the optional log line.
    lines.reserve(std::size(settings_table) + 1);
    for (const Setting& s : settings_table)
        lines.append(QString::fromLatin1(s.key) + u'=' + written_value(s, settings));
    if (settings.log)
        lines.append(log_line);
    if (write_lines_atomic(path, lines))
        return true;
    dialogs.error(settings_write_error_text(path));
    return false;
}

} // namespace tx
