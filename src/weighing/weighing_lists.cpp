/*
 * Builds the two weighing lists: the on-site list from the plac file in a QTreeWidget, and the
 * finished list from the monthly files through LastListModel in a QTreeView. Each parsed line
 * becomes a WeighingRow holding its column texts, the raw line, the record and its collection
 * order (months_back, position). Loading reads, sorts by the settings' key and fills the view.
 * refresh_last_list reuses the Source state saved by load_last_list to append only the lines added
 * to the current month's file, and falls back to a full load whenever that state no longer matches
 * the files or the settings. The file also draws the kind icons and works out column widths.
 */
#include "weighing/weighing_lists.h"

#include "core/app_context.h"
#include "core/data_file.h"
#include "core/data_folder.h"
#include "core/text_util.h"
#include "ui/row_lists.h"
#include "weighing/weighing_files.h"

#include <QFile>
#include <QFileInfo>
#include <QFontMetrics>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QTreeView>
#include <QTreeWidget>
#include <algorithm>
#include <array>

namespace tx {

namespace {

// -1 gives an empty cell instead of a number; any other value is shown with two decimals.
QString money_or_empty(double v) {
    return v == -1 ? QString() : format_fixed(v, 2, 8);
}

// Appends the row of `line` when it parses; false when it does not.
bool add_row(std::vector<WeighingRow>& rows, const QString& line, int mass_decimals, bool finished,
             int months_back = 0, int position = 0) {
    // A line that does not parse leaves `rows` untouched, so callers can stop at the first bad
    // line.
    auto rec = parse_w_record(line);
    if (!rec)
        return false;
    WeighingRow row;
    // Finished rows take the 14 texts of the last-list layout, on-site rows the 11 texts of the
    // site layout.
    row.texts = finished ? last_row_texts(*rec, mass_decimals) : site_row_texts(*rec, mass_decimals);
    row.line = line;
    row.rec = std::move(*rec);
    // months_back and position record where the line was read; they break sort ties, pick the
    // oldest row to drop and find a row again after re-sorting.
    row.months_back = months_back;
    row.position = position;
    rows.push_back(std::move(row));
    return true;
}

struct SortKey {
    int column;
    bool descending;
};

// The site list always sorts on the time-in text; setting 1 is descending, any other value
// ascending.
SortKey site_sort_key(int setting) {
    return {site_col_time_in, setting == 1};
}

// Setting 1 is time-in descending, 2 time-out ascending, 3 time-out descending; any other value is
// time-in ascending.
SortKey last_sort_key(int setting) {
    switch (setting) {
    case 1:
        return {last_col_time_in, true};
    case 2:
        return {last_col_time_out, false};
    case 3:
        return {last_col_time_out, true};
    default:
        return {last_col_time_in, false};
    }
}

// Compares the shown texts case-insensitively, so time columns sort by their formatted text, not
// by a parsed date.
bool text_less(const QString& a, const QString& b) {
    return QString::compare(a, b, Qt::CaseInsensitive) < 0;
}

// Descending swaps the operands, so equal texts are never "less" either way and a stable sort
// keeps them in input order.
bool key_less(SortKey key, const WeighingRow& a, const WeighingRow& b) {
    return key.descending ? text_less(b.texts[key.column], a.texts[key.column])
                          : text_less(a.texts[key.column], b.texts[key.column]);
}

// Stable, so rows with the same key stay in the order they were collected (file order, current
// month first).
void sort_rows(std::vector<WeighingRow>& rows, SortKey key) {
    std::stable_sort(rows.begin(), rows.end(),
                     [&](const WeighingRow& a, const WeighingRow& b) { return key_less(key, a, b); });
}

// The order finished rows were collected in: the current month first, each
// month's lines in file order.
bool collected_before(const WeighingRow& a, const WeighingRow& b) {
    // For example, a row of months_back 0 and position 5 comes before one of months_back 1 and
    // position 0.
    return a.months_back != b.months_back ? a.months_back < b.months_back : a.position < b.position;
}

// Re-sorts the items already in the list without reading the file again: they are taken out,
// sorted and re-added as the same objects, so `current` stays a valid pointer.
void sort_items(QTreeWidget* list, SortKey key) {
    if (!list)
        return;
    // Taking the items out loses the current item and its selection, so both are noted first and
    // restored after re-adding.
    QTreeWidgetItem* current = list->currentItem();
    const bool was_selected = current && current->isSelected();
    // The earlier state is restored at the end rather than forced on, so a caller that had updates
    // off keeps them off.
    const bool updates = list->updatesEnabled();
    list->setUpdatesEnabled(false);
    QList<QTreeWidgetItem*> items = list->invisibleRootItem()->takeChildren();
    std::stable_sort(items.begin(), items.end(), [&](const QTreeWidgetItem* a, const QTreeWidgetItem* b) {
        return key.descending ? text_less(b->text(key.column), a->text(key.column))
                              : text_less(a->text(key.column), b->text(key.column));
    });
    list->addTopLevelItems(items);
    if (current) {
        list->setCurrentItem(current);
        current->setSelected(was_selected);
    }
    list->setUpdatesEnabled(updates);
}

void align_right(QTreeWidgetItem* item, std::initializer_list<int> columns) {
    for (int c : columns)
        item->setTextAlignment(c, Qt::AlignRight | Qt::AlignVCenter);
}

QTreeWidgetItem* make_site_item(const WeighingRow& row) {
    auto* item = new QTreeWidgetItem(row.texts);
    // The raw line is kept in column 0's user data; row_line and row_record read it back.
    item->setData(0, Qt::UserRole, row.line);
    align_right(item, {site_col_weight_in, site_col_price_net, site_col_price_gross});
    return item;
}

bool right_aligned_last_column(int column) {
    return column == last_col_weight_in || column == last_col_weight_out || column == last_col_weight_net ||
           column == last_col_price_gross || column == last_col_total_gross;
}

// Shows the count as "(n)"; a null label is ignored.
void set_count(QLabel* label, int count) {
    if (label)
        label->setText(QStringLiteral("(") + QString::number(count) + QStringLiteral(")"));
}

// bases[c] is the width of column c; the column right after the last base gets last_width.
void setup_view(QTreeView* list, const int* bases, int base_count, int last_width) {
    ui::make_row_list(list);
    list->setSortingEnabled(false); // the order is the settings', applied when loading
    for (int c = 0; c < base_count; ++c)
        list->setColumnWidth(c, bases[c]);
    list->setColumnWidth(base_count, last_width);
}

// Built once; the 14 titles follow the order of last_row_texts.
const QStringList& last_column_titles() {
    static const QStringList titles = {
        QStringLiteral("Nr dok."),       QStringLiteral("Nr rej."),     QStringLiteral("Ważenie pocz."),
        QStringLiteral("Ważenie końc."), QStringLiteral("Masa1"),       QStringLiteral("Masa2"),
        QStringLiteral("Netto"),         QStringLiteral("Kontrahent"),  QStringLiteral("Materiał"),
        QStringLiteral("Cena b"),        QStringLiteral("Wartość b"),   QStringLiteral("Kierowca"),
        QStringLiteral("Uwagi"),         QStringLiteral("Korekta masy")};
    return titles;
}

} // namespace

// The 11 texts follow the header order set in setup_site_list_columns.
QStringList site_row_texts(const w_record& r, int mass_decimals) {
    return {r.weight_doc,
            r.registry,
            format_record_time(r.time_in),
            format_fixed(r.weight_in, mass_decimals),
            r.client_name,
            r.material_name,
            money_or_empty(r.price_net),
            r.vat,
            money_or_empty(r.price_gross),
            r.driver,
            r.info};
}

QStringList last_row_texts(const w_record& r, int mass_decimals) {
    return {r.weight_doc,
            r.registry,
            format_record_time(r.time_in),
            format_record_time(r.time_out),
            format_fixed(r.weight_in, mass_decimals),
            format_fixed(r.weight_out, mass_decimals),
            format_fixed(r.weight_net, mass_decimals),
            r.client_name,
            r.material_name,
            money_or_empty(r.price_gross),
            money_or_empty(r.total_price_gross),
            r.driver,
            r.info,
            r.update_info};
}

// A missing file returns an empty result; a file that exists but cannot be read sets opened to
// false, and load_site_list then leaves the list empty and the count label as it was.
SiteRows collect_site_rows(const QString& plac_path, int mass_decimals) {
    SiteRows result;
    if (!QFileInfo::exists(plac_path))
        return result;
    const auto lines = read_lines(plac_path);
    if (!lines) {
        result.opened = false;
        return result;
    }
    result.rows.reserve(lines->size());
    for (const QString& line : *lines) {
        if (line.isEmpty())
            continue;
        // The first line that does not parse ends the reading; the lines after it are not shown.
        if (!add_row(result.rows, line, mass_decimals, false))
            break;
    }
    return result;
}

// Walks back from the current month, at most 25 month files, until `limit` rows are collected.
// From each file it reads only the last `wanted` non-empty lines, so a full current month never
// opens older files.
LastRows collect_last_rows(const DataFolder& data, QDate today, int limit, bool only_today,
                           int mass_decimals) {
    LastRows result;
    const QString today_text = today.toString(QStringLiteral("yyyy-MM-dd"));
    QDate month(today.year(), today.month(), 1);
    constexpr int max_months = 25; // the current month and the 24 before it
    while (result.months_visited < max_months && int(result.rows.size()) < limit) {
        ++result.months_visited;
        // The name is taken before stepping back, so the first pass reads the current month.
        const QString file = month_file_name(data, month);
        month = month.addMonths(-1);
        // A missing month still counts as visited and uses up one of the 25.
        if (!QFileInfo::exists(file))
            continue;
        // Older lines that would push the list past the limit are skipped:
        // only the last `wanted` records of the file count, and only they are
        // read, from the end of the file.
        const int wanted = limit - int(result.rows.size());
        const int months_back = result.months_visited - 1;
        ByteSpan span;
        // `span` is the byte range that was read; for the current month it is kept so a refresh
        // can check those bytes later.
        const auto lines = read_last_nonempty_lines(file, wanted, &span);
        // Returns with the rows gathered so far; load_last_list shows them unsorted.
        if (!lines) {
            result.open_failed = true;
            return result;
        }
        if (months_back == 0) {
            result.current_start = span.start;
            result.current_end = span.end;
        }
        for (int i = 0; i < lines->size(); ++i) {
            const QString& line = (*lines)[i];
            // With only_today, a line whose field 7 does not start with today's yyyy-MM-dd is
            // skipped, and older months may then be read to fill the list.
            if (only_today && field_view(line, 7).left(10) != today_text)
                continue;
            // The position is the index among the lines read, not the line number in the file.
            if (!add_row(result.rows, line, mass_decimals, true, months_back, i)) {
                // Only this month's remaining lines are dropped; the outer loop still goes on to
                // older months while rows are short of the limit.
                result.stopped_early = true;
                break;
            }
        }
    }
    return result;
}

void sort_site_rows(std::vector<WeighingRow>& rows, int setting) {
    sort_rows(rows, site_sort_key(setting));
}
void sort_last_rows(std::vector<WeighingRow>& rows, int setting) {
    sort_rows(rows, last_sort_key(setting));
}

// Each icon is drawn on the first call and cached in the static array; kinds outside
// kind_issue..kind_single_receipt get a null icon, and the model then shows none.
QIcon weighing_kind_icon(int kind) {
    if (kind < kind_issue || kind > kind_single_receipt)
        return {};
    static std::array<QIcon, 6> icons;
    QIcon& icon = icons[kind];
    if (!icon.isNull())
        return icon;
    // Issue (the vehicle leaves loaded): a red arrow out to the right; receipt:
    // a green arrow in to the left; a single weighing draws its arrow hollow
    // on a bar, and without direction it is a blue disc.
    const bool single = kind >= kind_single;
    const bool issue = kind == kind_issue || kind == kind_single_issue;
    const bool receipt = kind == kind_receipt || kind == kind_single_receipt;
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    // A kind that is neither issue nor receipt is drawn as a disc.
    if (!issue && !receipt) {
        p.setPen(QPen(QColor(20, 60, 140), 1.2));
        p.setBrush(QColor(60, 110, 210));
        p.drawEllipse(QRectF(3, 3, 10, 10));
    } else {
        const QColor colour = issue ? QColor(200, 40, 30) : QColor(30, 150, 50);
        QPainterPath arrow;
        if (issue) {
            // The shaft spans x 2 to 8 between y 6 and 10, and the head reaches its tip at (14,
            // 8); the receipt arrow is the mirror image, with its tip at (2, 8).
            arrow.moveTo(2, 6);
            arrow.lineTo(8, 6);
            arrow.lineTo(8, 2);
            arrow.lineTo(14, 8);
            arrow.lineTo(8, 14);
            arrow.lineTo(8, 10);
            arrow.lineTo(2, 10);
        } else {
            arrow.moveTo(14, 6);
            arrow.lineTo(8, 6);
            arrow.lineTo(8, 2);
            arrow.lineTo(2, 8);
            arrow.lineTo(8, 14);
            arrow.lineTo(8, 10);
            arrow.lineTo(14, 10);
        }
        arrow.closeSubpath();
        if (single) {
            p.setPen(QPen(colour, 1.6));
            p.setBrush(Qt::white);
            p.drawPath(arrow);
            // The bar fills the bottom pixel row from x 1 to 15.
            p.fillRect(QRectF(1, 15, 14, 1), colour);
        } else {
            p.setPen(QPen(colour.darker(130), 1));
            p.setBrush(colour);
            p.drawPath(arrow);
        }
    }
    p.end();
    icon = QIcon(pm);
    return icon;
}

// Worked examples: base 100 at size 10 gives n 1800, q 18, width 118. Base 50 at size 9 gives n
// 450, q 4, r 50, and an even q stays, so 54. At size 7, n is -450; C++ division gives q -4, r
// -50, corrected to q -5, r 50; q is odd, so it rounds to -4, giving 46.
int scaled_column_width(int base, int font_size) {
    // (s - 8) * base * 0.09 as the exact fraction n / 100, rounded half to even.
    const long long n = (long long)(font_size - 8) * base * 9;
    long long q = n / 100, r = n % 100;
    if (r < 0) {
        r += 100;
        --q;
    }
    if (r > 50 || (r == 50 && (q % 2 != 0)))
        ++q;
    return base + int(q);
}

int registry_column_width(int scaled, const QFont& font) {
    // Wide letters around digits, as the longest registrations are written;
    // the cell's own margins come on top.
    const int text = QFontMetrics(font).horizontalAdvance(QStringLiteral("WWW 88888WW"));
    // The scaled width is kept when it is already wider than the sample text plus margins.
    return std::max(scaled, text + 12);
}

void setup_site_list_columns(QTreeWidget* list) {
    list->setColumnCount(site_column_count);
    list->setHeaderLabels({QStringLiteral("Nr dok."), QStringLiteral("Nr rej."),
                           QStringLiteral("Ważenie pocz."), QStringLiteral("Masa"),
                           QStringLiteral("Kontrahent"), QStringLiteral("Materiał"), QStringLiteral("Cena n"),
                           QStringLiteral("VAT"), QStringLiteral("Cena b"), QStringLiteral("Kierowca"),
                           QStringLiteral("Uwagi")});
    // The 11 headers match site_row_texts; the column after the bases is 150 wide.
    setup_view(list, site_column_bases, int(std::size(site_column_bases)), 150);
}

// The model is created only when the view has none, so a second call keeps the existing rows and
// only resets the widths; the model's parent is the list.
void setup_last_list_columns(QTreeView* list) {
    if (!last_list_model(list))
        list->setModel(new LastListModel(list));
    setup_view(list, last_column_bases, int(std::size(last_column_bases)), 150);
}

LastListModel* last_list_model(const QTreeView* list) {
    return list ? qobject_cast<LastListModel*>(list->model()) : nullptr;
}

// Clears and refills with updates off; when the file cannot be read the list stays empty and the
// count is not touched.
void load_site_list(AppContext& ctx, QTreeWidget* list, QLabel* count_label) {
    const bool updates = list->updatesEnabled();
    list->setUpdatesEnabled(false);
    list->clear();
    SiteRows result = collect_site_rows(ctx.data.plac, ctx.settings.Ilosc_miejsc_dziesietnych);
    if (result.opened) {
        sort_site_rows(result.rows, ctx.settings.Sortowanie_tabeli_wazen_poczatkowych);
        QList<QTreeWidgetItem*> items;
        items.reserve(qsizetype(result.rows.size()));
        for (const WeighingRow& row : result.rows)
            items.append(make_site_item(row));
        list->addTopLevelItems(items);
        set_count(count_label, int(items.size()));
    }
    list->setUpdatesEnabled(updates);
}

// Items are recreated by the reload, so the current row is found again by its document number and
// time-in texts, copied beforehand. After the reload `current` is only tested for null, never
// read.
void follow_site_list(AppContext& ctx, QTreeWidget* list, QLabel* count_label) {
    const QTreeWidgetItem* current = list->currentItem();
    const bool was_selected = current && current->isSelected();
    const QString doc = current ? current->text(site_col_doc) : QString();
    const QString time_in = current ? current->text(site_col_time_in) : QString();
    load_site_list(ctx, list, count_label);
    if (!current)
        return;
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = list->topLevelItem(i);
        if (item->text(site_col_doc) == doc && item->text(site_col_time_in) == time_in) {
            // NoUpdate makes the row current without selecting it when it was not selected before.
            list->setCurrentItem(item, 0, was_selected ? QItemSelectionModel::ClearAndSelect
                                                       : QItemSelectionModel::NoUpdate);
            return;
        }
    }
}

// ---- LVlast ------------------------------------------------------------------

LastListModel::LastListModel(QObject* parent) : TitledTableModel(last_column_titles(), parent) {}

// A flat table: any valid parent has no children.
int LastListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : size();
}

int LastListModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : last_column_count;
}

// Text comes from row.texts, which returns empty for a column it lacks; the kind icon is given
// only in column 0.
QVariant LastListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= size())
        return {};
    const WeighingRow& r = row(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        return r.texts.value(index.column());
    case Qt::DecorationRole:
        if (index.column() == 0)
            if (const QIcon icon = weighing_kind_icon(r.rec.kind); !icon.isNull())
                return icon;
        return {};
    case Qt::TextAlignmentRole:
        if (right_aligned_last_column(index.column()))
            return int(Qt::AlignRight | Qt::AlignVCenter);
        return {};
    default:
        return {};
    }
}

// The whole vector changes, so a model reset makes views read everything again.
void LastListModel::replace_rows(std::vector<WeighingRow> rows) {
    beginResetModel();
    rows_ = std::move(rows);
    endResetModel();
}

// The settings' key first; rows equal on it fall back to collection order. This makes the order
// total over distinct (months_back, position) pairs, which upper_bound in extend and std::sort in
// sort_last_list rely on.
bool LastListModel::sorted_before(const WeighingRow& a, const WeighingRow& b) const {
    const SortKey key = last_sort_key(source_.sort_setting);
    if (key_less(key, a, b))
        return true;
    if (key_less(key, b, a))
        return false;
    return collected_before(a, b);
}

// Adds newly read rows while keeping at most `limit` rows: the newest added rows are kept, the
// oldest collected rows are removed, then each added row is inserted at its sorted place. For
// example, with limit 100, 100 rows and 3 added, three rows are removed first. A limit of 0
// discards the added rows and empties the model.
void LastListModel::extend(std::vector<WeighingRow> added, int limit) {
    // More added lines than the list holds: only the newest of them count.
    const size_t room = size_t(std::max(limit, 0));
    // Added rows are in file order, so erasing from the front keeps the newest `room` of them.
    if (added.size() > room)
        added.erase(added.begin(), added.end() - qsizetype(room));
    const int excess = size() + int(added.size()) - int(room);
    // Each removal is signalled on its own, so views keep their other rows.
    for (int k = 0; k < excess && !rows_.empty(); ++k) {
        // The oldest collected row goes: the furthest month's first line.
        auto oldest =
            std::min_element(rows_.begin(), rows_.end(), [](const WeighingRow& a, const WeighingRow& b) {
                // min_element with this order yields the largest months_back and, within it, the
                // smallest position.
                return a.months_back != b.months_back ? a.months_back > b.months_back
                                                      : a.position < b.position;
            });
        const int at = int(oldest - rows_.begin());
        beginRemoveRows({}, at, at);
        rows_.erase(oldest);
        endRemoveRows();
    }
    for (WeighingRow& row : added) {
        // rows_ must already be in sorted_before order. After a load, the stable sort of rows
        // collected in that order ensures this, and a load with open_failed leaves rows unsorted
        // but is never extended. New rows land after equal rows.
        auto at = std::upper_bound(
            rows_.begin(), rows_.end(), row,
            [this](const WeighingRow& a, const WeighingRow& b) { return sorted_before(a, b); });
        const int i = int(at - rows_.begin());
        beginInsertRows({}, i, i);
        rows_.insert(at, std::move(row));
        endInsertRows();
    }
}

namespace {

QDate today_of(const AppContext& ctx) {
    // A clock in the context, when present, sets "today"; otherwise the system date is used.
    return ctx.clock ? ctx.clock->now().date() : QDate::currentDate();
}

struct AddedLines {
    QStringList lines;
    std::vector<qint64> starts; // where each line of the window, old and added, starts
    qint64 end = 0;             // the file's size as read
};

// The lines added to `file` since [start, end) was read, when those bytes
// are still there as they were (their lines are `before`, in order) and
// every added line is complete; nullopt otherwise.
std::optional<AddedLines> lines_added_since(const QString& file, qint64 start, qint64 end,
                                            const QStringList& before) {
    QFile f(file);
    // A file shorter than the old end has been truncated or replaced, so it cannot be extended.
    if (!f.open(QIODevice::ReadOnly) || f.size() < end || !f.seek(start))
        return std::nullopt;
    const QByteArray bytes = f.read(f.size() - start);
    const qint64 old_length = end - start;
    // Rejects the file when the old window is shorter than before, does not end on a newline, or
    // the tail has no final newline. For example, with start 1000 and end 1500, the byte at index
    // 499 must be '\n'.
    if (bytes.size() < old_length || (old_length > 0 && bytes.at(old_length - 1) != '\n') ||
        (!bytes.isEmpty() && !bytes.endsWith('\n')))
        return std::nullopt;
    AddedLines added;
    added.end = start + bytes.size();
    int seen = 0;
    qsizetype from = 0;
    while (from < bytes.size()) {
        // The bytes end with '\n', so the search always finds one inside the loop.
        const qsizetype nl = bytes.indexOf('\n', from);
        qsizetype stop = nl;
        // A trailing '\r' is dropped; empty lines are skipped and are neither compared nor
        // counted.
        if (stop > from && bytes.at(stop - 1) == '\r')
            --stop;
        if (stop > from) {
            // Starts are kept for the old and the added lines, so the refresh can find where the
            // kept window begins.
            added.starts.push_back(start + from);
            const QString line = decode_1250(bytes.sliced(from, stop - from));
            // A line inside the old range must equal the next line of `before`; any difference
            // means the file was rewritten.
            if (from < old_length) {
                if (seen >= before.size() || before[seen] != line)
                    return std::nullopt;
                ++seen;
            } else {
                added.lines.append(line);
            }
        }
        from = nl + 1;
    }
    // Every old line must have been found again; fewer means the window shrank.
    if (seen != before.size())
        return std::nullopt;
    return added;
}

LastListModel::Source::Stamp stamp_of(const QString& file) {
    const QFileInfo fi(file);
    // A missing file is stamped with size -1 and time 0, so a file that appears later compares
    // unequal.
    return {file, fi.exists() ? fi.size() : -1, fi.exists() ? fi.lastModified().toMSecsSinceEpoch() : 0};
}

QString month_file_back(const AppContext& ctx, QDate today, int months_back) {
    // Always day 1 of the month `months_back` before today's month.
    return month_file_name(ctx.data, QDate(today.year(), today.month(), 1).addMonths(-months_back));
}

} // namespace

void load_last_list(AppContext& ctx, QTreeView* list, QLabel* count_label) {
    LastListModel* model = last_list_model(list);
    const AppSettings& s = ctx.settings;
    const QDate today = today_of(ctx);
    LastRows result = collect_last_rows(ctx.data, today, s.Ilosc_wazen_zakonczonych,
                                        s.Wazenia_zakonczone_tylko_dzisiejsze, s.Ilosc_miejsc_dziesietnych);
    // A month file that could not be read shows what was collected, unsorted
    // and uncounted, so the operator sees the list is not complete.
    if (!result.open_failed)
        sort_last_rows(result.rows, s.Sortowanie_tabeli_wazen_zakonczonych);

    // Only a plain load (every line read made a row) can be continued by the
    // lines added later.
    LastListModel::Source& src = model->source_;
    // Everything a refresh compares is saved again after each full load.
    src = {};
    src.extendable = !result.open_failed && !result.stopped_early && !s.Wazenia_zakonczone_tylko_dzisiejsze;
    src.limit = s.Ilosc_wazen_zakonczonych;
    src.decimals = s.Ilosc_miejsc_dziesietnych;
    src.sort_setting = s.Sortowanie_tabeli_wazen_zakonczonych;
    src.today = today;
    src.current_file = month_file_back(ctx, today, 0);
    src.current_start = result.current_start;
    src.current_end = result.current_end;
    // Older months visited are stamped by size and time; the current month is tracked by its byte
    // range instead.
    for (int k = 1; k < result.months_visited; ++k)
        src.older.push_back(stamp_of(month_file_back(ctx, today, k)));
    const int count = int(result.rows.size());
    model->replace_rows(std::move(result.rows));
    if (!result.open_failed)
        set_count(count_label, count);
}

// Extends the list with the current month's new lines when the settings, the date and the older
// files' stamps are unchanged and the bytes read before are still in place. Any other case, or a
// new line that does not parse, reloads everything.
void refresh_last_list(AppContext& ctx, QTreeView* list, QLabel* count_label) {
    LastListModel* model = last_list_model(list);
    const LastListModel::Source& src = model->source_;
    const AppSettings& s = ctx.settings;
    const bool same_inputs =
        src.extendable && !s.Wazenia_zakonczone_tylko_dzisiejsze && src.limit == s.Ilosc_wazen_zakonczonych &&
        src.decimals == s.Ilosc_miejsc_dziesietnych &&
        src.sort_setting == s.Sortowanie_tabeli_wazen_zakonczonych && src.today == today_of(ctx);
    auto older_unchanged = [&] {
        return std::all_of(src.older.begin(), src.older.end(),
                           [](const LastListModel::Source::Stamp& o) { return stamp_of(o.file) == o; });
    };
    std::optional<AddedLines> added;
    if (same_inputs && older_unchanged()) {
        std::vector<const WeighingRow*> current;
        for (const WeighingRow& row : model->rows_)
            if (row.months_back == 0)
                current.push_back(&row);
        // The comparison in lines_added_since is in file order, so the current month's rows are
        // put back in position order.
        std::sort(current.begin(), current.end(),
                  [](const WeighingRow* a, const WeighingRow* b) { return a->position < b->position; });
        QStringList before;
        for (const WeighingRow* row : current)
            before.append(row->line);
        added = lines_added_since(src.current_file, src.current_start, src.current_end, before);
    }
    std::vector<WeighingRow> rows;
    if (added) {
        // New positions continue past the highest current-month position (0 when there is none),
        // so they come after the existing rows.
        int position = 0;
        for (const WeighingRow& row : model->rows_)
            if (row.months_back == 0)
                position = std::max(position, row.position + 1);
        for (const QString& line : added->lines)
            if (!add_row(rows, line, src.decimals, true, 0, position++)) {
                added.reset();
                break;
            }
    }
    if (!added) {
        load_last_list(ctx, list, count_label);
        return;
    }
    model->extend(std::move(rows), src.limit);
    // The current month's lines that dropped out are no longer part of what was read.
    const qsizetype kept = std::count_if(model->rows_.begin(), model->rows_.end(),
                                         [](const WeighingRow& row) { return row.months_back == 0; });
    const qsizetype dropped = qsizetype(added->starts.size()) - kept;
    model->source_.current_start = kept > 0 ? added->starts[size_t(dropped)] : added->end;
    model->source_.current_end = added->end;
    set_count(count_label, model->size());
}

void sort_site_list(QTreeWidget* list, int setting) {
    sort_items(list, site_sort_key(setting));
}

// Re-sorts the model under a new setting and finds the current row again by its (months_back,
// position) pair. Plain std::sort is enough because sorted_before never ties two distinct rows.
void sort_last_list(QTreeView* list, int setting) {
    LastListModel* model = last_list_model(list);
    if (!model)
        return;
    const int current = list->currentIndex().isValid() ? list->currentIndex().row() : -1;
    const bool was_selected = current >= 0 && list->selectionModel()->isRowSelected(current, {});
    std::optional<std::pair<int, int>> kept;
    if (current >= 0)
        kept = std::pair{model->row(current).months_back, model->row(current).position};
    model->source_.sort_setting = setting;
    // The rows are moved out and handed back through replace_rows, so views see one reset.
    std::vector<WeighingRow> rows = std::move(model->rows_);
    std::sort(rows.begin(), rows.end(),
              [model](const WeighingRow& a, const WeighingRow& b) { return model->sorted_before(a, b); });
    model->replace_rows(std::move(rows));
    if (!kept)
        return;
    for (int i = 0; i < model->size(); ++i) {
        if (std::pair{model->row(i).months_back, model->row(i).position} != *kept)
            continue;
        list->selectionModel()->setCurrentIndex(
            model->index(i, 0), was_selected ? QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows
                                             : QItemSelectionModel::NoUpdate);
        break;
    }
}

void select_last_row(QTreeView* list, int index) {
    LastListModel* model = last_list_model(list);
    if (!model || index < 0 || index >= model->size())
        return;
    const QModelIndex i = model->index(index, 0);
    list->selectionModel()->setCurrentIndex(i,
                                            QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    list->scrollTo(i);
}

const WeighingRow* select_newest_last_row(QTreeView* list, int setting) {
    LastListModel* model = last_list_model(list);
    const int n = model ? model->size() : 0;
    if (n == 0)
        return nullptr;
    // Settings 1 and 3 sort descending, putting the newest row at index 0; the others put it last.
    const int index = setting == 1 || setting == 3 ? 0 : n - 1;
    select_last_row(list, index);
    return &model->row(index);
}

int selected_last_row(const QTreeView* list) {
    const auto rows = list->selectionModel()->selectedRows();
    // The first selected row, or -1 when none is selected.
    return rows.isEmpty() ? -1 : rows.front().row();
}

QString row_line(const QTreeWidgetItem* item) {
    return item ? item->data(0, Qt::UserRole).toString() : QString();
}

std::optional<w_record> row_record(const QTreeWidgetItem* item) {
    if (!item)
        return std::nullopt;
    return parse_w_record(row_line(item));
}

SelWRecord sel_w_record_of(const WeighingRow& row) {
    // Built from the shown texts of the document number, time in, time out, second mass and
    // registration, in that order.
    return {row.texts.value(last_col_doc), row.texts.value(last_col_time_in),
            row.texts.value(last_col_time_out), row.texts.value(last_col_weight_out),
            row.texts.value(last_col_registry)};
}

} // namespace tx
