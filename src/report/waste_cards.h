#pragma once
// Waste record cards (one per material and year, the monthly quantities
// received and issued) and waste transfer cards (one per client, material and
// month, the quantities per vehicle), filled into copies of the form files of
// the data folder; and the per-year numbering file of the transfer cards.

#include "core/unit_history.h"
#include "weighing/w_record.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <array>
#include <functional>
#include <optional>
#include <vector>

namespace tx {

struct DataFolder;

class Dialogs;
namespace ui {
class Spreadsheet;
}

namespace report {

// ---- What a card holds ----------------------------------------------------

// A cell a card fills: its reference ("H24") and a number (double) or a text.
struct CardCell {
    QString ref;
    QVariant value;
};
struct CardContent {
    // Rows inserted, in this order, before the cells are written.
    std::vector<int> inserted_rows;
    std::vector<CardCell> cells;

    // The value written to `ref`, or an invalid value.
    QVariant at(const QString& ref) const;
};
// Inserts the rows and writes the cells on the active sheet; false (with the
// sheet's error()) when a row cannot be inserted.
[[nodiscard]] bool write_card(ui::Spreadsheet& sheet, const CardContent& card);

// A quantity as a card shows it: tonnes, so kilograms are divided by 1000.
double card_quantity(double mass, bool masses_in_tonnes);

// ---- Names that become parts of paths ------------------------------------

// Every one of ! / \ ? > < , ' : and the double quote replaced by "@".
QString replace_path_chars(const QString& text);
// A name safe as one path component: replace_path_chars, then control
// characters, * and | replaced too, leading and trailing blanks and dots
// stripped and a reserved device name (CON, NUL, COM1...) given a leading
// "_"; `fallback` when nothing is left.
QString safe_path_part(const QString& text, const QString& fallback);
// True when `path` resolves to a place inside `folder` (not the folder itself).
bool lies_inside(const QString& folder, const QString& path);

// The form of the file type: the data folder's .xls form, or its .xlsx twin.
QString form_file(const QString& xls_form, bool legacy_xls);
// "KEO_2024_10@2.xlsx"
QString record_card_file_name(int year, const QString& material_code, const QString& extension);
// "KPO_2024-3_K001_10@2.xlsx", "KPOz_..." for the aggregated card.
QString transfer_card_file_name(bool aggregated, int year, int month, const QString& client_code,
                                const QString& material_code, const QString& extension);

// ---- Weighings ------------------------------------------------------------

// The finished weighings of one month file, a weighing with part rows
// replaced by its parts, in file order; at most `limit`. Empty for a missing
// file; nullopt when the file cannot be read. Masses in today's unit of `units`.
std::optional<std::vector<w_record>> load_month_weighings(const DataFolder& data, int year, int month,
                                                          int limit = 10000,
                                                          const UnitHistory& units = UnitHistory());

// Received (kind 2) and issued (kind 1) quantities, sums of |weight_net|.
struct Flow {
    double received = 0;
    double issued = 0;
    void add(const w_record& r);
};

// ---- Record cards ---------------------------------------------------------

using MonthFlows = std::array<Flow, 12>;
// The year's flows by material name (exactly as written on the weighings),
// month by month. nullopt (with the file in `unreadable`) when a month file
// cannot be read.
std::optional<QHash<QString, MonthFlows>> year_flows(const DataFolder& data, int year, QString* unreadable,
                                                     const UnitHistory& units = UnitHistory());

struct RecordCardInput {
    int year = 0;
    QString material_code;
    QString material_name;
    QStringList holder; // the three holder lines
    QString operator_name;
    bool masses_in_tonnes = true;
};
// U3 the year, P3 code/year, I6 code, I7 name, G9 the holder; month m in row
// 21 + m: H received and J "wg. załącznika", P issued and R "wg. załącznika",
// T the operator on a month with either.
CardContent record_card(const RecordCardInput& in, const MonthFlows& flows);

// ---- Transfer cards -------------------------------------------------------

struct ClientRow {
    QString code, shortname, name;
};
// One row per client code of the month's issues and receipts (the first
// weighing gives the row), sorted by name without regard to case. A search
// text of more than two characters (upper-cased) keeps the weighings whose
// code, short name or name contains it.
std::vector<ClientRow> month_clients(const std::vector<w_record>& month, const QString& upper_search);
// The distinct material codes of a client's issues and receipts, in order of first appearance.
QStringList client_materials(const std::vector<w_record>& month, const QString& client_code);

struct TransferCardInput {
    int year = 0;
    int month = 0;
    ClientRow client;
    QString material_code;
    bool aggregated = false;
    QStringList holder; // name line, address line, identifier
    int number = 0;
    bool masses_in_tonnes = true;
};
// The card of one client and material: the vehicle lines from row 18 (rows
// inserted for the second vehicle on) or the aggregated row 18, the sender on
// the left and the receiver on the right by the direction of the larger
// quantity, the carrier, the waste and the number.
CardContent transfer_card(const std::vector<w_record>& month, const TransferCardInput& in);

// ---- Card numbers -----------------------------------------------------------

QString numbering_file(const DataFolder& data, int year);
// 1 + the largest number of the client in the file; 1 without any.
int next_card_number(const QString& numbering_path, const QString& client_code);
std::optional<int> stored_card_number(const QString& numbering_path, int month, const QString& client_code,
                                      const QString& material_code);
enum class NumberingMode {
    replace,  // drops the lines of the same month, client and third field
    renumber, // drops the client's lines of this month and the later ones
};
inline const QString number_change_marker = QStringLiteral("zmiana_num");
// Adds the line month, client, third field, number (atomic rewrite). 0 when
// written, 30 when the new copy could not be written, 31 when it could not
// replace the file (write_error_text gives the message).
int write_card_number(const QString& numbering_path, int month, const QString& client_code,
                      const QString& third, int number, NumberingMode mode);

// ---- Generation -------------------------------------------------------------

// What one run of card generation did: the files written, the messages of
// cards that failed, and whether a failure stopped the run.
struct CardRun {
    QStringList written;
    QStringList errors;
    bool stopped = false;
};

// What the operator is told after a run: every error, then either the cards
// written before a stop or `done_text`.
void report_card_run(Dialogs& dialogs, const CardRun& run, const QString& done_text);

struct RecordCardJob {
    QString form; // the form file of the type
    QString folder;
    QString extension; // "xls" or "xlsx"
    int year = 0;
    // Every list row in list order: code, name, ticked.
    struct Material {
        QString code, name;
        bool ticked = false;
    };
    std::vector<Material> materials;
    QStringList holder;
    QString operator_name;
    bool masses_in_tonnes = true;
    // The unit each weighing was stored in; quantities are read in today's.
    UnitHistory units;
};
// `book` is the engine each card is opened, filled and saved with;
// `progress` hears the percentage before each row.
CardRun generate_record_cards(const DataFolder& data, const RecordCardJob& job, ui::Spreadsheet& book,
                              const std::function<void(int)>& progress);

struct TransferCardJob {
    QString form;
    QString folder;
    QString extension;
    int year = 0;
    int month = 0;
    bool aggregated = false;
    struct Client {
        ClientRow row;
        bool ticked = false;
    };
    std::vector<Client> clients;
    QStringList holder;
    bool masses_in_tonnes = true;
    QString numbering_path;
};
CardRun generate_transfer_cards(const std::vector<w_record>& month, const TransferCardJob& job,
                                ui::Spreadsheet& book, const std::function<void(int)>& progress);

} // namespace report
} // namespace tx
