/*
 * Turns a catalogue's or report's rows into a framed list of styled text lines and paints those
 * lines on a printer. frame_listing lays out the frame around the rows. print_listing walks the
 * lines top to bottom and starts a new page when the next line would not fit.
 * confirm_and_print_listing asks the operator first and calls the row builder only after a "Yes".
 */
#include "ui/table_listing.h"

#include "core/app_context.h"
#include "core/text_util.h"

#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <QPrinter>

namespace tx {

listing_frame listing_frame_of(const AppContext& ctx, const QString& caption) {
    // The labels come from the message table. The moment is read once, so the job name and the
    // printed date line built from this frame show the same time.
    return {caption, ctx.msg(u"M_FMAIN_REPORT_DATE"), ctx.msg(u"M_FMAIN_END_OF_REPORT"), ctx.clock->now()};
}

QString listing_cell(const QString& text, const listing_column& c) {
    // Cutting happens before padding: "ABCDEFG" in a cutting column of width 4 becomes "ABCD"
    // first. A column with `cut` off hands the whole text to the padding.
    const QString t = c.cut ? text.left(c.width) : text;
    return c.right ? pad_left(t, c.width) : pad_right(t, c.width);
}

QString listing_cell(const QString& text, int width, bool right_aligned) {
    return listing_cell(text, listing_column{width, right_aligned});
}

QString listing_number_column(int n) {
    // The number is right-aligned in four characters and followed by two blanks, so 7 gives "   7
    // ".
    return pad_left(QString::number(n), 4) + QStringLiteral("  ");
}

table_listing frame_listing(const listing_kind& kind, const listing_frame& frame, const QString& header,
                            const QStringList& rows) {
    table_listing l;
    // The job name is the kind's prefix plus the same moment that the date line shows.
    l.job_name =
        QString::fromUtf8(kind.job_prefix) + frame.now.toString(QStringLiteral("yyyy/MM/dd, hh:mm.ss"));
    l.landscape = kind.landscape;
    l.font_size = kind.font_size;
    const QString indent(kind.indent, u' ');
    for (int i = 0; i < 4; ++i)
        l.lines.append(listing_line{});
    l.lines.append(listing_line{{}, indent + frame.caption, true});
    l.lines.append(listing_line{{},
                                indent + frame.report_date_label + u' ' +
                                    frame.now.toString(QStringLiteral("yyyy-MM-dd, hh:mm.ss"))});
    l.lines.append(listing_line{});
    // The indent goes in the prefix, which is painted in the normal style, so the header's
    // underline starts under the header text and not under the leading blanks.
    l.lines.append(listing_line{indent, header, false, true});
    l.lines.append(listing_line{});
    // Room for every row plus the closing blank line and the end line.
    l.lines.reserve(l.lines.size() + rows.size() + 2);
    for (const QString& r : rows)
        l.lines.append(listing_line{{}, indent + r});
    l.lines.append(listing_line{});
    l.lines.append(listing_line{{}, indent + frame.end_label, false, false, true});
    return l;
}

bool print_listing(Printers& printers, const QString& printer_name, const table_listing& listing) {
    // An empty target is passed when the configured name is not among the installed printers.
    const QString target = printers.installed().contains(printer_name) ? printer_name : QString();
    auto printer = printers.make_printer(listing.job_name, target);
    printer->setPageOrientation(listing.landscape ? QPageLayout::Landscape : QPageLayout::Portrait);

    QPainter p;
    if (!p.begin(printer.get()))
        return false;
    // A fixed-pitch font keeps the blank-padded fields of the rows in straight columns.
    QFont base(QStringLiteral("Courier New"), listing.font_size);
    base.setStyleHint(QFont::TypeWriter);
    base.setFixedPitch(true);
    const int page_height = p.viewport().height();

    int y = 0;
    for (const listing_line& line : listing.lines) {
        QFont styled = base;
        styled.setBold(line.bold);
        styled.setUnderline(line.underline);
        styled.setItalic(line.italic);
        p.setFont(styled);
        // Metrics are taken from the styled font, since bold or italic can change the line height.
        const QFontMetrics fm = p.fontMetrics();
        const int height = fm.lineSpacing();
        // A page break happens only below the first line of a page. With a page height of 1000 and
        // a line height of 12, a line at y 996 would end at 1008, so it moves to y 0 of a new
        // page.
        if (y > 0 && y + height > page_height) {
            printer->newPage();
            y = 0;
        }
        int x = 0;
        if (!line.prefix.isEmpty()) {
            // The prefix is painted and measured in the base font, so the styled text starts
            // exactly where the prefix ends.
            p.setFont(base);
            p.drawText(x, y + fm.ascent(), line.prefix);
            x += p.fontMetrics().horizontalAdvance(line.prefix);
            p.setFont(styled);
        }
        if (!line.text.isEmpty())
            p.drawText(x, y + fm.ascent(), line.text);
        for (const auto& [begin, end] : line.underlined) {
            // Range ends are measured as the width of the text before them, so [2, 5) runs from
            // the advance of two characters to that of five.
            const int x0 = x + fm.horizontalAdvance(line.text.left(begin));
            const int x1 = x + fm.horizontalAdvance(line.text.left(end));
            const int under = y + fm.ascent() + fm.underlinePos();
            p.drawLine(x0, under, x1, under);
        }
        y += height;
    }
    // The painter's end() reports whether the print job could be finished, and that is the result.
    return p.end();
}

bool confirm_and_print_listing(AppContext& ctx, const QString& question,
                               const std::function<table_listing()>& build) {
    if (!ctx.dialogs->ask_yes_no(question))
        return false;
    // The listing is built only here, after the answer was "Yes".
    if (print_listing(*ctx.printers, ctx.settings.Nazwa_drukarki, build()))
        return true;
    ctx.dialogs->error(QStringLiteral("Błąd drukowania! Nie można rozpocząć wydruku."));
    return false;
}

} // namespace tx
