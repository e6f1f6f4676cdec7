/*
 * Axle masses of weighings are kept in tab-separated side files, one per month file
 * (name_osie.txt) plus plac_osie.txt in the data folder. A line holds the weighing document, the
 * entry time, the step, a limit, a count and that many masses, and format_axle_line writes one.
 * axles_of scans a file for one weighing and keeps the last readable set of each step, for
 * find_axles and read_axles. rename_axles and forget_axles rewrite the lines keyed by document and
 * entry time.
 */
#include "weighing/axle_file.h"

#include "core/data_file.h"
#include "core/data_folder.h"
#include "core/text_util.h"
#include "weighing/weighing_math.h"

#include <QFileInfo>

#include <array>

namespace tx {

namespace {

constexpr int field_doc = 0, field_time = 1, field_step = 2, field_limit = 3, field_count = 4,
              field_first = 5;

std::optional<AxleSet> parse_axles(const QStringList& f) {
    bool ok_limit = false, ok_count = false;
    AxleSet set;
    // A limit that is not a whole number makes the line unreadable.
    set.limit = f.value(field_limit).toInt(&ok_limit);
    const int n = f.value(field_count).toInt(&ok_count);
    // The count is compared with the fields there are, never added to: a
    // count near the largest int would overflow.
    if (!ok_limit || !ok_count || n < 0 || n > f.size() - field_first)
        return std::nullopt;
    // A count of 3 uses fields 5 to 7, and any fields after them are ignored. One mass that is not
    // a number rejects the whole set.
    for (int i = 0; i < n; ++i) {
        const auto mass = to_number(f[field_first + i]);
        if (!mass)
            return std::nullopt;
        set.masses << *mass;
    }
    return set;
}

} // namespace

QString site_axle_file(const DataFolder& data) {
    return data.file(QStringLiteral("plac_osie.txt"));
}

QString month_axle_file(const QString& month_file) {
    // "wazenia.txt" gives "wazenia_osie.txt". A name without ".txt" gets "_osie.txt" after all of
    // it.
    const QString base = month_file.endsWith(QStringLiteral(".txt")) ? month_file.chopped(4) : month_file;
    return base + QStringLiteral("_osie.txt");
}

QString format_axle_line(const QString& weight_doc, const QString& time_in_text, AxleStep step,
                         const AxleSet& set, int mass_decimals) {
    // The count is written from the list itself, so it always matches the masses that follow.
    QStringList f{weight_doc, time_in_text, QString::number(int(step)), QString::number(set.limit),
                  QString::number(set.masses.size())};
    for (double m : set.masses)
        f << mass_text(m, mass_decimals);
    return f.join(u'\t');
}

namespace {

// The last readable set of each step of one weighing, in one pass over the file.
std::array<std::optional<AxleSet>, 2> axles_of(const QString& path, const QString& weight_doc,
                                               const QString& time_in_text) {
    std::array<std::optional<AxleSet>, 2> found;
    // A missing file reads as no lines, giving no sets.
    for (const QString& line : read_lines_or_empty(path)) {
        const QStringList f = line.split(u'\t');
        if (f.value(field_doc) != weight_doc || f.value(field_time) != time_in_text)
            continue;
        const QString step = f.value(field_step);
        // Only step fields "1" and "2" count. Lines with any other step are skipped.
        const int k = step == u"1" ? 0 : step == u"2" ? 1 : -1;
        if (k < 0)
            continue;
        // A later readable line overrides an earlier one, but an unreadable line leaves an earlier
        // good set in place.
        if (auto set = parse_axles(f))
            found[size_t(k)] = std::move(set);
    }
    return found;
}

} // namespace

std::optional<AxleSet> find_axles(const QString& path, const QString& weight_doc, const QString& time_in_text,
                                  AxleStep step) {
    return axles_of(path, weight_doc, time_in_text)[step == AxleStep::first ? 0 : 1];
}

bool rename_axles(const QString& path, const QString& weight_doc, const QString& time_in_text,
                  const QString& new_doc) {
    // The same number, or no axle file, leaves nothing to rename and counts as success.
    if (weight_doc == new_doc || !QFileInfo::exists(path))
        return true;
    // An axle file that cannot be read fails the renaming: the weighing must
    // not take a new number its axles do not follow.
    return rewrite_changed_lines(path, [&](const QString& line) -> QStringList {
        QStringList f = line.split(u'\t');
        if (f.value(field_doc) != weight_doc || f.value(field_time) != time_in_text)
            return {line};
        // Only the document field changes, so the entry time still matches for later lookups.
        f[field_doc] = new_doc;
        return {f.join(u'\t')};
    });
}

bool forget_axles(const QString& path, const QString& weight_doc, const QString& time_in_text) {
    // Most weighings have no axles: the file is rewritten only when it holds theirs.
    if (!QFileInfo::exists(path))
        return true;
    // Lines of this weighing, both steps, are dropped. All others are kept as they are.
    return rewrite_changed_lines(path, [&](const QString& line) {
        const QStringList f = line.split(u'\t');
        const bool match = f.value(field_doc) == weight_doc && f.value(field_time) == time_in_text;
        return match ? QStringList{} : QStringList{line};
    });
}

AxleData read_axles(const QString& month_file, const w_record& rec) {
    AxleData data;
    const QString path = month_axle_file(month_file);
    // The entry time is formatted the way the lines store it, so the text comparison in axles_of
    // matches.
    const auto [first, final_set] = axles_of(path, rec.weight_doc, format_record_time(rec.time_in));
    if (first)
        data.set_first(*first);
    if (final_set)
        data.set_final(*final_set);
    return data;
}

} // namespace tx
