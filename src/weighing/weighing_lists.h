#pragma once
// The main window's two weighing lists: LVsite (vehicles on site, from
// plac.txt) and LVlast (recent finished weighings, from the month files).
// The row collecting below the widgets is pure and is what tests and the
// benchmark call; the widget functions only show its result.

#include "ui/titled_table_model.h"
#include "weighing/w_record.h"

#include <QDate>
#include <QFont>
#include <QIcon>
#include <QStringList>
#include <optional>
#include <vector>

class QLabel;
class QTreeView;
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
// its columns (caption first). A finished row also knows where it was
// collected: how many months back its file is and its place among the lines
// read from that file, which is the order the rows were collected in.
struct WeighingRow {
    QString line;
    w_record rec;
    QStringList texts;
    int months_back = 0;
    int position = 0;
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
    bool open_failed = false;   // a month file existed but could not be read: the load stopped there
    bool stopped_early = false; // a line that does not parse ended a month file
    int months_visited = 0;
    // Where the current month's lines were read: from `current_start` to the
    // file's size as read (`current_end`); both 0 when it had no file.
    qint64 current_start = 0;
    qint64 current_end = 0;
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

// The rows of LVlast, in the order shown. The list holds up to a thousand
// weighings of long records, so the view reads the texts of the rows on
// screen from here instead of holding a widget item per row. The rows are
// kept ordered by the setting's column, then in the order they were
// collected, which is the order a fresh load gives.
class LastListModel : public ui::TitledTableModel {
    Q_OBJECT
public:
    explicit LastListModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

    int size() const { return int(rows_.size()); }
    const WeighingRow& row(int i) const { return rows_[size_t(i)]; }

    // What a load read, so a refresh can take only the lines added since.
    struct Source {
        bool extendable = false;
        int limit = 0;
        int decimals = 0;
        int sort_setting = 0;
        QDate today;
        QString current_file;
        qint64 current_start = 0;
        qint64 current_end = 0;
        // The older month files that gave rows, with their size and time as
        // read: a change there needs a full load.
        struct Stamp {
            QString file;
            qint64 size; // -1: no file
            qint64 modified;
            bool operator==(const Stamp&) const = default;
        };
        std::vector<Stamp> older;
    };

private:
    friend void load_last_list(AppContext&, QTreeView*, QLabel*);
    friend void refresh_last_list(AppContext&, QTreeView*, QLabel*);
    friend void sort_last_list(QTreeView*, int);

    void replace_rows(std::vector<WeighingRow> rows);
    // Adds rows collected after the rest (the current month's new lines) and
    // drops the oldest beyond `limit`, row by row, so the view keeps its selection.
    void extend(std::vector<WeighingRow> added, int limit);
    bool sorted_before(const WeighingRow& a, const WeighingRow& b) const;

    std::vector<WeighingRow> rows_;
    Source source_;
};

void setup_site_list_columns(QTreeWidget* list);
// Gives the view its LastListModel (when it has none yet) and its columns.
void setup_last_list_columns(QTreeView* list);
// The model of a view set up by setup_last_list_columns.
LastListModel* last_list_model(const QTreeView* list);

// Fill the lists from the data files and show "(" + count + ")" in the count
// label, as ordered by the settings. A file that cannot be read leaves the
// count label as it was.
void load_site_list(AppContext& ctx, QTreeWidget* list, QLabel* count_label);
void load_last_list(AppContext& ctx, QTreeView* list, QLabel* count_label);
// plac.txt changed (another station's weighing): the list is read again, the
// visit that was selected still selected while it is on site.
void follow_site_list(AppContext& ctx, QTreeWidget* list, QLabel* count_label);
// The same as load_last_list, cheaper after weighings were added to the
// current month's file: while nothing the list was read from changed
// otherwise (the settings, the day, the lines read, older month files) only
// the added lines are read and put in their places; anything else loads the
// list again.
void refresh_last_list(AppContext& ctx, QTreeView* list, QLabel* count_label);

// Re-order the rows already shown (after the settings changed); the current
// row stays current.
void sort_site_list(QTreeWidget* list, int setting);
void sort_last_list(QTreeView* list, int setting);

// Selects and makes current the newest finished row: the first row when
// Sortowanie_tabeli_wazen_zakonczonych is 1 or 3, the last when it is 0 or 2.
// Returns the row, or nullptr for an empty list.
const WeighingRow* select_newest_last_row(QTreeView* list, int setting);
// The selected LVlast row; -1 when none.
int selected_last_row(const QTreeView* list);
// Selects and makes current row `index` when there is one.
void select_last_row(QTreeView* list, int index);

// The file line a list row was made from, and its record.
QString row_line(const QTreeWidgetItem* item);
std::optional<w_record> row_record(const QTreeWidgetItem* item);
// The finished weighing of an LVlast row, as its texts show it.
SelWRecord sel_w_record_of(const WeighingRow& row);

} // namespace tx
