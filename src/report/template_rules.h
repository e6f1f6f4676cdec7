#pragma once
// Report templates (szablon.txt) and the weighings a template selects for the
// summary and detailed spreadsheet reports, apart from any window.
//
// szablon.txt holds one record per line, fields separated by TAB, field 0 the
// line kind: "@szablon" name, description, header 1, header 2; then the
// template's "@materiał" lines (name, code, material name, trailing TAB) and
// "@kontrahent" lines (name, short name, client name, trailing TAB).

#include "core/unit_history.h"
#include <QDate>
#include <QDateTime>
#include <QSet>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace tx {

struct DataFolder;

namespace report {

inline const QString template_kind = QStringLiteral("@szablon");
inline const QString template_material_kind = QStringLiteral("@materiał");
inline const QString template_client_kind = QStringLiteral("@kontrahent");

inline constexpr int template_text_cap = 100; // name, description and header lines

// A (code, name) pair of a template's material or client line.
struct TemplateItem {
    QString code;
    QString name;
    bool operator==(const TemplateItem&) const = default;
};

struct ReportTemplate {
    QString name;
    QString description;
    QString header1;
    QString header2;
    std::vector<TemplateItem> materials; // code = material code
    std::vector<TemplateItem> clients;   // code = client short name
};

// The lines of a template: its "@szablon" line, its material lines, then its
// client lines.
QStringList template_lines(const ReportTemplate& t);
// The file without the lines of template `name` (exact comparison of field 1),
// followed by `added` — so a template saved again moves to the end.
QStringList replace_template(const QStringList& file_lines, const QString& name, const QStringList& added);

// Everything the file says of template `name`; nullopt without its "@szablon"
// line. Material and client lines are taken in file order.
std::optional<ReportTemplate> find_template(const QStringList& file_lines, const QString& name);

// One row of the template list.
struct TemplateRow {
    QString name;
    QString description;
};
// The "@szablon" lines as rows sorted by name.
std::vector<TemplateRow> template_rows(const QStringList& file_lines);

enum class TemplateWrite { Done, Missing, CopyFailed, ReplaceFailed };
// Replaces template `name` in the file by `added` (none deletes it), through an
// atomic rewrite: on any failure the old file stays as it was.
TemplateWrite write_template(const QString& path, const QString& name, const QStringList& added);
// The operator's text for a failed write.
QString template_write_error(TemplateWrite result);

// A case-insensitive set of texts, as the editor's choice of clients and materials.
class TextSet {
public:
    bool contains(const QString& s) const { return keys_.contains(s.toUpper()); }
    void insert(const QString& s) { keys_.insert(s.toUpper()); }
    void remove(const QString& s) { keys_.remove(s.toUpper()); }
    void clear() { keys_.clear(); }
    int size() const { return int(keys_.size()); }

private:
    QSet<QString> keys_;
};

// One catalogue list of the editor: every client or material (caption = short
// name or code, sub-item = name) in list order, the rows a search shows, and
// the chosen captions, which a search never changes.
class ChoiceList {
public:
    struct Entry {
        QString caption;
        QString name;
        QString upper_line; // the catalogue line upper-cased, for the search
    };

    void set_entries(std::vector<Entry> entries);
    const std::vector<Entry>& entries() const { return entries_; }

    // Shows the entries whose line contains `upper_text` when it has more than
    // two characters, otherwise every entry. True when the search narrows.
    bool search(const QString& upper_text);
    void show_all();
    int row_count() const { return int(shown_.size()); }
    const Entry& row(int i) const { return entries_[size_t(shown_[size_t(i)])]; }
    bool searching() const { return searching_; }

    bool ticked(int i) const { return chosen_.contains(row(i).caption); }
    void set_ticked(int i, bool on);
    // Chooses a caption when an entry carries it (an editor loading a template
    // skips clients and materials since removed from the catalogue).
    void choose_if_listed(const QString& caption);
    void clear_choice() { chosen_.clear(); }
    int chosen_count() const { return chosen_.size(); }
    // The chosen entries in list order, whatever the search shows.
    std::vector<TemplateItem> chosen_items() const;
    // The first entry (in list order, searched or not) that is chosen with an
    // empty caption, or -1.
    int chosen_entry_without_caption() const;

private:
    std::vector<Entry> entries_;
    std::vector<int> shown_;
    TextSet chosen_;
    bool searching_ = false;
};

// The editor's checks on OK, in their order; the first failure is reported.
enum class TemplateCheck {
    Ok,
    NameEmpty,
    NameSpecial,
    ClientWithoutCode,
    MaterialWithoutCode,
    NoClient,
    NoMaterial
};
QString template_check_text(TemplateCheck check);
// The checks of the name alone (the first two).
TemplateCheck check_template_name(const QString& name);
struct TemplateCheckResult {
    TemplateCheck check = TemplateCheck::Ok;
    int entry = -1; // the offending entry of the client or material list
};
TemplateCheckResult check_template(const QString& name, const ChoiceList& clients,
                                   const ChoiceList& materials);

// The report period: empty when acceptable, otherwise the error text (start
// after end, or more than 62 days apart).
inline constexpr int report_period_max_days = 62;
QString report_period_error(QDate from, QDate to, const QString& order_error_text);

// A weighing taken into a template report.
struct CollectedWeighing {
    QDateTime time_out;
    int kind = 0;
    double weight_net = 0;
    QString registry; // first 10 characters
    QString client;   // client short name, first 20
    QString material; // material code, first 10
    QString date() const { return time_out.date().toString(QStringLiteral("yyyy-MM-dd")); }
};

inline constexpr int collected_weighing_limit = 5000;
inline constexpr int column_key_limit = 200;
inline constexpr int day_sheet_limit = 62;

struct Collection {
    std::vector<CollectedWeighing> weighings; // ascending time_out, equal times in file order
    int skipped = 0;                          // weighings beyond the limit, left out
    QString unreadable_file;                  // set when a month file could not be read: nothing collected
};
// The finished weighings from `from` to `to` (whole days) of the template's
// clients and materials (whole text, any case), month files in calendar order;
// net masses in today's unit of `units`.
Collection collect_weighings(const DataFolder& data, const ReportTemplate& t, QDate from, QDate to,
                             const UnitHistory& units = UnitHistory());

struct ColumnKey {
    QString registry;
    QString client;
    QString material;
    bool operator==(const ColumnKey&) const = default;
    bool matches(const CollectedWeighing& w) const {
        return w.registry == registry && w.client == client && w.material == material;
    }
};
struct ColumnKeys {
    std::vector<ColumnKey> keys;
    int skipped = 0; // distinct triples beyond the limit, left out
};
// The distinct triples of the weighings dated from `from` to `to` (yyyy-mm-dd
// texts, inclusive), at most 200, ordered by client, then vehicle, then
// material: client position x 10000 + registry position x 100 + material
// position in the sorted lists of each (any case), stable.
ColumnKeys column_keys(const std::vector<CollectedWeighing>& weighings, const QString& from,
                       const QString& to);

// The proposed file name: "zbio_" or "szcz_" + template name + "_" + start +
// "__" + end + "." + extension.
QString template_report_file_name(bool detailed, const QString& template_name, QDate from, QDate to,
                                  const QString& extension);

} // namespace report
} // namespace tx
