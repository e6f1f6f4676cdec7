/*
 * Reads, writes and searches the TAB-separated client file. Lines are parsed into client_record
 * with every field cut to its capacity, and formatted back with tabs and line breaks turned into
 * blanks. Add, edit and delete go through shared helpers (append_with_free_code,
 * edit_catalog_line, rewrite_lines), and a line is identified by its code field and its name field
 * cut to the name capacity. The loaded catalogue keeps an upper-cased copy of each raw line beside
 * each record, so filter_clients can search whole lines by index.
 */
#include "catalog/client_store.h"

#include "core/data_file.h"
#include "core/text_lines.h"
#include "core/text_util.h"

#include <QFileInfo>

#include <algorithm>

namespace tx {

void client_record::cut_to_capacity() {
    name.truncate(name_cap);
    address.truncate(address_cap);
    short_name.truncate(short_name_cap);
    nip.truncate(nip_cap);
    code.truncate(code_cap);
    regon.truncate(regon_cap);
    tel.truncate(tel_cap);
}

client_record parse_client_record(QStringView line) {
    client_record r;
    // The pointers are in file order, so the n-th tab-separated piece goes to field n. For
    // example, "A\tB" fills name "A" and address "B" and leaves the other five fields empty.
    QString* fields[] = {&r.name, &r.address, &r.short_name, &r.nip, &r.code, &r.regon, &r.tel};
    int n = 0;
    qsizetype start = 0;
    // Parsing stops after seven fields, so an eighth piece and anything after it are dropped; a
    // line without tabs becomes just the name.
    while (n < 7) {
        qsizetype tab = line.indexOf(u'\t', start);
        *fields[n++] = (tab < 0 ? line.mid(start) : line.mid(start, tab - start)).toString();
        if (tab < 0)
            break;
        start = tab + 1;
    }
    r.cut_to_capacity();
    return r;
}

QString clean_field_text(QString text) {
    // A tab or line break pasted into a field would split the line into other
    // fields or records; the file keeps it as a blank.
    for (QChar& c : text)
        if (c == u'\t' || c == u'\r' || c == u'\n')
            c = u' ';
    return text;
}

QString format_client_record(const client_record& in) {
    client_record r = in;
    // Every field is cleaned and cut on a copy, so the caller's record is untouched and the output
    // always has exactly six tabs and no line break.
    for (QString* f : {&r.name, &r.address, &r.short_name, &r.nip, &r.code, &r.regon, &r.tel})
        *f = clean_field_text(*f);
    r.cut_to_capacity();
    const QChar tab = u'\t';
    return r.name + tab + r.address + tab + r.short_name + tab + r.nip + tab + r.code + tab + r.regon + tab +
           r.tel;
}

std::optional<client_catalog> load_client_catalog(const QString& path) {
    const auto lines = read_text_lines(path);
    if (!lines)
        return std::nullopt;
    client_catalog c;
    c.records.reserve(lines->size());
    c.upper_lines.reserve(lines->size());
    for (qsizetype i = 0; i < lines->size(); ++i) {
        // An empty line (a trailing blank line, say) holds no client.
        if (lines->line(i).isEmpty())
            continue;
        const QString l = lines->decoded_line(i);
        c.records.push_back(parse_client_record(l));
        // upper_lines stays index-aligned with records, which filter_clients relies on when it
        // picks records[i] for a hit in upper_lines[i].
        c.upper_lines.push_back(upper_pl(l));
    }
    return c;
}

std::optional<QList<client_record>> load_clients(const QString& path) {
    auto c = load_client_catalog(path);
    if (!c)
        return std::nullopt;
    // Only the records are needed; moving them out avoids copying the list.
    return std::move(c->records);
}

namespace {

// A digit-only text as a number; nullopt for anything else (or too long).
std::optional<long long> digits_value(const QString& s) {
    if (s.isEmpty())
        return std::nullopt;
    // Only ASCII 0–9 pass, so a sign, a blank or a digit of another script makes the code
    // non-numeric.
    for (QChar c : s)
        if (c < u'0' || c > u'9')
            return std::nullopt;
    return to_integer(s);
}

char16_t fold_ascii(char16_t c) {
    // Only ASCII a–z are folded (32 below lies A–Z); Polish letters and every other character
    // compare by their code unit.
    return (c >= u'a' && c <= u'z') ? char16_t(c - 32) : c;
}

} // namespace

long long next_numeric_code(const QString& path, int field) {
    long long best = 0;
    bool any = false;
    // Codes that are not all digits are skipped. For example, codes 7, 12 and A3 give 12 + 1 = 13,
    // and a file with no all-digit code gives 1.
    for (const QString& l : read_lines_or_empty(path)) {
        if (auto v = digits_value(get_field(l, field))) {
            if (!any || *v > best)
                best = *v;
            any = true;
        }
    }
    return any ? best + 1 : 1;
}

long long next_client_code(const QString& path) {
    return next_numeric_code(path, client_field_code);
}

bool client_name_less(const QString& a, const QString& b) {
    // The common prefix is compared code unit by code unit. When it is equal, the shorter name
    // sorts first, so "abc" comes before "ABCD", while "Ab" and "aB" are equal and neither is
    // less.
    const qsizetype n = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        char16_t x = fold_ascii(a[i].unicode());
        char16_t y = fold_ascii(b[i].unicode());
        if (x != y)
            return x < y;
    }
    return a.size() < b.size();
}

void sort_clients_by_name(QList<client_record>& clients) {
    // stable_sort keeps file order among names that compare equal, such as names that differ only
    // in ASCII case.
    std::stable_sort(clients.begin(), clients.end(), [](const client_record& a, const client_record& b) {
        return client_name_less(a.name, b.name);
    });
}

QList<client_record> filter_clients(const client_catalog& catalog, const QString& upper_text) {
    // An empty text returns every record in file order without looking at upper_lines.
    if (upper_text.isEmpty())
        return catalog.records;
    QList<client_record> out;
    for (qsizetype i = 0; i < catalog.records.size(); ++i)
        if (catalog.upper_lines[i].contains(upper_text))
            out.push_back(catalog.records[i]);
    return out;
}

std::optional<QString> add_client(const QString& path, const client_record& r, const QString& proposed) {
    return append_with_free_code(path, format_client_record(r), client_field_code, proposed);
}

bool catalog_line_matches(QStringView line, int code_field, const QString& code, const QString& name,
                          int name_cap) {
    // The name from the file is cut before the comparison because listed rows hold names already
    // cut by parse_client_record. For example, a 300-character stored name still matches its
    // 255-character listed form.
    return field_view(line, code_field) == code && field_view(line, 0).left(name_cap) == name;
}

EditOutcome edit_client(const QString& path, const QString& old_code, const QString& old_name,
                        const client_record& before, const client_record& after, const ClashChooser& choose) {
    CatalogLineEdit edit;
    edit.path = path;
    // The lambda captures by reference, which holds because edit_catalog_line uses it only during
    // this call.
    edit.is_line = [&](QStringView l) {
        return catalog_line_matches(l, client_field_code, old_code, old_name, client_record::name_cap);
    };
    // before, after and each file line (through normalize) all take the same parse-and-format
    // form, so they meet on equal terms when the shared edit compares them field by field.
    edit.before = format_client_record(before);
    edit.after = format_client_record(after);
    edit.normalize = [](const QString& line) { return format_client_record(parse_client_record(line)); };
    return edit_catalog_line(edit, choose);
}

bool delete_client(const QString& path, const QString& code, const QString& name) {
    // A missing file has no client to delete, so this counts as success and the file is not
    // created.
    if (!QFileInfo::exists(path))
        return true;
    return rewrite_lines(path, [&](const QString& l) {
        // An empty list drops the line, so every matching line is removed, not just the first.
        return catalog_line_matches(l, client_field_code, code, name, client_record::name_cap)
                   ? QStringList{}
                   : QStringList{l};
    });
}

std::optional<client_record> find_client(const QString& path, const QString& code, const QString& name) {
    for (const QString& l : read_lines_or_empty(path))
        if (catalog_line_matches(l, client_field_code, code, name, client_record::name_cap))
            return parse_client_record(l);
    return std::nullopt;
}

QString clients_clipboard_text(const QList<client_record>& clients) {
    // The columns follow the list order (code, short name, name, address, phone, NIP, Regon), not
    // the file order, and each line ends in CR LF.
    QString out =
        QStringLiteral(u"Kod\tSkrót\tNazwa kontrahenta\tAdres kontrahenta\tTel./fax\tNIP\tRegon\r\n");
    // 80 characters per client only presizes the string; it grows past that as needed.
    out.reserve(out.size() + clients.size() * 80);
    const QChar tab = u'\t';
    for (const client_record& r : clients)
        out += r.code + tab + r.short_name + tab + r.name + tab + r.address + tab + r.tel + tab + r.nip +
               tab + r.regon + QStringLiteral("\r\n");
    return out;
}

} // namespace tx
