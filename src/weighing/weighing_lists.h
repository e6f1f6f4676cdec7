#pragma once
// The main window's two weighing lists: LVsite (vehicles on site, from
// plac.txt) and LVlast (recent finished weighings, from the month files).
// The row collecting below the widgets is pure and is what tests and the
// benchmark call; the widget functions only show its result.

#include "weighing/w_record.h"

#include <QDate>
#include <QFont>
#include <QIcon>
#include <QStringList>
#include <optional>
#include <vector>

class QLabel;
class QTreeWidget;
class QTreeWidgetItem;

namespace tx {

struct AppContext;
struct DataFolder;

// Columns of LVsite.
enum SiteColumn : int {
    site_col_doc = 0,
    site_col_registry,
    site_col_time_in,
    site_col_weight_in,
    site_col_client,
    site_col_material,
    site_col_price_net,
    site_col_vat,
    site_col_price_gross,
    site_col_driver,
    site_col_info,
    site_column_count
};

// Columns of LVlast.
enum LastColumn : int {
    last_col_doc = 0,
    last_col_registry,
    last_col_time_in,
    last_col_time_out,
    last_col_weight_in,
    last_col_weight_out,
    last_col_weight_net,
    last_col_client,
    last_col_material,
    last_col_price_gross,
    last_col_total_gross,
    last_col_driver,
    last_col_info,
    last_col_update_info,
    last_column_count
};

// One list row: the file line it came from, its record and the texts of
// its columns (caption first).
struct WeighingRow {
    QString line;
    w_record rec;
    QStringList texts;
};

QStringList site_row_texts(const w_record& r, int mass_decimals);
QStringList last_row_texts(const w_record& r, int mass_decimals);

struct SiteRows {
    std::vector<WeighingRow> rows;
    bool opened = true; // false: plac.txt exists but could not be read
};

// The rows of plac.txt in file order. A line that does not parse ends the
// reading; the rows before it stay. Empty lines are no records and are passed over.
SiteRows collect_site_rows(const QString& plac_path, int mass_decimals);

struct LastRows {
    std::vector<WeighingRow> rows;
    bool open_failed = false; // a month file existed but could not be read: the load stopped there
    int months_visited = 0;
};

// The newest finished weighings, at most `limit`: the current month of
// `today` first, then back month by month (January continues with December)
// while fewer than `limit` rows are collected, 25 months at most. Of each month
// file only its last (limit - rows so far) non-empty lines are considered and
// only they are read, from the file's end; older months are not touched once
// the list is full. `only_today` takes only lines whose initial weighing (field 8) was on
// `today`. A line that does not parse ends that month file; the load goes
// on with the month before.
LastRows collect_last_rows(const DataFolder& data, QDate today, int limit, bool only_today,
                           int mass_decimals);

// Orders rows by Sortowanie_tabeli_wazen_poczatkowych (0/1: "Ważenie pocz."
// ascending/descending) or Sortowanie_tabeli_wazen_zakonczonych (0/1 the same,
// 2/3: "Ważenie końc." ascending/descending), comparing the column texts
// case-insensitively; equal texts keep their order.
void sort_site_rows(std::vector<WeighingRow>& rows, int setting);
void sort_last_rows(std::vector<WeighingRow>& rows, int setting);

// The picture of a weighing kind (1 to 5); a null icon for the other kinds.
// Shared by every list that shows weighings.
QIcon weighing_kind_icon(int kind);

// Column titles and base widths (the main window scales them with the font).
// Width of a list column of `base` pixels at font size `font_size`:
// base + (font_size - 8) * base * 0.09, halves to the even integer.
int scaled_column_width(int base, int font_size);

// The "Nr rej." column of `scaled` pixels, widened where the list's font
// needs more for a whole registration (11 characters in the files).
int registry_column_width(int scaled, const QFont& font);

inline constexpr int site_column_bases[] = {100, 80, 135, 55, 120, 120, 60, 40, 60, 120};
inline constexpr int last_column_bases[] = {130, 80, 135, 135, 55, 55, 55, 120, 120, 60, 80, 120, 120};

void setup_site_list_columns(QTreeWidget* list);
void setup_last_list_columns(QTreeWidget* list);

// Fill the lists from the data files and show "(" + count + ")" in the count
// label, as ordered by the settings. A file that cannot be read leaves the
// count label as it was.
void load_site_list(AppContext& ctx, QTreeWidget* list, QLabel* count_label);
void load_last_list(AppContext& ctx, QTreeWidget* list, QLabel* count_label);

// Re-order the rows already shown (after the settings changed); the current
// row stays current.
void sort_site_list(QTreeWidget* list, int setting);
void sort_last_list(QTreeWidget* list, int setting);

// Selects and makes current the newest finished row: the first row when
// Sortowanie_tabeli_wazen_zakonczonych is 1 or 3, the last when it is 0 or 2.
// Returns the row, or nullptr for an empty list.
QTreeWidgetItem* select_newest_last_row(QTreeWidget* list, int setting);

// The file line a list row was made from, and its record.
QString row_line(const QTreeWidgetItem* item);
std::optional<w_record> row_record(const QTreeWidgetItem* item);
// The finished weighing of an LVlast row, as its texts show it.
SelWRecord sel_w_record_of(const QTreeWidgetItem* item);

} // namespace tx
