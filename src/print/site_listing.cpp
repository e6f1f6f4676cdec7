/*
 * Builds the on-site list's printed listing and its clipboard copy. make_site_listing pads the
 * eleven captions and each row's eleven texts into fixed-width cells and passes the header and the
 * numbered rows to frame_listing. print_site_table asks for confirmation through
 * confirm_and_print_listing and builds the listing only if printing goes ahead. copy_site_list
 * holds the copy to site_copy_max_rows rows and, when the list is longer, asks for the first row;
 * site_clipboard_text produces the tab-separated text.
 */
#include "print/site_listing.h"

#include "core/app_context.h"
#include "core/text_util.h"

#include <QApplication>
#include <algorithm>

namespace tx {

namespace {

using Column = listing_column;

const listing_kind site_kind{"Baza ważeń początkowych ", true, 8, 8};

// Columns of the on-site list: document, registration, initial weighing,
// mass, client, material, net price, VAT, gross price, driver, remarks.
const Column site_columns[11] = {{11},      {10},      {17},      {8, true}, {25}, {23},
                                 {7, true}, {5, true}, {7, true}, {17},      {15}};
constexpr int site_vat_column = 7;
// The VAT text is cut at 8 characters and not at its column width, so a VAT text longer than the
// column widens its line.
constexpr int site_vat_cut = 8;

QString site_cell(const QString& text, int column) {
    const Column& c = site_columns[column];
    if (column == site_vat_column)
        return pad_left(text.left(site_vat_cut), c.width);
    return listing_cell(text, c);
}
} // namespace

table_listing make_site_listing(const listing_frame& frame, const QStringList& captions,
                                const QList<QStringList>& rows) {
    QStringList header_cells;
    for (int i = 0; i < 11; ++i)
        header_cells.append(site_cell(listing_field(captions, i), i));
    // "Lp. " is four characters, the same as the three-character row number and its space.
    const QString header = QStringLiteral("Lp. ") + header_cells.join(u' ');
    QStringList lines;
    int n = 0;
    for (const QStringList& r : rows) {
        QStringList cells;
        for (int i = 0; i < 11; ++i)
            cells.append(site_cell(listing_field(r, i), i));
        lines.append(pad_left(QString::number(++n), 3) + u' ' + cells.join(u' '));
    }
    return frame_listing(site_kind, frame, header, lines);
}

bool print_site_table(AppContext& ctx, const QString& caption, const QStringList& captions,
                      const QList<QStringList>& rows) {
    return confirm_and_print_listing(ctx, ctx.msg(u"M_FMAIN_CONFIRM_PRINT_LVSITE"), [&] {
        return make_site_listing(listing_frame_of(ctx, caption), captions, rows);
    });
}

// ---- on-site clipboard copy --------------------------------------------------

QString site_clipboard_text(const QList<QStringList>& rows, int first, QChar separator) {
    QString text;
    // Example: with 2500 rows and first = 1800, begin is 1799 and end is min(2500, 2799) = 2500,
    // giving 701 rows. A first of 0 or less is treated as 1.
    const int begin = std::max(0, first - 1);
    const int end = std::min<int>(rows.size(), begin + site_copy_max_rows);
    for (int r = begin; r < end; ++r) {
        for (int i = 0; i < 11; ++i) {
            QString t = listing_field(rows[r], i);
            // Mass, net price and gross price go out in the locale's number form.
            if (separator != u'.' && (i == 3 || i == 6 || i == 8))
                t.replace(u'.', separator);
            if (i > 0)
                text += u'\t';
            text += t;
        }
        text += QStringLiteral("\r\n");
    }
    return text;
}

bool copy_site_list(AppContext& ctx, const QList<QStringList>& rows) {
    int first = 1;
    const int count = int(rows.size());
    // Up to 1000 rows are copied whole without asking.
    if (count > site_copy_max_rows) {
        ctx.dialogs->warning(
            QStringLiteral("Rozmiar tabeli (") + QString::number(count) +
            QStringLiteral(" wierszy) jest więszy niż pojemność schowka (") +
            QString::number(site_copy_max_rows) + QStringLiteral(" wierszy).") + u'\r' +
            QStringLiteral("Do schowka zostanie skopiowany tylko fragment tabeli, począwszy od "
                           "wskazanego wiersza."));
        auto answer = ctx.dialogs->input(QStringLiteral("Wiersz początkowy"),
                                         QStringLiteral("Podaj numer pierwszego kopiowanego wiersza:"),
                                         QStringLiteral("1"));
        if (!answer)
            return false;
        auto n = to_integer(*answer);
        // Only a whole number from 1 to the row count is accepted; a cancelled input returns false
        // above without a message.
        if (!n || *n < 1 || *n > count) {
            ctx.dialogs->error(QStringLiteral("Błędna wartość!"));
            return false;
        }
        first = int(*n);
    }
    // The wait cursor covers building the text and setting it on the clipboard.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    ctx.clipboard->set_text(site_clipboard_text(rows, first, decimal_separator()));
    QApplication::restoreOverrideCursor();
    return true;
}

} // namespace tx
