#include "weighing/axle_file.h"

#include "core/data_file.h"
#include "core/data_folder.h"
#include "core/text_util.h"
#include "weighing/weighing_math.h"

#include <algorithm>

namespace tx {

namespace {

constexpr int field_doc = 0, field_time = 1, field_step = 2, field_limit = 3, field_count = 4,
              field_first = 5;

std::optional<AxleSet> parse_axles(const QStringList& f) {
    bool ok_limit = false, ok_count = false;
    AxleSet set;
    set.limit = f.value(field_limit).toInt(&ok_limit);
    const int n = f.value(field_count).toInt(&ok_count);
    if (!ok_limit || !ok_count || n < 0 || f.size() < field_first + n)
        return std::nullopt;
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
    const QString base = month_file.endsWith(QStringLiteral(".txt")) ? month_file.chopped(4) : month_file;
    return base + QStringLiteral("_osie.txt");
}

QString format_axle_line(const QString& weight_doc, const QString& time_in_text, AxleStep step,
                         const AxleSet& set, int mass_decimals) {
    QStringList f{weight_doc, time_in_text, QString::number(int(step)), QString::number(set.limit),
                  QString::number(set.masses.size())};
    for (double m : set.masses)
        f << mass_text(m, mass_decimals);
    return f.join(u'\t');
}

std::optional<AxleSet> find_axles(const QString& path, const QString& weight_doc, const QString& time_in_text,
                                  AxleStep step) {
    std::optional<AxleSet> found;
    const QString step_text = QString::number(int(step));
    for (const QString& line : read_lines_or_empty(path)) {
        const QStringList f = line.split(u'\t');
        if (f.value(field_doc) != weight_doc || f.value(field_time) != time_in_text ||
            f.value(field_step) != step_text)
            continue;
        if (auto set = parse_axles(f))
            found = std::move(set);
    }
    return found;
}

bool rename_axles(const QString& path, const QString& weight_doc, const QString& time_in_text,
                  const QString& new_doc) {
    auto matches = [&](const QStringList& f) {
        return f.value(field_doc) == weight_doc && f.value(field_time) == time_in_text;
    };
    if (weight_doc == new_doc)
        return true;
    const QStringList lines = read_lines_or_empty(path);
    if (std::none_of(lines.begin(), lines.end(), [&](const QString& l) { return matches(l.split(u'\t')); }))
        return true;
    return rewrite_lines(path, [&](const QString& line) -> QStringList {
        QStringList f = line.split(u'\t');
        if (!matches(f))
            return {line};
        f[field_doc] = new_doc;
        return {f.join(u'\t')};
    });
}

void forget_axles(const QString& path, const QString& weight_doc, const QString& time_in_text) {
    (void)delete_lines_by_two_fields(path, weight_doc, field_doc, field_time, time_in_text);
}

AxleData read_axles(const QString& month_file, const w_record& rec) {
    AxleData data;
    const QString path = month_axle_file(month_file);
    const QString time_in = format_record_time(rec.time_in);
    if (const auto first = find_axles(path, rec.weight_doc, time_in, AxleStep::first))
        data.set_first(*first);
    if (const auto final_set = find_axles(path, rec.weight_doc, time_in, AxleStep::final))
        data.set_final(*final_set);
    return data;
}

} // namespace tx
