#pragma once
// The client catalogue klient.txt: one client_record per TAB-separated line,
// fields in file order name, address, short_name, nip, code, regon, tel.

#include <QList>
#include <QString>
#include <QStringList>

#include "catalog/catalog_edit.h"

#include <optional>

namespace tx {

struct client_record {
    // Field capacities: longer text is cut when a line is read or written.
    static constexpr int name_cap = 255;
    static constexpr int address_cap = 255;
    static constexpr int short_name_cap = 15;
    static constexpr int nip_cap = 13;
    static constexpr int code_cap = 15;
    static constexpr int regon_cap = 15;
    static constexpr int tel_cap = 15;

    QString name;       // field 0
    QString address;    // field 1
    QString short_name; // field 2
    QString nip;        // field 3
    QString code;       // field 4
    QString regon;      // field 5
    QString tel;        // field 6

    // Cuts every field to its capacity.
    void cut_to_capacity();
    bool operator==(const client_record&) const = default;
};

// Field numbers of the pair that identifies a line (exact comparison).
inline constexpr int client_field_name = 0;
inline constexpr int client_field_code = 4;

// A field's text as a catalogue line may hold it: tabs and line breaks (a
// pasted text) become blanks, so they cannot split the line.
QString clean_field_text(QString text);

// Reads a line: fields in file order, a missing field stays empty, further
// fields are ignored, each cut to its capacity.
client_record parse_client_record(QStringView line);
// Joins the seven fields (cut to capacity) with tabs.
QString format_client_record(const client_record& r);

// The catalogue as read once: the records and, for the search, each line as
// it stands in the file upper-cased with upper_pl (every field is searched,
// including text beyond a field's capacity). Empty lines are skipped.
struct client_catalog {
    QList<client_record> records;
    QStringList upper_lines;
};
// nullopt when the file is missing or cannot be read.
std::optional<client_catalog> load_client_catalog(const QString& path);
// All clients of the file; nullopt when the file is missing.
std::optional<QList<client_record>> load_clients(const QString& path);

// 1 + the largest all-digit code of the file; 1 when there is none.
long long next_client_code(const QString& path);
// The same over any field of a TAB-separated file (materials keep theirs in field 7).
long long next_numeric_code(const QString& path, int field);

// Name order of the list: a to z compared without case, every other
// character by its code.
bool client_name_less(const QString& a, const QString& b);
void sort_clients_by_name(QList<client_record>& clients);

// The clients whose upper-cased line contains `upper_text` (already
// upper-cased with upper_pl), in file order. An empty text keeps every client.
QList<client_record> filter_clients(const client_catalog& catalog, const QString& upper_text);

// True when `line` is the line a listed row was read from: its code field
// equals `code` and its name (field 0), cut to `name_cap` as the catalogue
// reads it, equals `name`. A name stored longer than the capacity is shown cut,
// and the row must still reach its line.
bool catalog_line_matches(QStringView line, int code_field, const QString& code, const QString& name,
                          int name_cap);

// Changes of klient.txt; a failure leaves the file unchanged. remove drops
// every line that catalog_line_matches the code and name.
// add appends a client; its code, when it is the one the editor `proposed`
// and another station took it meanwhile, becomes the next free one (the code
// stored, or nullopt when nothing was written). edit changes the client of
// this code and name from `before` (as the editor opened it) to `after`, field
// by field on the line as it is then (catalog/catalog_edit.h).
[[nodiscard]] std::optional<QString> add_client(const QString& path, const client_record& r,
                                                const QString& proposed = {});
EditOutcome edit_client(const QString& path, const QString& old_code, const QString& old_name,
                        const client_record& before, const client_record& after, const ClashChooser& choose);
[[nodiscard]] bool delete_client(const QString& path, const QString& code, const QString& name);
// The first line matching this code and name; nullopt when there is none.
std::optional<client_record> find_client(const QString& path, const QString& code, const QString& name);

// The clipboard text of a list: header line and one line per client, CR LF.
QString clients_clipboard_text(const QList<client_record>& clients);

} // namespace tx
