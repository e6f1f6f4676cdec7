/*
 * Finds and removes weighing lines in the data folder's text files: the month files of finished
 * weighings, their "_p" part files, and the on-site file with its own part file. Lookups read a
 * whole file and match lines by tab-separated fields: weight_doc at index 1, the registration at
 * index 0 and the time-in text at index 7. Removals take the data-folder lock first and rewrite
 * the main line before the part lines, then drop the axle entries. Removing a finished weighing
 * also reverses, record by record, the stock that weighing booked.
 */
#include "weighing/weighing_files.h"

#include "catalog/material_store.h"
#include "core/app_context.h"
#include "core/data_file.h"
#include "core/data_folder.h"
#include "core/data_lock.h"
#include "core/text_util.h"
#include "weighing/axle_file.h"
#include "weighing/record_units.h"
#include "weighing/weighing_math.h"

#include <QFile>

namespace tx {

// A name shorter than four characters has no extension to keep, so "_p" is simply appended: "a.b"
// gives "a.b_p".
QString part_file_name(const QString& file) {
    if (file.size() < 4)
        return file + QStringLiteral("_p");
    return file.left(file.size() - 4) + QStringLiteral("_p") + file.right(4);
}

QString month_file_name(const DataFolder& data, QDate d) {
    return data.file(d.toString(QStringLiteral("yyyyMM")) + QStringLiteral(".txt"));
}

// The text must begin "yyyy-MM": characters 0 to 3 give the year and 5 to 6 the month, so the file
// is named yyyyMM.txt like month_file_name's.
QString month_file_of_time_text(const DataFolder& data, const QString& time_out_text) {
    return data.file(time_out_text.mid(0, 4) + time_out_text.mid(5, 2) + QStringLiteral(".txt"));
}

namespace {
bool key_matches(const QString& line, const QString& weight_doc, const QString& registry) {
    return get_field(line, 1) == weight_doc && get_field(line, 0) == registry;
}
} // namespace

FindResult find_w_record(const QString& file, const QString& weight_doc, const QString& registry,
                         w_record& rec) {
    const auto lines = read_lines(file);
    if (!lines) {
        rec = w_record{};
        rec.weight_doc = QStringLiteral("-1");
        return FindResult::no_file;
    }
    for (const QString& line : *lines) {
        if (!key_matches(line, weight_doc, registry))
            continue;
        auto parsed = parse_w_record(line);
        // Only the first line with the key is looked at: if that line is damaged, the search
        // stops, even when a later line with the same key would parse.
        if (!parsed)
            return FindResult::malformed;
        rec = std::move(*parsed);
        return FindResult::found;
    }
    return FindResult::no_match;
}

namespace {
// The line of `file` holding the visit, found by the bytes of its number
// first: a month file is searched at the speed of memory, not line by line.
QString visit_line_in(const QString& file, const QString& weight_doc, const QString& time_in_text) {
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = f.readAll();
    // Tabs on both sides make the number match a whole field, so "12" never hits inside "112". The
    // key is encoded like the file, so the search runs on the raw bytes.
    const QByteArray key = '\t' + encode_1250(weight_doc) + '\t';
    // Restarting at at + 1 visits every occurrence, because the number may also stand in a column
    // other than weight_doc's.
    for (qsizetype at = bytes.indexOf(key); at >= 0; at = bytes.indexOf(key, at + 1)) {
        // lastIndexOf gives -1 for a hit on the first line, so start becomes 0.
        const qsizetype start = bytes.lastIndexOf('\n', at) + 1;
        qsizetype end = bytes.indexOf('\n', at);
        if (end < 0)
            end = bytes.size();
        QString line = decode_1250(bytes.mid(start, end - start));
        // A file with CRLF endings would otherwise leave '\r' stuck to the last field.
        if (line.endsWith(u'\r'))
            line.chop(1);
        // weight_doc alone can repeat across visits; the time-in text in field 7 singles out this
        // one.
        if (get_field(line, 1) == weight_doc && get_field(line, 7) == time_in_text)
            return line;
    }
    return {};
}
} // namespace

QString site_line_of_registry(const DataFolder& data, const QString& registry) {
    for (const QString& line : read_lines_or_empty(data.plac))
        if (!line.isEmpty() && remove_spaces(get_field(line, 0)) == registry)
            return line;
    return {};
}

QString finished_visit_line(const DataFolder& data, const QString& weight_doc, const QString& time_in_text,
                            QDate from, QDate to) {
    // Taking the first day of `to`'s month lets `from >= month` ask whether the range reaches an
    // earlier month; at most one earlier month is searched.
    QDate month(to.year(), to.month(), 1);
    const QString here = visit_line_in(month_file_name(data, month), weight_doc, time_in_text);
    if (!here.isEmpty() || !from.isValid() || from >= month)
        return here;
    return visit_line_in(month_file_name(data, month.addMonths(-1)), weight_doc, time_in_text);
}

int read_parts(const QString& file, const QString& weight_doc, const QString& registry,
               QList<w_record>* parts, w_record* summary) {
    if (parts)
        parts->clear();
    if (summary)
        *summary = w_record{};
    const auto lines = read_lines(part_file_name(file));
    if (!lines)
        return -1;
    // A part without a value must not subtract the "-1" marker from the sum.
    auto add = [](double& sum, double v) {
        if (v != -1)
            sum += v;
    };
    int count = 0;
    for (const QString& line : *lines) {
        if (!key_matches(line, weight_doc, registry))
            continue;
        auto part = parse_w_record(line);
        // Parts before the damaged line stay counted, so the count alone does not show that
        // reading stopped early.
        if (!part)
            break;
        if (summary) {
            // time_in and weight_in come from the first part only; the later parts just add to the
            // sums.
            if (count == 0) {
                summary->time_in = part->time_in;
                summary->weight_in = part->weight_in;
            }
            add(summary->total_price_net, part->total_price_net);
            add(summary->total_vat, part->total_vat);
            add(summary->total_price_gross, part->total_price_gross);
            add(summary->weight_dirty, part->weight_dirty);
        }
        if (parts)
            parts->append(std::move(*part));
        ++count;
    }
    return count;
}

int count_parts(const QString& weight_doc, const QString& registry, const QString& file) {
    const auto lines = read_lines(part_file_name(file));
    if (!lines)
        return -1;
    int count = 0;
    for (const QString& line : *lines)
        if (key_matches(line, weight_doc, registry))
            ++count;
    return count;
}

SiteRemoval remove_site_weighing(const DataFolder& data, const QString& weight_doc,
                                 const QString& time_in_text, const QString& registry) {
    // The lock is held until the function returns, so both rewrites and the axle cleanup happen
    // under one hold.
    const DataLock lock(data.folder);
    if (!lock)
        return SiteRemoval::plac_failed;
    if (!delete_lines_by_two_fields(data.plac, weight_doc, 1, 7, time_in_text))
        return SiteRemoval::plac_failed;
    // Part lines carry no time-in, so they are matched by weight_doc and registration, as
    // read_parts matches them.
    if (!delete_lines_by_two_fields(data.plac_p, weight_doc, 1, 0, registry))
        return SiteRemoval::parts_failed;
    forget_axles(site_axle_file(data), weight_doc, time_in_text);
    return SiteRemoval::ok;
}

FinishedRemoval remove_finished_weighing(AppContext& ctx, const SelWRecord& sel,
                                         const std::optional<w_record>& listed, QStringList& errors) {
    const DataLock lock(ctx.data.folder);
    if (!lock) {
        errors << write_error_text();
        return FinishedRemoval::failed;
    }
    const QString month = month_file_of_time_text(ctx.data, sel.time_out);
    if (find_line_by_two_fields(month, sel.weight_doc, 1, 7, sel.time_in).isEmpty())
        return FinishedRemoval::gone;
    // The summary's "<ważenie wielokrotne>" is no material: its parts booked.
    QList<w_record> booked;
    // Both -1 (no part file) and 0 (no parts) fall back to the listed record; with none listed, no
    // stock is given back.
    if (read_parts(month, sel.weight_doc, sel.registry, &booked, nullptr) <= 0)
        booked = listed ? QList<w_record>{*listed} : QList<w_record>{};
    // Stock is touched only after the month line is gone, so a failed rewrite returns with stock
    // unchanged.
    if (!delete_lines_by_two_fields(month, sel.weight_doc, 1, 7, sel.time_in)) {
        errors << write_error_text();
        return FinishedRemoval::failed;
    }
    // A failed part-file rewrite is reported, but the removal and the stock return still go on.
    if (!delete_lines_by_two_fields(part_file_name(month), sel.weight_doc, 1, 0, sel.registry))
        errors << write_error_text();
    forget_axles(month_axle_file(month), sel.weight_doc, sel.time_in);
    // The unit history is read once, and every booked record's stock change is computed against
    // it.
    const UnitHistory units = UnitHistory::read(ctx.data, ctx.settings.Masa_w_Mg);
    for (const w_record& r : booked) {
        const double delta = stock_delta_now(r, units);
        // Records with no material name or no stock effect have nothing to give back.
        if (remove_spaces(r.material_name).isEmpty() || delta == 0)
            continue;
        // The negated delta reverses the booking; each failing material adds its own error text,
        // and the result stays ok.
        const int step = change_stock_in_file(ctx.data.material, r.material_name, -delta,
                                              ctx.settings.Ilosc_miejsc_dziesietnych);
        if (step != 0)
            errors << write_error_text(step);
    }
    return FinishedRemoval::ok;
}

} // namespace tx
