#pragma once
// An edit of one catalogue line made on the line as it is in the file when it
// is stored, field by field: what the operator changed in the editor goes in,
// what another station changed meanwhile in the other fields stays. Where both
// changed one field, the operator chooses. Stations sharing a folder then
// never undo each other's work (a price set at one desk, a stock booked by a
// weighing at the other) by storing the whole record as the editor opened it.

#include <QList>
#include <QString>
#include <QStringView>
#include <functional>
#include <optional>

namespace tx {

// One field both the operator and another station changed, differently.
struct FieldClash {
    int field = 0; // the field's number in the line
    QString theirs;
    QString mine;
};

enum class ClashChoice { mine, theirs, cancel };
using ClashChooser = std::function<ClashChoice(const QList<FieldClash>& clashes)>;

// The line to store: `after`'s fields where the operator changed them from
// `before`, `now`'s elsewhere; the fields both changed differently in `clashes`
// (they take `mine`'s value in `line`).
struct FieldMerge {
    QString line;
    QList<FieldClash> clashes;
};
FieldMerge merge_fields(const QString& before, const QString& after, const QString& now);
// `merge.line` with each clash settled for the other station's value.
QString keep_theirs(const FieldMerge& merge);

enum class EditOutcome {
    stored,
    unchanged, // nothing the operator changed: the file was left as it is
    gone,      // the line is no longer in the file (deleted or renamed elsewhere)
    cancelled, // the operator chose to leave a clash unsettled
    failed,    // the file could not be read or written
};

struct CatalogLineEdit {
    QString path;
    std::function<bool(QStringView line)> is_line; // finds the edited line
    QString before;                                  // the record as the editor opened it
    QString after;                                   // and as the operator left it
    // A line as this catalogue writes it (read and formatted anew, derived
    // fields worked out again); a line it cannot read stays as it is.
    std::function<QString(const QString& line)> normalize;
    // Fields `normalize` works out from others (a gross price): never merged
    // or asked about themselves, they follow the fields they come from.
    QList<int> derived;
};

// Stores the edit under the data-folder lock, on the line as it is then.
// Clashes are put to `choose` with the lock released, and the merge is made
// again afterwards on the file as it is then.
EditOutcome edit_catalog_line(const CatalogLineEdit& edit, const ClashChooser& choose);

// Appends a new catalogue line whose code (field `code_field`) is `proposed`,
// the code the editor offered when it opened. When another station has given
// that code to a line meanwhile, the next free one is taken instead, under
// the same hold of the lock: two stations adding at once never share a code.
// A code the operator typed is kept as typed. The code stored, or nullopt when
// nothing was written.
std::optional<QString> append_with_free_code(const QString& path, const QString& line, int code_field,
                                             const QString& proposed);

} // namespace tx
