#pragma once
// The axle loads kept with a weighing. An axle weighing leaves nothing in the
// weighing's own line; its loads go to axle files beside the weighings, one
// line per weighing step:
//   plac_osie.txt         the first weighing's axles of a vehicle on site
//   <yyyyMM>_osie.txt     beside the month file: the axles of the weighings
//                         finished that month, the first weighing's copied
//                         from plac_osie.txt when the vehicle is finished
// A line is: document number, initial time (record date-time form), step (1
// first weighing, 2 final or single weighing), axle limit, axle count, one
// load per axle (mass form of the display unit), joined by TAB.

#include "weighing/w_record.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace tx {

struct DataFolder;

// The axle loads of one weighing step with the axle limit in force then.
struct AxleSet {
    int limit = 0;
    QList<double> masses;
};

// The axle loads measured at the first and at the final weighing, each with
// the axle limit in force then (what a printed document shows).
struct AxleData {
    int limit_first = 0;
    QList<double> first;
    int limit_final = 0;
    QList<double> final_masses;

    void set_first(const AxleSet& s) { limit_first = s.limit, first = s.masses; }
    void set_final(const AxleSet& s) { limit_final = s.limit, final_masses = s.masses; }
};

enum class AxleStep { first = 1, final = 2 };

// plac_osie.txt of the data folder.
QString site_axle_file(const DataFolder& data);
// The axle file beside a month file: "dane/202403.txt" gives "dane/202403_osie.txt".
QString month_axle_file(const QString& month_file);

QString format_axle_line(const QString& weight_doc, const QString& time_in_text, AxleStep step,
                         const AxleSet& set, int mass_decimals);

// The axles of `step` kept for the weighing `weight_doc` first weighed at
// `time_in_text`; the last matching line counts. nullopt when the file holds
// none (or only damaged lines).
std::optional<AxleSet> find_axles(const QString& path, const QString& weight_doc, const QString& time_in_text,
                                  AxleStep step);

// Gives the axle lines of `weight_doc` first weighed at `time_in_text` the
// document number `new_doc` (the weighing's number was edited). True when
// there were none or all were renamed; false leaves the file as it was.
[[nodiscard]] bool rename_axles(const QString& path, const QString& weight_doc, const QString& time_in_text,
                                const QString& new_doc);

// Drops the axle lines of the weighing `weight_doc` first weighed at
// `time_in_text` (the weighing was deleted, or is about to be written anew).
// False when the file could not be rewritten; the lines left then name no
// stored weighing, and the next store of that weighing drops them first.
bool forget_axles(const QString& path, const QString& weight_doc, const QString& time_in_text);

// What the printed document of the finished weighing `rec` (a line of
// `month_file`) shows of its axles; empty when it was not weighed by axles.
AxleData read_axles(const QString& month_file, const w_record& rec);

} // namespace tx
