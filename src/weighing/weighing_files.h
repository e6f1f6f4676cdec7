#pragma once
// The files that hold weighings: names of month and part files, lookups of a
// weighing and its part lines, and removal of an on-site weighing.

#include "weighing/w_record.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace tx {

struct AppContext;
struct DataFolder;

// The part file beside a record file: "_p" before the last four characters
// (".txt"), so "dane/202403.txt" gives "dane/202403_p.txt".
QString part_file_name(const QString& file);
// The month file of finished weighings whose `time_out` falls in the month of `d`.
QString month_file_name(const DataFolder& data, QDate d);
// The month file named by a list row's "Ważenie końc." text: its characters
// 1 to 4 and 6 to 7, then ".txt".
QString month_file_of_time_text(const DataFolder& data, const QString& time_out_text);

enum class FindResult {
    found,     // `rec` holds the first matching line
    no_file,   // `rec` is reset: weight_doc "-1", nothing else set
    no_match,  // `rec` left as the caller passed it
    malformed, // the first matching line does not parse; `rec` left as passed
};

// The first line of `file` whose weight_doc (field 2) and registry (field 1)
// equal the arguments exactly.
FindResult find_w_record(const QString& file, const QString& weight_doc, const QString& registry,
                         w_record& rec);

// The part lines of one weighing, from the part file of `file`, in file
// order. Returns -1 when the part file does not exist (or cannot be read),
// otherwise the number of parts read. Every matching line is kept, however
// many there are. A matching line that does not parse ends the reading there.
// `summary` (when given) is reset and receives time_in and weight_in of the
// first part and the sums of total_price_net, total_vat, total_price_gross and
// weight_dirty over the parts; parts without a value (-1) add nothing, so a
// sum no part contributed to is 0.
int read_parts(const QString& file, const QString& weight_doc, const QString& registry,
               QList<w_record>* parts, w_record* summary);

// The first on-site line of plac.txt, as the file is now, whose registration
// with its blanks removed is `registry`; empty when the vehicle is not on site.
QString site_line_of_registry(const DataFolder& data, const QString& registry);

// The finished line of the visit `weight_doc` that came on site at
// `time_in_text`, searched in the month files of `to`'s month and of the
// month before it when `from` lies before `to`'s month; empty when none holds
// it. A station stopped between storing a finished line and taking its
// vehicle off site leaves such a visit listed on site.
QString finished_visit_line(const DataFolder& data, const QString& weight_doc, const QString& time_in_text,
                            QDate from, QDate to);

// The number of part lines of one weighing in the part file of `file` (-1
// when the part file is missing); greater than 0 means a multi-part weighing.
// Counted by key, so a damaged part line still marks the weighing multi-part.
int count_parts(const QString& weight_doc, const QString& registry, const QString& file);

// Which rewrite failed when removing an on-site weighing.
enum class SiteRemoval { ok, plac_failed, parts_failed };

// Removes an on-site weighing: its line in plac.txt (fields 2 and 8 equal to
// `weight_doc` and `time_in_text`) and its part lines in plac_p.txt (fields 2
// and 1 equal to `weight_doc` and `registry`), so a later weighing with the
// same number and registration cannot inherit them. Used when a final
// weighing completes and when the operator deletes the weighing. plac.txt goes
// first: when it cannot be rewritten nothing has changed.
SiteRemoval remove_site_weighing(const DataFolder& data, const QString& weight_doc,
                                 const QString& time_in_text, const QString& registry);

// Deletes the finished weighing `sel` (its month line and its part lines) and
// gives back the stock it booked (its parts' materials for a multi-part
// weighing, else `listed`, the record as its list row shows it), all under one
// hold of the data-folder lock: a weighing that another station deleted
// meanwhile is `gone` and gives nothing back twice. The lines go first, so a
// weighing that stays listed keeps its stock. `errors` receives the texts to
// show (after the lock is released).
enum class FinishedRemoval { ok, gone, failed };
FinishedRemoval remove_finished_weighing(AppContext& ctx, const SelWRecord& sel,
                                         const std::optional<w_record>& listed, QStringList& errors);

} // namespace tx
