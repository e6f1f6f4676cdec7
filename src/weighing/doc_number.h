#pragma once
// The running counter behind weighing document numbers, kept in nast_dok.txt
// (line 1: the next number, line 2: the date of the last save, 2024-03-05).

#include <QDate>
#include <QDateTime>
#include <QString>
#include <optional>

namespace tx {

struct AppContext;

// When the counter starts again at 1 (Nowa_numeracja_dokumentu_wagowego).
enum DocRestart : int { restart_never = 0, restart_daily = 1, restart_monthly = 2, restart_yearly = 3 };

// The counter after reading `path` on `today`: the file's number (the
// `counter` passed in when the file is missing or its first line is not an
// integer), set back to 1 when the saved date differs from today in the way
// `restart_mode` names (day: the whole date; month: the month digits only;
// year: the year). A second line that is not 10 characters long disables the
// restart. The file is never written here.
int read_next_doc_number(const QString& path, int counter, int restart_mode, QDate today);
// Loads ctx.next_doc_number from nast_dok.txt with the configured restart
// (keeping a counter of this station that could not be saved when it is ahead).
void load_next_doc_number(AppContext& ctx);

// The document number for `counter` and the weighing time `t`: the first
// "%n%", then the first "%y%", "%m%" and "%d%" of `pattern` (any letter case)
// become the counter, the four-digit year, the two-digit month and day.
QString format_doc_number(const QString& pattern, int counter, const QDateTime& t);
QString format_doc_number(const AppContext& ctx, const QDateTime& t);

// Rewrites nast_dok.txt with `counter` and `today` (atomic; false on failure,
// the old file then unchanged).
[[nodiscard]] bool write_next_doc_number(const QString& path, int counter, QDate today);
[[nodiscard]] bool save_next_doc_number(const AppContext& ctx);

// A number for a new document (initial, single or card-reader weighing),
// taken under the data-folder lock so that no two documents of the stations
// sharing the folder get one number: the counter as nast_dok.txt holds it now
// (or this station's own, when that could not be saved and is ahead), after
// which the counter moves on by one and is saved. When the save fails the
// advanced counter stays in memory and goes into the file with the next
// document. nullopt when the lock was not got (nothing changed).
struct TakenDocNumber {
    int number = 0;
    bool saved = false; // the advanced counter is in nast_dok.txt
};
std::optional<TakenDocNumber> take_doc_number(AppContext& ctx);
// Gives back a number taken for a document that was then not stored, when no
// other number was taken since.
void return_doc_number(AppContext& ctx, int number);

} // namespace tx
