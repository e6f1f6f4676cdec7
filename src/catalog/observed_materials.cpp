/*
 * Fills the main window's list of observed materials straight from the material file's lines, and
 * draws the two stock icons it shares with the material window. `load_observed_materials` clears
 * the list, keeps the observed lines whose stock and minimum parse as numbers, sorts them by name
 * with the client-name comparison, adds them, selects the first row and updates the count label.
 * The icons are drawn on first use and cached for the rest of the run.
 */
#include "catalog/observed_materials.h"

#include "core/app_context.h"
#include "core/data_file.h"
#include "core/text_util.h"
#include "catalog/client_store.h"
#include "catalog/material_store.h"

#include <QFileInfo>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QTreeWidget>

#include <algorithm>

namespace tx {

namespace {

// Draws on a transparent 16×16 pixmap: kind 0 gives the disc and any other kind the triangle; only
// `material_stock_qicon` calls it, with 0 or 1.
QIcon draw_icon(int kind) {
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    if (kind == 0) {
        // Below zero: a red stop disc with a white bar.
        p.setPen(QPen(QColor(120, 0, 0), 1));
        p.setBrush(QColor(210, 30, 30));
        p.drawEllipse(QRectF(1.5, 1.5, 13, 13));
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::white);
        p.drawRect(QRectF(4, 7, 8, 2.5));
    } else {
        // At or below the minimum: an amber warning triangle.
        QPainterPath tri;
        tri.moveTo(8, 1.5);
        tri.lineTo(15, 14.5);
        tri.lineTo(1, 14.5);
        tri.closeSubpath();
        p.setPen(QPen(QColor(140, 90, 0), 1));
        p.setBrush(QColor(250, 190, 30));
        p.drawPath(tri);
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::black);
        p.drawRect(QRectF(7.2, 5.5, 1.8, 5));
        p.drawRect(QRectF(7.2, 11.5, 1.8, 1.8));
    }
    return QIcon(pm);
}

} // namespace

QIcon material_stock_qicon(int kind) {
    if (kind != 0 && kind != 1)
        return {};
    // Drawn once per run; a QIcon needs the application object, so not at load time.
    static const QIcon icons[2] = {draw_icon(0), draw_icon(1)};
    return icons[kind];
}

void setup_observed_columns(QTreeWidget* lv) {
    // Seven columns; `widths` and the loop bound must stay at seven to match the header labels.
    lv->setColumnCount(7);
    lv->setHeaderLabels({QStringLiteral("i"), QStringLiteral(u"Nazwa materiału"), QStringLiteral("Cena n"),
                         QStringLiteral("VAT"), QStringLiteral("Cena b"), QStringLiteral("Magazyn"),
                         QStringLiteral("Min.")});
    const int widths[] = {26, 200, 70, 45, 70, 80, 70};
    for (int i = 0; i < 7; ++i)
        lv->setColumnWidth(i, widths[i]);
}

int load_observed_materials(AppContext& ctx, QTreeWidget* lv, QLabel* count) {
    lv->clear();
    struct Row {
        QStringList texts;
        int icon;
    };
    QList<Row> rows;
    // With a missing file the list is still cleared, the count label shows "(0)" and 0 is
    // returned.
    if (!QFileInfo::exists(ctx.data.material)) {
        ctx.dialogs->warning(QStringLiteral("Nie znaleziono pliku z materiałami!"));
    } else {
        // An unreadable file leaves the list empty without a message.
        for (const QString& l : read_lines_or_empty(ctx.data.material)) {
            // Only an exact "T" counts: "t" or " T" is skipped.
            if (get_field(l, material_field_observed) != u"T")
                continue;
            const QString stock = get_field(l, material_field_stock);
            const QString norm = get_field(l, material_field_norm);
            const auto s = to_number(stock);
            const auto n = to_number(norm);
            if (!s || !n)
                continue; // a damaged line must not hide the observed materials after it
            // The texts are shown exactly as the file stores them, not reformatted to the
            // configured decimals as in the material window.
            rows.push_back(
                {{QString(), get_field(l, 0), get_field(l, 4), get_field(l, 5), get_field(l, 6), stock, norm},
                 material_stock_icon(*s, *n)});
        }
    }
    // Stable, so materials with equal names keep their file order.
    std::stable_sort(rows.begin(), rows.end(),
                     [](const Row& a, const Row& b) { return client_name_less(a.texts[1], b.texts[1]); });
    QList<QTreeWidgetItem*> items;
    items.reserve(rows.size());
    for (const Row& r : rows) {
        auto* item = new QTreeWidgetItem(r.texts);
        if (r.icon >= 0)
            item->setIcon(0, material_stock_qicon(r.icon));
        items.push_back(item);
    }
    lv->addTopLevelItems(items);
    // The first row is selected only when there is one.
    if (!items.isEmpty()) {
        lv->setCurrentItem(items.first());
        items.first()->setSelected(true);
    }
    // The count label is optional and is skipped when null.
    if (count)
        count->setText(u'(' + QString::number(items.size()) + u')');
    return int(items.size());
}

} // namespace tx
