#pragma once
// One weighing as stored in plac.txt, plac_p.txt and the month files: the
// record, its one-line text form and the selection of a finished weighing.

#include <QDateTime>
#include <QString>
#include <optional>

namespace tx {

struct AppSettings;

// The longest mass-correction note a record keeps.
inline constexpr int w_record_update_info_cap = 40;

// Date-times are wall-clock values exactly as written in the files; they are
// kept in UTC so that no local daylight-saving gap can shift a stored time.
// A null `time_out` is the "0" of a vehicle still on site.
struct w_record {
    QString weight_doc; // 15
    QDateTime time_in;
    QDateTime time_out;
    int kind = 0;
    double weight_in = 0;
    double weight_out = 0;
    double weight_net = 0;
    QString registry;          // 11
    QString registry2;         // 11
    QString driver;            // 40
    QString client_code;       // 15
    QString client_shortname;  // 20
    QString client_name;       // 255
    QString client_address;    // 255
    QString client_nip;        // 13
    QString client_regon;      // 20
    QString material_code;     // 15
    QString material_name;     // 255
    QString transport_name;    // 255
    QString transport_address; // 255
    QString transport_nip;     // 13
    QString transport_regon;   // 20
    QString info;              // 60
    QString operator_name;     // 40; the record field "operator" (a C++ keyword)
    double price_net = 0;      // -1 = no price
    QString vat;               // any length
    double price_gross = 0;    // -1 = none
    double total_price_net = 0;
    double total_vat = 0;
    double total_price_gross = 0;
    QString city;            // 40
    QString box_name;        // 25
    double weight_dirty = 0; // -1 = none
    QString update_info;     // w_record_update_info_cap

    bool operator==(const w_record&) const = default;
};

// Kinds of weighing (field `kind`).
enum WeighingKind : int {
    kind_on_site = 0,
    kind_issue = 1,
    kind_receipt = 2,
    kind_single = 3,
    kind_single_issue = 4,
    kind_single_receipt = 5,
};

// The finished weighing chosen in a list for editing or printing: the five
// texts exactly as the list row shows them.
struct SelWRecord {
    QString weight_doc;
    QString time_in;
    QString time_out;
    QString weight_out;
    QString registry;
};

// Number of fields of a record line.
inline constexpr int w_record_field_count = 34;

// Cuts every bounded text field to its capacity, as putting a value into the
// record does.
void cut_to_capacity(w_record& r);

// A record time read from its text form ("2024-03-05, 07:04:09", by character
// position); nullopt when it is not a valid date and time.
std::optional<QDateTime> parse_record_time(QStringView text);
// The text form of a record time; empty for a null time.
QString format_record_time(const QDateTime& t);

// The record of one line; nullopt when the line is malformed (a mass that is
// empty or not a number, a time, money or kind field that does not convert).
std::optional<w_record> parse_w_record(QStringView line);

// The line of a record (without line end): masses with `mass_decimals`
// decimals, money with 2, both with at most 8 significant digits and "."; -1
// money and deduction as empty fields. Line breaking characters are removed
// from the text fields so the record always stays one line of 34 fields.
QString format_w_record(const w_record& r, int mass_decimals);
QString format_w_record(const w_record& r, const AppSettings& settings);

// Appends the record's line to `file` (created when missing), flushed; false
// on any failure, which the caller reports.
[[nodiscard]] bool append_w_record(const w_record& r, const QString& file, int mass_decimals);

} // namespace tx
