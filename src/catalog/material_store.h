#pragma once
// The material catalogue material.txt (one m_record per TAB-separated line)
// and the VAT rates of vat.txt.

#include <QList>
#include <QString>
#include <QStringList>

#include "catalog/catalog_edit.h"

#include <optional>

namespace tx {

struct AppContext;

struct m_record {
    static constexpr int code_cap = 15;
    static constexpr int name_cap = 255;

    QString code;
    QString name;
    double price_net = 0;
    QString vat;
    double price_gross = 0;
    double norm = 0;  // minimum stock mass: at or below it the material is marked
    double stock = 0; // current stock mass
    bool observed = false;
    qint32 cr_pin = 0; // card-reader material code

    bool operator==(const m_record&) const = default;
};

// File field numbers.
inline constexpr int material_field_name = 0;
inline constexpr int material_field_norm = 1;
inline constexpr int material_field_stock = 2;
inline constexpr int material_field_observed = 3;
inline constexpr int material_field_price_net = 4;
inline constexpr int material_field_vat = 5;
inline constexpr int material_field_price_gross = 6;
inline constexpr int material_field_code = 7;
inline constexpr int material_field_cr_pin = 8;

// Reads a line; nullopt when one of the numeric fields (norm, stock, prices,
// card-reader code) is empty or not a number. Texts are cut to capacity.
std::optional<m_record> parse_m_record(QStringView line);
// All nine fields formatted anew: masses with `mass_decimals` decimals, prices
// with 2, at most 8 significant digits, "." as the point.
QString format_m_record(const m_record& r, int mass_decimals);

// Marker of a material's stock: 0 when below zero, 1 when at or below the
// minimum, -1 otherwise.
int material_stock_icon(double stock, double norm);

// The catalogue as read once: readable records in file order and, for the
// search, each one's file line upper-cased with upper_pl. `unreadable` counts
// the lines that could not be read (they are left out).
struct material_catalog {
    QList<m_record> records;
    QStringList upper_lines;
    int unreadable = 0;
};
// nullopt when the file is missing or cannot be read.
std::optional<material_catalog> load_material_catalog(const QString& path);
QList<m_record> filter_materials(const material_catalog& catalog, const QString& upper_text);
// Name order: a to z without case, other characters by their code (as clients).
void sort_materials_by_name(QList<m_record>& materials);

long long next_material_code(const QString& path);

// Appends a material; its code, when it is the one the editor `proposed` and
// another station took it meanwhile, becomes the next free one. The code
// stored, or nullopt when nothing was written.
[[nodiscard]] std::optional<QString> add_material(const QString& path, const m_record& r, int mass_decimals,
                                                  const QString& proposed = {});
// Edits the material of this code and name from `before` (as the editor
// opened it) to `after`, field by field on the line as it is then
// (catalog/catalog_edit.h): the stock a weighing booked meanwhile stays unless
// the operator changed the stock too. The gross price follows the stored net
// price and rate.
EditOutcome edit_material(const QString& path, const QString& old_code, const QString& old_name,
                          const m_record& before, const m_record& after, int mass_decimals,
                          const ClashChooser& choose);
[[nodiscard]] bool delete_material(const QString& path, const QString& code, const QString& name);
// The first readable line with this code and name (the name as listed, cut
// to capacity, reaches a longer stored one).
std::optional<m_record> find_material(const QString& path, const QString& code, const QString& name);

// Adds `mass` to the stock of every line whose name equals `name` exactly and
// rewrites the file atomically; other lines, unreadable ones included, are
// copied unchanged. A missing file stays missing and a name not in the file
// leaves the file untouched. Returns 0 on success, otherwise the step number of
// the error text (3: the new copy could not be made, 4: it could not take the
// file's place; either way the file is unchanged).
int change_stock_in_file(const QString& path, const QString& name, double mass, int mass_decimals);
// The same on the context's material.txt, showing the numbered write error.
// Returns true on success.
bool change_stock(AppContext& ctx, const QString& name, double mass);

// The first line whose field 8 (the keypad number) equals `card_code`
// exactly; empty when none.
QString material_line_by_card_code(const QString& path, const QString& card_code);

// The VAT choices: field 0 of every non-empty line in file order.
struct vat_list {
    bool file_missing = false;
    QStringList rates; // never empty: "0" when the file gives none
};
vat_list load_vat_rates(const QString& path);
// Field 0 of the first line of vat.txt; "zw." when the file is missing or that line is empty.
QString default_vat_rate(const QString& path);
// The percentage of a rate text: the integer when the text starts with a digit
// and is an integer as a whole, otherwise 0 ("zw." is exempt).
long long vat_percent(const QString& rate);

// The gross price as text with 2 decimals: net × (1 + rate/100) computed on
// the decimal value of `net` and rounded half away from zero, so 1.50 at 23 %
// is 1.85 although the binary product lies just below 1.845.
QString gross_price_text(double net, long long rate_percent);

// The clipboard text of a list: header and one line per material, numbers
// with the system's decimal separator.
QString materials_clipboard_text(const QList<m_record>& materials, int mass_decimals);

} // namespace tx
