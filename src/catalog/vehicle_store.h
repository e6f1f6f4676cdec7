#pragma once
// The vehicle catalogue pojazdy.txt (one vehicle_record per line, no key: a
// line is identified by its whole text) and the tare file pojazdy_tara.txt
// (one vehicle_tare_record per line, keyed by registry and registry2).
//
// Lookups are asked for on every keystroke and every card, so the parsed files
// are kept in memory, with sorted indices, and reused while the file's size
// and time stamps are unchanged. A line this module appends or replaces goes
// into the parsed copy as well (a deletion drops it). Another station writing
// the shared file changes its stamps, so its changes are seen at the next
// lookup.

#include "catalog/client_store.h"

#include <QByteArrayView>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace tx {

struct AppContext;

struct vehicle_record {
    QString registry;         // field 0
    QString driver;           // field 1
    QString client_name;      // field 2
    QString client_address;   // field 3
    QString client_code;      // field 4
    QString client_nip;       // field 5
    QString client_shortname; // field 6
    QString client_regon;     // field 7
    QString cr_card_id;       // field 8, empty when no card is assigned

    bool operator==(const vehicle_record&) const = default;
};

// Limits of the edit dialog.
inline constexpr int vehicle_registry_max = 10;
inline constexpr int vehicle_driver_max = 40;
inline constexpr int vehicle_card_max = 50;

// Missing fields stay empty, further fields are ignored.
vehicle_record parse_vehicle_record(QStringView line);
// The nine fields joined by tabs in file order.
QString format_vehicle_record(const vehicle_record& r);

struct vehicle_tare_record {
    QString registry;  // field 0
    QString registry2; // field 1, empty for a vehicle without trailer
    QString tare;      // field 2, fixed notation with "."; may be empty
    QString tare_time; // field 3, "2012-03-15, 08:45:00"; may be empty

    bool operator==(const vehicle_tare_record&) const = default;
};

vehicle_tare_record parse_vehicle_tare_record(QStringView line);
QString format_vehicle_tare_record(const vehicle_tare_record& r);

// ---- lookups ---------------------------------------------------------------

// The tare of the first line with exactly these registrations whose tare field
// is a number; 0 when there is none or the file is missing.
double find_tare(const QString& tares_path, const QString& registry, const QString& registry2);
// The tare time of the first line with exactly these registrations; empty when none.
QString find_tare_time(const QString& tares_path, const QString& registry, const QString& registry2);

// Registration / whole line of the first vehicle whose card code equals `card`
// exactly; empty when none.
QString registry_by_card(const QString& vehicles_path, const QString& card);
QString vehicle_line_by_card(const QString& vehicles_path, const QString& card);

// Drivers and client of a registration, for the weighing dialog and the card
// reader. Visits every line whose text begins with `registry` (so WA123 also
// takes the lines of WA1234). When no line begins with it exactly, the
// registrations are compared once more without their blanks, so the display
// form "KR 98765" finds KR98765 and the other way round.
// `drivers` is replaced by the drivers of the visited lines, each once, in the
// order of its last occurrence, then `driver` when not empty and not yet there.
// The last visited line with a client name fills name, address, code, nip,
// short_name and regon of `client` (tel untouched) and the result is true;
// without one the result is false and `client` is not touched.
bool vehicle_details_by_registry(const QString& vehicles_path, const QString& registry, const QString& driver,
                                 QStringList& drivers, client_record& client);

// The trailers remembered with `registry` in pojazdy_tara.txt (fields 0 exactly
// and 1 not empty), upper-cased (a to z), starting with the upper-cased
// `filter`, each once, sorted.
QStringList trailer_registries(const QString& tares_path, const QString& registry, const QString& filter);

// Registrations offered in a list: the views of the parsed catalogue, or a
// list of its own.
class RegistryChoices {
public:
    RegistryChoices() = default;
    explicit RegistryChoices(QStringList items);
    int size() const { return own_list_ ? int(own_.size()) : int(items_.size()); }
    bool isEmpty() const { return size() == 0; }
    QString at(int i) const;

private:
    friend RegistryChoices offered_registries(const QString&, const QString&, int);
    std::shared_ptr<const void> keep_; // what the views point into
    QStringList own_;
    bool own_list_ = false;
    std::vector<QByteArrayView> items_; // code page bytes of the catalogue

};

// The registrations the registration field offers for a typed text: those of
// at least 7 characters, upper-cased (a to z), starting with the upper-cased
// text, each once, in code-unit order, at most `limit`. Found in the sorted
// index of the parsed catalogue, so a key costs no file read and no sort.
RegistryChoices offered_registries(const QString& vehicles_path, const QString& typed, int limit = 50000);

// True while pojazdy.txt holds a line equal to `line` (the row's vehicle has
// not been deleted or changed by another station since the list was read).
bool vehicle_line_exists(const QString& vehicles_path, const QString& line);

// ---- keeping the parsed files ready ------------------------------------------

// Reads and indexes both files on a thread of its own while it lives: at
// once, and again within `every` of another station changing them. The
// first key in the registration field and the catalogue's opening then find
// them ready instead of reading half a million lines. A check of unchanged
// files costs two file stamps. Destroying it waits for a pass under way.
class VehicleFilesWarmer {
public:
    VehicleFilesWarmer(QString vehicles_path, QString tares_path, std::chrono::milliseconds every);
    ~VehicleFilesWarmer();
    VehicleFilesWarmer(const VehicleFilesWarmer&) = delete;
    VehicleFilesWarmer& operator=(const VehicleFilesWarmer&) = delete;

private:
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stop_ = false;
    std::thread worker_; // last: it starts once the rest is built
};

// ---- the catalogue list ----------------------------------------------------

// One row of the vehicle list as shown: the vehicle, its tare and tare time
// (registration without trailer), and the file line it was read from.
struct vehicle_list_row {
    vehicle_record vehicle;
    QString tare;      // fixed notation, the configured decimals, at most 7 significant digits
    QString tare_time; // empty when never tared
    QString line;      // the file line, which identifies the vehicle for edit and delete
};

class VehicleFile;
class TareFile;

// The rows of the catalogue list over the parsed files: only the row order is
// computed when the list loads; a row's texts are read from its line when
// asked for, so tens of thousands of vehicles load at once.
class VehicleList {
public:
    // The list in list order (registration in the locale's text order, equal
    // registrations in file order). With a non-empty `upper_filter` only the
    // lines whose upper_pl form contains it. nullopt when the catalogue is missing.
    static std::optional<VehicleList> load(const QString& vehicles_path, const QString& tares_path,
                                           const QString& upper_filter, int decimals);
    VehicleList();

    int size() const { return int(rows_.size()); }
    bool isEmpty() const { return rows_.empty(); }
    vehicle_record vehicle(int row) const;
    // The file line of the row, which identifies the vehicle for edit and delete.
    QString line(int row) const;
    // The shown text of a column: registration, driver, client code, short
    // name, client, address, NIP, REGON, tare, tare time, card code.
    QString text(int row, int column) const;
    vehicle_list_row row(int row) const;
    QList<vehicle_list_row> rows() const;
    // The first row of this registration, driver and client code; -1 when none.
    int find(const QString& registry, const QString& driver, const QString& client_code) const;

    static constexpr int column_count = 11;
    static constexpr int tare_column = 8;

private:
    std::shared_ptr<const VehicleFile> file_;
    std::shared_ptr<const TareFile> tares_;
    std::vector<int> rows_; // line indices
    int decimals_ = 0;
};

// The same rows copied out (tests, printing).
std::optional<QList<vehicle_list_row>> load_vehicle_list(const QString& vehicles_path,
                                                         const QString& tares_path,
                                                         const QString& upper_filter, int decimals);

// The list's clipboard text: header line, then the eleven shown texts of each
// row joined by tabs, every line ended by CR LF.
QString vehicles_clipboard_text(const QList<vehicle_list_row>& rows);

// ---- changes ---------------------------------------------------------------

enum class VehicleWrite {
    Ok,
    FileMissing,   // edit or delete of a catalogue that does not exist
    CopyFailed,    // the complete new copy could not be written
    ReplaceFailed, // the copy could not take the file's place
    CreateFailed,  // a new file could not be created
    AppendFailed,  // a line could not be appended
};

// The message for a failed write (empty for Ok).
QString vehicle_write_error_text(VehicleWrite w);

// Appends the vehicle as one line (the file is created when missing).
[[nodiscard]] VehicleWrite add_vehicle(const QString& vehicles_path, const vehicle_record& r);
// Writes `r` in place of every line equal to `old_line`.
[[nodiscard]] VehicleWrite replace_vehicle(const QString& vehicles_path, const QString& old_line,
                                           const vehicle_record& r);
// Drops every line equal to `line` (identical duplicates go together).
[[nodiscard]] VehicleWrite delete_vehicle(const QString& vehicles_path, const QString& line);

// Stores a tare with its time, replacing every line of the pair or adding one.
[[nodiscard]] VehicleWrite set_vehicle_tare(const QString& tares_path, const QString& registry,
                                            const QString& registry2, double tare, int decimals,
                                            const QDateTime& now);
// The same for the program: the configured decimals and clock; a failure is
// shown as an error. True when stored.
bool set_vehicle_tare(AppContext& ctx, const QString& registry, const QString& registry2, double tare);

// Remembers the vehicle of a stored weighing: appended (card code empty) when
// the registration is not empty, one of driver, client name and address is not
// empty, and no line has the same fields 0 to 7. True when nothing failed.
[[nodiscard]] bool remember_vehicle(const QString& vehicles_path, const vehicle_record& r);
// Remembers a vehicle-and-trailer pair without tare, unless the pair is known
// or one registration is empty. True when nothing failed.
[[nodiscard]] bool remember_trailer_pair(const QString& tares_path, const QString& registry,
                                         const QString& registry2);

// Drops the parsed copies kept for lookups (a test that changes a file behind
// the module's back within the same instant uses it).
void forget_vehicle_files();

} // namespace tx
