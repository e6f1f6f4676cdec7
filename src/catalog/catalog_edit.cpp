#include "catalog/catalog_edit.h"

#include "catalog/client_store.h"
#include "core/data_file.h"
#include "core/data_lock.h"
#include "core/text_util.h"

#include <algorithm>
#include <optional>

namespace tx {

FieldMerge merge_fields(const QString& before, const QString& after, const QString& now) {
    const QStringList b = before.split(u'\t');
    const QStringList a = after.split(u'\t');
    const QStringList n = now.split(u'\t');
    const qsizetype count = std::max({a.size(), n.size()});
    QStringList out;
    out.reserve(count);
    FieldMerge merge;
    for (qsizetype i = 0; i < count; ++i) {
        const QString bi = b.value(i), ai = a.value(i), ni = n.value(i);
        if (ai == bi) {
            out << ni;
            continue;
        }
        out << ai;
        if (ni != bi && ni != ai)
            merge.clashes.push_back({int(i), ni, ai});
    }
    merge.line = out.join(u'\t');
    return merge;
}

QString keep_theirs(const FieldMerge& merge) {
    QStringList fields = merge.line.split(u'\t');
    for (const FieldClash& c : merge.clashes)
        fields[c.field] = c.theirs;
    return fields.join(u'\t');
}

namespace {

// `line` with the derived fields as `model` has them.
QString with_derived_of(const QString& line, const QString& model, const QList<int>& derived) {
    if (derived.isEmpty())
        return line;
    QStringList fields = line.split(u'\t');
    const QStringList from = model.split(u'\t');
    for (int d : derived)
        if (d < fields.size())
            fields[d] = from.value(d);
    return fields.join(u'\t');
}

bool same_clashes(const QList<FieldClash>& a, const QList<FieldClash>& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const FieldClash& x, const FieldClash& y) {
        return x.field == y.field && x.theirs == y.theirs && x.mine == y.mine;
    });
}

} // namespace

EditOutcome edit_catalog_line(const CatalogLineEdit& edit, const ClashChooser& choose) {
    const QString before = edit.normalize(edit.before);
    const QString after = with_derived_of(edit.normalize(edit.after), before, edit.derived);
    if (before == after)
        return EditOutcome::unchanged;
    // The operator's answer holds for the clashes it was given; should the
    // file change again while the question is open, it is asked anew.
    std::optional<ClashChoice> settled;
    QList<FieldClash> asked;
    for (;;) {
        {
            const DataLock lock = DataLock::for_file(edit.path);
            if (!lock)
                return EditOutcome::failed;
            std::optional<QStringList> lines = read_lines(edit.path);
            if (!lines)
                return EditOutcome::failed;
            const auto found = std::find_if(lines->begin(), lines->end(),
                                            [&](const QString& l) { return edit.is_line(l); });
            if (found == lines->end())
                return EditOutcome::gone;
            const FieldMerge merge =
                merge_fields(before, after, with_derived_of(edit.normalize(*found), before, edit.derived));
            if (merge.clashes.isEmpty() || (settled && same_clashes(merge.clashes, asked))) {
                const bool theirs = !merge.clashes.isEmpty() && *settled == ClashChoice::theirs;
                const QString line = edit.normalize(theirs ? keep_theirs(merge) : merge.line);
                // Every line of the record takes the change, as a line written twice is one record.
                QStringList out = *lines;
                bool changed = false;
                for (QString& l : out)
                    if (edit.is_line(l) && l != line) {
                        l = line;
                        changed = true;
                    }
                if (!changed)
                    return EditOutcome::unchanged;
                return write_lines_atomic(edit.path, out) ? EditOutcome::stored : EditOutcome::failed;
            }
            asked = merge.clashes;
        }
        // Asked with the lock released: a question may stay open for long.
        const ClashChoice choice = choose(asked);
        if (choice == ClashChoice::cancel)
            return EditOutcome::cancelled;
        settled = choice;
    }
}


std::optional<QString> append_with_free_code(const QString& path, const QString& line, int code_field,
                                             const QString& proposed) {
    const DataLock lock = DataLock::for_file(path);
    if (!lock)
        return std::nullopt;
    QStringList fields = line.split(u'\t');
    if (fields.value(code_field) == proposed && !proposed.isEmpty()) {
        const QStringList lines = read_lines_or_empty(path);
        const bool taken = std::any_of(lines.cbegin(), lines.cend(),
                                       [&](const QString& l) { return get_field(l, code_field) == proposed; });
        if (taken && code_field < fields.size())
            fields[code_field] = QString::number(next_numeric_code(path, code_field));
    }
    const QString stored = fields.join(u'\t');
    if (!append_line(path, stored))
        return std::nullopt;
    return fields.value(code_field);
}

} // namespace tx
