/*
 * Reads, rebuilds and rewrites the TAB-separated template file, backs the editor's client and
 * material lists and their checks, and gathers and orders the weighings a template report uses.
 * Every line of a template has the template name in field 1, so find_template, replace_template
 * and write_template all pick lines by that field. ChoiceList keeps three pieces of state: all
 * entries, the entry indices a search shows, and the chosen captions held case-insensitively, so
 * row numbers refer to shown rows while choices survive any search. collect_weighings produces the
 * sorted weighings that column_keys turns into the report columns.
 */
#include "report/template_rules.h"

#include "core/data_file.h"
#include "core/data_folder.h"
#include "core/text_util.h"
#include "report/report_rules.h"
#include "weighing/record_units.h"
#include "weighing/w_record.h"
#include "weighing/weighing_files.h"

#include <QFileInfo>
#include <algorithm>
#include <map>

namespace tx::report {

namespace {

// Field order is kind, template name, code, name, which is why find_template reads the item back
// from fields 2 and 3.
QString item_line(const QString& kind, const QString& name, const TemplateItem& item) {
    // The trailing TAB is part of the format other readers of the file expect.
    return kind + u'\t' + name + u'\t' + item.code + u'\t' + item.name + u'\t';
}

} // namespace

// Unlike the item lines, the "@szablon" line gets no trailing TAB. Materials are written before
// clients, but find_template does not depend on that order because it dispatches on field 0.
QStringList template_lines(const ReportTemplate& t) {
    QStringList lines{template_kind + u'\t' + t.name + u'\t' + t.description + u'\t' + t.header1 + u'\t' +
                      t.header2};
    for (const TemplateItem& m : t.materials)
        lines << item_line(template_material_kind, t.name, m);
    for (const TemplateItem& c : t.clients)
        lines << item_line(template_client_kind, t.name, c);
    return lines;
}

// Only field 1 is compared, so every line of the template goes whatever its kind, and an empty
// `added` deletes the template. Example: lines of A, B, A saved again as A give the B line
// followed by the new A lines.
QStringList replace_template(const QStringList& file_lines, const QString& name, const QStringList& added) {
    QStringList out;
    out.reserve(file_lines.size() + added.size());
    for (const QString& l : file_lines)
        if (get_field(l, 1) != name)
            out << l;
    out << added;
    return out;
}

// Only the first "@szablon" line fills the header fields. Item lines are collected wherever they
// stand, even before that line or after a second "@szablon" line of the same name. Lines of any
// other kind are ignored.
std::optional<ReportTemplate> find_template(const QStringList& file_lines, const QString& name) {
    ReportTemplate t;
    bool found = false;
    for (const QString& l : file_lines) {
        if (get_field(l, 1) != name)
            continue;
        const QString kind = get_field(l, 0);
        if (kind == template_kind && !found) {
            found = true;
            t.name = name;
            t.description = get_field(l, 2);
            t.header1 = get_field(l, 3);
            t.header2 = get_field(l, 4);
        } else if (kind == template_material_kind) {
            t.materials.push_back({get_field(l, 2), get_field(l, 3)});
        } else if (kind == template_client_kind) {
            t.clients.push_back({get_field(l, 2), get_field(l, 3)});
        }
    }
    // Item lines alone, without a "@szablon" line, still give nullopt.
    if (!found)
        return std::nullopt;
    return t;
}

std::vector<TemplateRow> template_rows(const QStringList& file_lines) {
    std::vector<TemplateRow> rows;
    for (const QString& l : file_lines)
        if (get_field(l, 0) == template_kind)
            rows.push_back({get_field(l, 1), get_field(l, 2)});
    // QString's operator< compares case-sensitively. The stable sort keeps file order among rows
    // of equal name.
    std::stable_sort(rows.begin(), rows.end(),
                     [](const TemplateRow& a, const TemplateRow& b) { return a.name < b.name; });
    return rows;
}

// An unreadable file is reported as CopyFailed, like a failed copy step of the atomic write, and
// only a failed replace step gives ReplaceFailed.
TemplateWrite write_template(const QString& path, const QString& name, const QStringList& added) {
    if (!QFileInfo::exists(path))
        return TemplateWrite::Missing;
    const auto lines = read_lines(path);
    if (!lines)
        return TemplateWrite::CopyFailed;
    // A Replace result leaves the switch and reaches the ReplaceFailed return below it.
    switch (write_lines_atomic_step(path, replace_template(*lines, name, added))) {
    case AtomicWriteStep::Done:
        return TemplateWrite::Done;
    case AtomicWriteStep::Copy:
        return TemplateWrite::CopyFailed;
    case AtomicWriteStep::Replace:
        break;
    }
    return TemplateWrite::ReplaceFailed;
}

// Done maps to an empty text. CopyFailed and ReplaceFailed share the generic write error text, and
// only the replace stage passes 3.
QString template_write_error(TemplateWrite result) {
    switch (result) {
    case TemplateWrite::Done:
        return {};
    case TemplateWrite::Missing:
        return QStringLiteral("Plik z szablonami nie istnieje !?!?!? Błąd systemu lub uszkodzony dysk?!?!?");
    case TemplateWrite::CopyFailed:
        return write_error_text();
    case TemplateWrite::ReplaceFailed:
        break;
    }
    return write_error_text(3);
}

// The view is reset to all entries, but chosen_ is not cleared, so choices made earlier stay
// chosen if their captions are among the new entries.
void ChoiceList::set_entries(std::vector<Entry> entries) {
    entries_ = std::move(entries);
    show_all();
}

// The comparison is case-sensitive, so the caller must pass text that is already upper-cased.
// Example: "KO" shows every entry and returns false, while "KOP" keeps only the matching lines. A
// longer text sets searching_ even when nothing matches.
bool ChoiceList::search(const QString& upper_text) {
    if (upper_text.size() <= 2) {
        show_all();
        return false;
    }
    shown_.clear();
    for (int i = 0; i < int(entries_.size()); ++i)
        if (entries_[size_t(i)].upper_line.contains(upper_text))
            shown_.push_back(i);
    searching_ = true;
    return true;
}

// shown_ becomes 0..n-1, so row(i) is entries_[i] again.
void ChoiceList::show_all() {
    shown_.resize(entries_.size());
    for (int i = 0; i < int(entries_.size()); ++i)
        shown_[size_t(i)] = i;
    searching_ = false;
}

// `i` is a shown row, not an entry index. TextSet upper-cases the caption, so ticking one entry
// also ticks every entry whose caption differs only in case.
void ChoiceList::set_ticked(int i, bool on) {
    if (on)
        chosen_.insert(row(i).caption);
    else
        chosen_.remove(row(i).caption);
}

// The caption is matched case-insensitively against the catalogue and inserted at the first match.
// Captions with no entry are dropped.
void ChoiceList::choose_if_listed(const QString& caption) {
    for (const Entry& e : entries_)
        if (e.caption.compare(caption, Qt::CaseInsensitive) == 0) {
            chosen_.insert(caption);
            return;
        }
}

// The loop walks entries_, not shown_, so the items come in catalogue order and include entries a
// search hides. Entries sharing a caption in any case all appear.
std::vector<TemplateItem> ChoiceList::chosen_items() const {
    std::vector<TemplateItem> items;
    for (const Entry& e : entries_)
        if (chosen_.contains(e.caption))
            items.push_back({e.caption, e.name});
    return items;
}

// Ticking any caption-less entry puts the empty text into chosen_, so the set cannot tell which
// one was ticked. The first caption-less entry in list order is returned, whichever was ticked.
int ChoiceList::chosen_entry_without_caption() const {
    for (int i = 0; i < int(entries_.size()); ++i)
        if (entries_[size_t(i)].caption.isEmpty() && chosen_.contains(QString()))
            return i;
    return -1;
}

QString template_check_text(TemplateCheck check) {
    switch (check) {
    case TemplateCheck::Ok:
        return {};
    case TemplateCheck::NameEmpty:
        return QStringLiteral("Błąd! Nazwa szablonu nie może być pusta.");
    case TemplateCheck::NameSpecial:
        return QStringLiteral("Błąd! Nazwa szablonu nie może zawiera znaków specjalnych.");
    case TemplateCheck::ClientWithoutCode:
        return QStringLiteral("Błąd! Nie można zaznaczyć kontrahenta nie posiadającego skrótu.\r"
                              "Odznacz kontrahenta i wprowadź mu kod w bazie kontrahentów.");
    case TemplateCheck::MaterialWithoutCode:
        return QStringLiteral("Błąd! Nie można zaznaczyć materiału nie posiadającego kodu.\r"
                              "Odznacz materiał i wprowadź mu kod w bazie materiałów.");
    case TemplateCheck::NoClient:
        return QStringLiteral("Błąd! Szablon nie zawiera żadnego kontrahenta.");
    case TemplateCheck::NoMaterial:
        break;
    }
    return QStringLiteral("Błąd! Szablon nie zawiera żadnego materiału.");
}

// Emptiness is judged after remove_spaces, so a name of spaces only counts as empty. The
// special-character test then runs on the name as given, and inner spaces pass.
TemplateCheck check_template_name(const QString& name) {
    if (remove_spaces(name).isEmpty())
        return TemplateCheck::NameEmpty;
    // The name is a field of szablon.txt and part of the report's file name.
    static const QString special = QStringLiteral("\\?%><*&!'\"");
    for (const QChar c : name)
        if (special.contains(c))
            return TemplateCheck::NameSpecial;
    return TemplateCheck::Ok;
}

// The order fixes which error is shown: name, caption-less client, caption-less material, then no
// client and no material. NoClient arises only when no chosen caption matches a catalogue entry.
TemplateCheckResult check_template(const QString& name, const ChoiceList& clients,
                                   const ChoiceList& materials) {
    if (const TemplateCheck c = check_template_name(name); c != TemplateCheck::Ok)
        return {c};
    if (const int e = clients.chosen_entry_without_caption(); e >= 0)
        return {TemplateCheck::ClientWithoutCode, e};
    if (const int e = materials.chosen_entry_without_caption(); e >= 0)
        return {TemplateCheck::MaterialWithoutCode, e};
    if (clients.chosen_items().empty())
        return {TemplateCheck::NoClient};
    if (materials.chosen_items().empty())
        return {TemplateCheck::NoMaterial};
    return {};
}

// An invalid date gives the same text as a reversed range. The limit applies to daysTo, so a span
// with daysTo 62 passes and one with 63 fails, which allows up to 63 calendar days counted
// inclusively.
QString report_period_error(QDate from, QDate to, const QString& order_error_text) {
    if (!from.isValid() || !to.isValid() || !dates_in_order(from, to))
        return order_error_text;
    if (from.daysTo(to) > report_period_max_days)
        return QStringLiteral("Raport może być wygenerowany za okres maksymalnie za 62 dni.");
    return {};
}

// Codes go into TextSets, so clients and materials match on their whole text in any case. A
// missing month file is passed over, but an unreadable one discards everything gathered so far and
// names the file. Lines that are empty or fail to parse are skipped, and so are records whose
// time_out date lies outside the range.
Collection collect_weighings(const DataFolder& data, const ReportTemplate& t, QDate from, QDate to,
                             const UnitHistory& units) {
    Collection c;
    TextSet clients, materials;
    for (const TemplateItem& i : t.clients)
        clients.insert(i.code);
    for (const TemplateItem& i : t.materials)
        materials.insert(i.code);
    for (const QDate month : report_months(from, to)) {
        const QString file = month_file_name(data, month);
        if (!QFileInfo::exists(file))
            continue;
        const auto lines = read_lines(file);
        if (!lines) {
            c.weighings.clear();
            c.unreadable_file = file;
            return c;
        }
        for (const QString& line : *lines) {
            const auto r = line.isEmpty() ? std::nullopt : parse_w_record(line);
            if (!r || r->time_out.date() < from || r->time_out.date() > to ||
                !clients.contains(r->client_shortname) || !materials.contains(r->material_code))
                continue;
            // The limit counts only weighings that pass the filters. The first 5000 are kept in
            // month and file order, not the earliest by time, because sorting happens afterwards.
            if (int(c.weighings.size()) >= collected_weighing_limit) {
                ++c.skipped;
                continue;
            }
            // The registry is cut to 10 characters, the client to 20 and the material to 10. Keys
            // and matching later use the cut texts, so two codes with the same leading characters
            // fall into one column.
            c.weighings.push_back({r->time_out, r->kind, units.mass_now(r->weight_net, stored_time(*r)),
                                   r->registry.left(10),
                                   r->client_shortname.left(20), r->material_code.left(10)});
        }
    }
    std::stable_sort(
        c.weighings.begin(), c.weighings.end(),
        [](const CollectedWeighing& a, const CollectedWeighing& b) { return a.time_out < b.time_out; });
    return c;
}

namespace {

// Positions in the sorted list of the distinct texts, any case: "kop" and
// "KOP" share one.
QHash<QString, int> positions(std::vector<QString> texts) {
    // Upper-casing before the sort and the dedupe makes the positions case-free and dense.
    // Example: "b", "A", "a" give A→0 and B→1.
    for (QString& t : texts)
        t = t.toUpper();
    std::sort(texts.begin(), texts.end());
    QHash<QString, int> pos;
    for (const QString& t : texts)
        if (!pos.contains(t))
            pos.insert(t, int(pos.size()));
    return pos;
}

} // namespace

// Triples are told apart by exact, case-sensitive text, while the ordering uses the case-free
// positions. The yyyy-MM-dd texts compare correctly as strings. Past 200 distinct triples the
// later ones are only counted, so the first-seen triples are kept.
ColumnKeys column_keys(const std::vector<CollectedWeighing>& weighings, const QString& from,
                       const QString& to) {
    ColumnKeys r;
    QSet<QString> seen;
    for (const CollectedWeighing& w : weighings) {
        const QString d = w.date();
        if (d < from || d > to)
            continue;
        const QString id = w.registry + u'\t' + w.client + u'\t' + w.material;
        if (seen.contains(id))
            continue;
        seen.insert(id);
        if (int(r.keys.size()) >= column_key_limit) {
            ++r.skipped;
            continue;
        }
        r.keys.push_back({w.registry, w.client, w.material});
    }
    // Fewer than two keys need no ordering.
    if (r.keys.size() < 2)
        return r;
    std::vector<QString> clients, registries, materials;
    for (const ColumnKey& k : r.keys) {
        clients.push_back(k.client);
        registries.push_back(k.registry);
        materials.push_back(k.material);
    }
    const auto cp = positions(clients), rp = positions(registries), mp = positions(materials);
    // Example: client position 2, registry 5 and material 3 give 20503. Triples that differ only
    // in case get equal numbers and keep their first-seen order through the stable sort.
    auto number = [&](const ColumnKey& k) {
        return cp.value(k.client.toUpper()) * 10000LL + rp.value(k.registry.toUpper()) * 100LL +
               mp.value(k.material.toUpper());
    };
    std::stable_sort(r.keys.begin(), r.keys.end(),
                     [&](const ColumnKey& a, const ColumnKey& b) { return number(a) < number(b); });
    return r;
}

QString template_report_file_name(bool detailed, const QString& template_name, QDate from, QDate to,
                                  const QString& extension) {
    // Example: a detailed report of template "ABC" with extension "xls" gives "szcz_ABC_" + start
    // + "__" + end + ".xls", with both dates in yyyy-MM-dd form.
    const QString f = QStringLiteral("yyyy-MM-dd");
    return (detailed ? QStringLiteral("szcz_") : QStringLiteral("zbio_")) + template_name + u'_' +
           from.toString(f) + QStringLiteral("__") + to.toString(f) + u'.' + extension;
}

} // namespace tx::report
