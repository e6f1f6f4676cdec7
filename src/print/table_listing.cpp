/*
 * Turns the vehicle, client, material and on-site lists into fixed-width text listings and prints
 * them in a monospaced font. Each make_*_listing pads every cell to its column width and numbers
 * the rows. frame_listing wraps the header and rows in a shared frame of blank lines, caption,
 * report date and end line. The print_*_table functions ask first and build the listing only after
 * a Yes; print_listing then draws it line by line and starts new pages as needed.
 * site_clipboard_text and copy_site_list put the on-site rows on the clipboard as tab-separated
 * text.
 */
#include "print/table_listing.h"

#include "app/app_context.h"
#include "app/text_util.h"

#include <QApplication>

#include <QCursor>
#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <QPrinter>
#include <algorithm>

namespace tx {

namespace {

struct Column {
    int width;
    bool right = false;
    // With cut false, a longer text stays whole and pushes the following columns of that line to
    // the right.
    bool cut = true;
};

QString cell(const QString& text, const Column& c) {
    const QString t = c.cut ? text.left(c.width) : text;
    // Example: width 5 with cut turns "abcdefg" into "abcde". Right-aligned columns are padded by
    // pad_left, the others by pad_right.
    return c.right ? pad_left(t, c.width) : pad_right(t, c.width);
}

QString at(const QStringList& l, int i) {
    // Fields beyond the end of a row give empty strings, so short rows print blank cells.
    return i < l.size() ? l[i] : QString();
}

QString number_column(int n) {
    // The row number takes 4 characters plus two spaces, 6 in all, matching the 6-character " Lp.
    // " header and the six spaces of the client header.
    return pad_left(QString::number(n), 4) + QStringLiteral("  ");
}

struct ListingKind {
    const char* job_prefix;
    bool landscape;
    int font_size;
    // indent is the number of spaces put before the caption, date, header, rows and end line.
    int indent;
};

const ListingKind vehicles_kind{"Baza pojazdów ", false, 7, 5};
const ListingKind clients_kind{"Baza kontrahentów ", false, 7, 5};
const ListingKind materials_kind{"Baza materiałów ", false, 8, 5};
const ListingKind site_kind{"Baza ważeń początkowych ", true, 8, 8};

table_listing frame_listing(const ListingKind& kind, const listing_frame& frame, const QString& header,
                            const QStringList& rows) {
    table_listing l;
    // The job name is the kind's prefix followed by the report time.
    l.job_name =
        QString::fromUtf8(kind.job_prefix) + frame.now.toString(QStringLiteral("yyyy/MM/dd, hh:mm.ss"));
    l.landscape = kind.landscape;
    l.font_size = kind.font_size;
    const QString indent(kind.indent, u' ');
    // Four blank lines come first, before the caption.
    for (int i = 0; i < 4; ++i)
        l.lines.append(listing_line{});
    l.lines.append(listing_line{{}, indent + frame.caption, true});
    l.lines.append(listing_line{{},
                                indent + frame.report_date_label + u' ' +
                                    frame.now.toString(QStringLiteral("yyyy-MM-dd, hh:mm.ss"))});
    l.lines.append(listing_line{});
    // The indent goes into the prefix, which print_listing draws in the plain font, so only the
    // header text is underlined.
    l.lines.append(listing_line{indent, header, false, true});
    l.lines.append(listing_line{});
    // Reserves room for the rows plus the closing blank line and end line.
    l.lines.reserve(l.lines.size() + rows.size() + 2);
    for (const QString& r : rows)
        l.lines.append(listing_line{{}, indent + r});
    l.lines.append(listing_line{});
    // The end line is the only italic line of the frame.
    l.lines.append(listing_line{{}, indent + frame.end_label, false, false, true});
    return l;
}

} // namespace

listing_frame listing_frame_of(const AppContext& ctx, const QString& caption) {
    return {caption, ctx.msg(u"M_FMAIN_REPORT_DATE"), ctx.msg(u"M_FMAIN_END_OF_REPORT"), ctx.clock->now()};
}

QString listing_cell(const QString& text, int width, bool right_aligned) {
    return cell(text, {width, right_aligned});
}

table_listing make_vehicle_listing(const listing_frame& frame, const QStringList& captions,
                                   const QList<vehicle_list_row>& rows) {
    // Columns 5, 6, 7 and 10 of the captions are not printed; a single space separates tare from
    // tare time.
    const Column reg{9}, driver{22}, code{13}, shortname{16}, name{36}, tare{8, true}, time{20};
    // Captions in list order: registration, driver, client code, short name,
    // client, address, NIP, REGON, tare, tare time, card.
    const QString header = QStringLiteral(" Lp.  ") + cell(at(captions, 0), reg) +
                           cell(at(captions, 1), driver) + cell(at(captions, 2), code) +
                           cell(at(captions, 3), shortname) + cell(at(captions, 4), name) +
                           cell(at(captions, 8), tare) + u' ' + cell(at(captions, 9), time);
    QStringList lines;
    lines.reserve(rows.size());
    int n = 0;
    for (const auto& r : rows) {
        const auto& v = r.vehicle;
        lines.append(number_column(++n) + cell(v.registry, reg) + cell(v.driver, driver) +
                     cell(v.client_code, code) + cell(v.client_shortname, shortname) +
                     cell(v.client_name, name) + cell(r.tare, tare) + u' ' + cell(r.tare_time, time));
    }
    return frame_listing(vehicles_kind, frame, header, lines);
}

table_listing make_client_listing(const listing_frame& frame, const QStringList& captions,
                                  const QList<client_record>& rows) {
    const Column code{7}, shortname{10}, name{38}, address{38}, tel{14}, nip{13};
    const QString header = QString(6, u' ') + cell(at(captions, 0), code) + cell(at(captions, 1), shortname) +
                           cell(at(captions, 2), name) + cell(at(captions, 3), address) +
                           cell(at(captions, 4), tel) + cell(at(captions, 5), nip);
    QStringList lines;
    int n = 0;
    for (const auto& c : rows)
        lines.append(number_column(++n) + cell(c.code, code) + cell(c.short_name, shortname) +
                     cell(c.name, name) + cell(c.address, address) + cell(c.tel, tel) + cell(c.nip, nip));
    return frame_listing(clients_kind, frame, header, lines);
}

table_listing make_material_listing(const listing_frame& frame, const QList<QStringList>& rows) {
    // In this listing only the code column is cut; the name and the number columns keep longer
    // texts whole.
    const Column code{10}, name{38, false, false}, net{12, true, false}, vat{5, true, false},
        gross{12, true, false}, norm{10, true, false}, stock{10, true, false};
    const QString header = QStringLiteral(" Lp.  Info Obs. ") + cell(QStringLiteral("Kod"), code) +
                           cell(QStringLiteral("Nazwa materiału"), name) +
                           cell(QStringLiteral("Cena netto"), net) + cell(QStringLiteral("VAT"), vat) +
                           cell(QStringLiteral("Cena brutto"), gross) + cell(QStringLiteral("Norma"), norm) +
                           cell(QStringLiteral("Magazyn"), stock);
    QStringList lines;
    int n = 0;
    for (const QStringList& r : rows) {
        // The list's icon: below zero, else at or below the minimum.
        QString mark = QStringLiteral("        ");
        auto stock_value = to_number(at(r, 8));
        auto norm_value = to_number(at(r, 7));
        // Below zero takes precedence over the norm check. Example: stock -2 gives "<0"; stock 5
        // with norm 10 gives "<n". A stock or norm that is not a number leaves the mark blank.
        if (stock_value && *stock_value < 0)
            mark = QStringLiteral("   <0   ");
        else if (stock_value && norm_value && *stock_value <= *norm_value)
            mark = QStringLiteral("   <n   ");
        // The row layout is a 4-character number, the 8-character mark, a one-character cell from
        // field 1, three spaces, and then the code and the other columns.
        lines.append(pad_left(QString::number(++n), 4) + mark + cell(at(r, 1), {1}) + QStringLiteral("   ") +
                     cell(at(r, 2), code) + cell(at(r, 3), name) + cell(at(r, 4), net) + cell(at(r, 5), vat) +
                     cell(at(r, 6), gross) + cell(at(r, 7), norm) + cell(at(r, 8), stock));
    }
    return frame_listing(materials_kind, frame, header, lines);
}

namespace {
// Columns of the on-site list: document, registration, initial weighing,
// mass, client, material, net price, VAT, gross price, driver, remarks.
const Column site_columns[11] = {{11},      {10},      {17},      {8, true}, {25}, {23},
                                 {7, true}, {5, true}, {7, true}, {17},      {15}};
// The VAT text is cut at 8 characters and padded to the column width of 5, so VAT texts of 6 to 8
// characters widen their line.
constexpr int site_vat_column = 7;
constexpr int site_vat_cut = 8;

QString site_cell(const QString& text, int column) {
    const Column& c = site_columns[column];
    if (column == site_vat_column)
        return pad_left(text.left(site_vat_cut), c.width);
    return cell(text, c);
}
} // namespace

table_listing make_site_listing(const listing_frame& frame, const QStringList& captions,
                                const QList<QStringList>& rows) {
    QStringList header_cells;
    for (int i = 0; i < 11; ++i)
        header_cells.append(site_cell(at(captions, i), i));
    // "Lp. " is four characters, matching the three-character row number and its space on each
    // line.
    const QString header = QStringLiteral("Lp. ") + header_cells.join(u' ');
    QStringList lines;
    int n = 0;
    for (const QStringList& r : rows) {
        QStringList cells;
        for (int i = 0; i < 11; ++i)
            cells.append(site_cell(at(r, i), i));
        lines.append(pad_left(QString::number(++n), 3) + u' ' + cells.join(u' '));
    }
    return frame_listing(site_kind, frame, header, lines);
}

bool print_listing(ui::Printers& printers, const QString& printer_name, const table_listing& listing) {
    // A printer name not among the installed printers is passed to make_printer as an empty name.
    const QString target = printers.installed().contains(printer_name) ? printer_name : QString();
    auto printer = printers.make_printer(listing.job_name, target);
    printer->setPageOrientation(listing.landscape ? QPageLayout::Landscape : QPageLayout::Portrait);

    QPainter p;
    if (!p.begin(printer.get()))
        return false;
    QFont base(QStringLiteral("Courier New"), listing.font_size);
    base.setStyleHint(QFont::TypeWriter);
    base.setFixedPitch(true);
    // The viewport height in device pixels is the page height that decides the page breaks.
    const int page_height = p.viewport().height();

    int y = 0;
    for (const listing_line& line : listing.lines) {
        QFont styled = base;
        styled.setBold(line.bold);
        styled.setUnderline(line.underline);
        styled.setItalic(line.italic);
        p.setFont(styled);
        const QFontMetrics fm = p.fontMetrics();
        const int height = fm.lineSpacing();
        // y > 0 lets a line taller than the page still be drawn at the top of a page instead of
        // starting a new page again.
        if (y > 0 && y + height > page_height) {
            printer->newPage();
            y = 0;
        }
        int x = 0;
        if (!line.prefix.isEmpty()) {
            p.setFont(base);
            // The prefix is drawn at the styled line's baseline, so prefix and text line up.
            p.drawText(x, y + fm.ascent(), line.prefix);
            // x moves past the prefix by its width in the plain font, the font it was drawn in.
            x += p.fontMetrics().horizontalAdvance(line.prefix);
            p.setFont(styled);
        }
        if (!line.text.isEmpty())
            p.drawText(x, y + fm.ascent(), line.text);
        y += height;
    }
    // A failing end() makes the whole print count as failed, and confirm_and_print then shows its
    // error.
    return p.end();
}

namespace {

// Asks first, so a "No" costs nothing; the listing is built only when printing.
template <class Build> bool confirm_and_print(AppContext& ctx, const QString& question, Build build) {
    if (!ctx.dialogs->ask_yes_no(question))
        return false;
    // build() runs only here, after the Yes.
    if (print_listing(*ctx.printers, ctx.settings.Nazwa_drukarki, build()))
        return true;
    ctx.dialogs->error(QStringLiteral("Błąd drukowania! Nie można rozpocząć wydruku."));
    return false;
}

} // namespace

bool print_vehicle_table(AppContext& ctx, const QString& caption, const QStringList& captions,
                         const QList<vehicle_list_row>& rows) {
    return confirm_and_print(ctx, ctx.msg(u"M_FCAR_CONFIRM_PRINTING_REPORT"), [&] {
        return make_vehicle_listing(listing_frame_of(ctx, caption), captions, rows);
    });
}

bool print_client_table(AppContext& ctx, const QString& caption, const QStringList& captions,
                        const QList<client_record>& rows) {
    return confirm_and_print(ctx, ctx.msg(u"M_FCLIENT_CONFIRM_PRINTING_REPORT"), [&] {
        return make_client_listing(listing_frame_of(ctx, caption), captions, rows);
    });
}

bool print_material_table(AppContext& ctx, const QString& caption, const QList<QStringList>& rows) {
    return confirm_and_print(ctx, ctx.msg(u"M_FMATERIAL_CONFIRM_PRINTING_REPORT"),
                             [&] { return make_material_listing(listing_frame_of(ctx, caption), rows); });
}

bool print_site_table(AppContext& ctx, const QString& caption, const QStringList& captions,
                      const QList<QStringList>& rows) {
    return confirm_and_print(ctx, ctx.msg(u"M_FMAIN_CONFIRM_PRINT_LVSITE"), [&] {
        return make_site_listing(listing_frame_of(ctx, caption), captions, rows);
    });
}

// ---- on-site clipboard copy --------------------------------------------------

QString site_clipboard_text(const QList<QStringList>& rows, int first, QChar separator) {
    QString text;
    // first counts from 1. Example: with 2500 rows and first = 1800, begin is 1799 and end is
    // min(2500, 2799) = 2500, giving 701 rows; first = 1 gives rows 1 to 1000.
    const int begin = std::max(0, first - 1);
    const int end = std::min<int>(rows.size(), begin + site_copy_max_rows);
    for (int r = begin; r < end; ++r) {
        for (int i = 0; i < 11; ++i) {
            QString t = at(rows[r], i);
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
    // Lists of up to 1000 rows are copied whole without a question.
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
    // The wait cursor covers building the text and handing it to the clipboard, and is restored
    // right after.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    ctx.clipboard->set_text(site_clipboard_text(rows, first, decimal_separator()));
    QApplication::restoreOverrideCursor();
    return true;
}

} // namespace tx
