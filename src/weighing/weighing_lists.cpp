#include "weighing/weighing_lists.h"

#include "core/app_context.h"
#include "core/data_file.h"
#include "core/data_folder.h"
#include "core/text_util.h"
#include "weighing/weighing_files.h"

#include <QFileInfo>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QTreeWidget>
#include <algorithm>
#include <array>

namespace tx {

namespace {

QString money_or_empty(double v) {
    return v == -1 ? QString() : format_fixed(v, 2, 8);
}

// Appends the row of `line` when it parses; false when it does not.
bool add_row(std::vector<WeighingRow>& rows, const QString& line, int mass_decimals, bool finished) {
    auto rec = parse_w_record(line);
    if (!rec)
        return false;
    WeighingRow row;
    row.texts = finished ? last_row_texts(*rec, mass_decimals) : site_row_texts(*rec, mass_decimals);
    row.line = line;
    row.rec = std::move(*rec);
    rows.push_back(std::move(row));
    return true;
}

struct SortKey {
    int column;
    bool descending;
};

SortKey site_sort_key(int setting) {
    return {site_col_time_in, setting == 1};
}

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

bool text_less(const QString& a, const QString& b) {
    return QString::compare(a, b, Qt::CaseInsensitive) < 0;
}

void sort_rows(std::vector<WeighingRow>& rows, SortKey key) {
    std::stable_sort(rows.begin(), rows.end(), [&](const WeighingRow& a, const WeighingRow& b) {
        return key.descending ? text_less(b.texts[key.column], a.texts[key.column])
                              : text_less(a.texts[key.column], b.texts[key.column]);
    });
}

void sort_items(QTreeWidget* list, SortKey key) {
    if (!list)
        return;
    QTreeWidgetItem* current = list->currentItem();
    const bool was_selected = current && current->isSelected();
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
    item->setData(0, Qt::UserRole, row.line);
    align_right(item, {site_col_weight_in, site_col_price_net, site_col_price_gross});
    return item;
}

QTreeWidgetItem* make_last_item(const WeighingRow& row) {
    auto* item = new QTreeWidgetItem(row.texts);
    item->setData(0, Qt::UserRole, row.line);
    item->setIcon(0, weighing_kind_icon(row.rec.kind));
    align_right(item, {last_col_weight_in, last_col_weight_out, last_col_weight_net, last_col_price_gross,
                       last_col_total_gross});
    return item;
}

void set_count(QLabel* label, int count) {
    if (label)
        label->setText(QStringLiteral("(") + QString::number(count) + QStringLiteral(")"));
}

void setup_columns(QTreeWidget* list, const QStringList& titles, const int* bases, int base_count,
                   int last_width) {
    list->setSortingEnabled(false); // the order is the settings', applied when loading
    list->setColumnCount(int(titles.size()));
    list->setHeaderLabels(titles);
    list->setRootIsDecorated(false);
    list->setUniformRowHeights(true);
    list->setAllColumnsShowFocus(true);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    for (int c = 0; c < base_count; ++c)
        list->setColumnWidth(c, bases[c]);
    list->setColumnWidth(base_count, last_width);
}

} // namespace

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
        if (!add_row(result.rows, line, mass_decimals, false))
            break;
    }
    return result;
}

LastRows collect_last_rows(const DataFolder& data, QDate today, int limit, bool only_today,
                           int mass_decimals) {
    LastRows result;
    const QString today_text = today.toString(QStringLiteral("yyyy-MM-dd"));
    QDate month(today.year(), today.month(), 1);
    constexpr int max_months = 25; // the current month and the 24 before it
    while (result.months_visited < max_months && int(result.rows.size()) < limit) {
        ++result.months_visited;
        const QString file = month_file_name(data, month);
        month = month.addMonths(-1);
        if (!QFileInfo::exists(file))
            continue;
        // Older lines that would push the list past the limit are skipped:
        // only the last `wanted` records of the file count, and only they are
        // read, from the end of the file.
        const int wanted = limit - int(result.rows.size());
        const auto lines = read_last_nonempty_lines(file, wanted);
        if (!lines) {
            result.open_failed = true;
            return result;
        }
        for (const QString& line : *lines) {
            if (only_today && field_view(line, 7).left(10) != today_text)
                continue;
            if (!add_row(result.rows, line, mass_decimals, true))
                break;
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
    if (!issue && !receipt) {
        p.setPen(QPen(QColor(20, 60, 140), 1.2));
        p.setBrush(QColor(60, 110, 210));
        p.drawEllipse(QRectF(3, 3, 10, 10));
    } else {
        const QColor colour = issue ? QColor(200, 40, 30) : QColor(30, 150, 50);
        QPainterPath arrow;
        if (issue) {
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
    return std::max(scaled, text + 12);
}

void setup_site_list_columns(QTreeWidget* list) {
    setup_columns(list,
                  {QStringLiteral("Nr dok."), QStringLiteral("Nr rej."), QStringLiteral("Ważenie pocz."),
                   QStringLiteral("Masa"), QStringLiteral("Kontrahent"), QStringLiteral("Materiał"),
                   QStringLiteral("Cena n"), QStringLiteral("VAT"), QStringLiteral("Cena b"),
                   QStringLiteral("Kierowca"), QStringLiteral("Uwagi")},
                  site_column_bases, int(std::size(site_column_bases)), 150);
}

void setup_last_list_columns(QTreeWidget* list) {
    setup_columns(list,
                  {QStringLiteral("Nr dok."), QStringLiteral("Nr rej."), QStringLiteral("Ważenie pocz."),
                   QStringLiteral("Ważenie końc."), QStringLiteral("Masa1"), QStringLiteral("Masa2"),
                   QStringLiteral("Netto"), QStringLiteral("Kontrahent"), QStringLiteral("Materiał"),
                   QStringLiteral("Cena b"), QStringLiteral("Wartość b"), QStringLiteral("Kierowca"),
                   QStringLiteral("Uwagi"), QStringLiteral("Korekta masy")},
                  last_column_bases, int(std::size(last_column_bases)), 150);
}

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

void load_last_list(AppContext& ctx, QTreeWidget* list, QLabel* count_label) {
    const bool updates = list->updatesEnabled();
    list->setUpdatesEnabled(false);
    list->clear();
    const AppSettings& s = ctx.settings;
    const QDate today = ctx.clock ? ctx.clock->now().date() : QDate::currentDate();
    LastRows result = collect_last_rows(ctx.data, today, s.Ilosc_wazen_zakonczonych,
                                        s.Wazenia_zakonczone_tylko_dzisiejsze, s.Ilosc_miejsc_dziesietnych);
    // A month file that could not be read shows what was collected, unsorted
    // and uncounted, so the operator sees the list is not complete.
    if (!result.open_failed)
        sort_last_rows(result.rows, s.Sortowanie_tabeli_wazen_zakonczonych);
    QList<QTreeWidgetItem*> items;
    items.reserve(qsizetype(result.rows.size()));
    for (const WeighingRow& row : result.rows)
        items.append(make_last_item(row));
    list->addTopLevelItems(items);
    if (!result.open_failed)
        set_count(count_label, int(items.size()));
    list->setUpdatesEnabled(updates);
}

void sort_site_list(QTreeWidget* list, int setting) {
    sort_items(list, site_sort_key(setting));
}
void sort_last_list(QTreeWidget* list, int setting) {
    sort_items(list, last_sort_key(setting));
}

QTreeWidgetItem* select_newest_last_row(QTreeWidget* list, int setting) {
    const int n = list->topLevelItemCount();
    if (n == 0)
        return nullptr;
    QTreeWidgetItem* item = list->topLevelItem(setting == 1 || setting == 3 ? 0 : n - 1);
    list->clearSelection();
    list->setCurrentItem(item);
    item->setSelected(true);
    list->scrollToItem(item);
    return item;
}

QString row_line(const QTreeWidgetItem* item) {
    return item ? item->data(0, Qt::UserRole).toString() : QString();
}

std::optional<w_record> row_record(const QTreeWidgetItem* item) {
    if (!item)
        return std::nullopt;
    return parse_w_record(row_line(item));
}

SelWRecord sel_w_record_of(const QTreeWidgetItem* item) {
    if (!item)
        return {};
    return {item->text(last_col_doc), item->text(last_col_time_in), item->text(last_col_time_out),
            item->text(last_col_weight_out), item->text(last_col_registry)};
}

} // namespace tx
