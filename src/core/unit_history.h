#pragma once
// The unit the masses of the data files were written in. A weighing's line
// carries no unit: its masses, and its prices per unit of mass, are in the
// unit the program showed when the weighing was stored. Every switch between
// kg and Mg ("Pokazuj masę na tonach") is kept in the data folder's file
// `zmiany_jednostki.txt`, one line per switch: its time in the record
// date-time form, TAB, the unit from then on ("kg" or "Mg"). With that file
// each stored mass is read in the unit it was written in and shown, summed and
// compared in today's unit.

#include <QDateTime>
#include <QString>
#include <vector>

namespace tx {

struct DataFolder;

inline constexpr char unit_switches_file_name[] = "zmiany_jednostki.txt";

// The one conversion between the two units: a mass from kg or Mg to kg or Mg.
double convert_mass(double mass, bool from_mg, bool to_mg);
// A price per unit of mass (zł/kg against zł/Mg) goes the other way.
double convert_unit_price(double price, bool from_mg, bool to_mg);

class UnitHistory {
public:
    // No switch known: everything was stored in today's unit.
    explicit UnitHistory(bool mg_now = false) : mg_now_(mg_now) {}
    // The switches recorded in the data folder; a missing file has none and
    // unreadable lines are passed over.
    static UnitHistory read(const DataFolder& data, bool mg_now);
    // From the file's lines (tests, and the reader above).
    static UnitHistory from_lines(const QStringList& lines, bool mg_now);

    bool mg_now() const { return mg_now_; }
    // Whether a weighing of time `t` was stored in Mg: the unit of the last
    // switch at or before `t`, the unit before the first switch for earlier
    // times, today's unit after the last switch (and for an invalid time).
    bool stored_in_mg(const QDateTime& t) const;
    // A mass or a unit price stored at `t`, in today's unit.
    double mass_now(double mass, const QDateTime& t) const {
        return convert_mass(mass, stored_in_mg(t), mg_now_);
    }
    double price_now(double price, const QDateTime& t) const {
        return convert_unit_price(price, stored_in_mg(t), mg_now_);
    }
    // Whether anything stored at `t` is in another unit than today's.
    bool differs_at(const QDateTime& t) const { return stored_in_mg(t) != mg_now_; }
    bool empty() const { return switches_.empty(); }

private:
    struct Switch {
        QDateTime at;
        bool mg;
    };
    std::vector<Switch> switches_; // in time order
    bool mg_now_;
};

// Adds a switch to `mg` at `at` to the data folder's file (appended and
// synced under the data-folder lock). False when it could not be written.
[[nodiscard]] bool record_unit_switch(const DataFolder& data, const QDateTime& at, bool mg);

// The unit's name in the switches file and in messages.
inline QString unit_name(bool mg) {
    return mg ? QStringLiteral("Mg") : QStringLiteral("kg");
}

} // namespace tx
