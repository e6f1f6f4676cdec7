#pragma once
// Plain monospaced table listings for the A4 printer: the catalogues, the
// on-site list and the reports build their rows, this frames them (caption,
// date of printing, column header, end line) and paints them with page breaks.
//
// A listing is built as styled text lines first (what the tests read), then
// painted line by line on a printer.

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <utility>

namespace tx {

struct AppContext;
class Printers;

// One printed line: `prefix` in the normal style, then `text` in the line's style.
struct listing_line {
    QString prefix;
    QString text;
    bool bold = false;
    bool underline = false;
    bool italic = false;
    // Character ranges [begin, end) of `text` drawn underlined in addition.
    QList<std::pair<int, int>> underlined = {};

    QString full() const { return prefix + text; }
    bool operator==(const listing_line&) const = default;
};

struct table_listing {
    QString job_name;
    bool landscape = false;
    int font_size = 7; // points, Courier New
    QList<listing_line> lines;
};

// What every listing's frame says: the window's caption, the two fixed texts of
// the message table and the moment of printing.
struct listing_frame {
    QString caption;
    QString report_date_label; // "Data sporządzenia raportu:"
    QString end_label;         // "Koniec raportu."
    QDateTime now;
};
listing_frame listing_frame_of(const AppContext& ctx, const QString& caption);

// A column of a listing: its width in characters, aligned right or left, and
// whether a longer text is cut to the width.
struct listing_column {
    int width;
    bool right = false;
    bool cut = true;
};
// A field cut to the column's width (when the column cuts) and filled with
// blanks on the other side.
QString listing_cell(const QString& text, const listing_column& column);
// A field cut to `width` and filled with blanks on the right (left-aligned) or left.
QString listing_cell(const QString& text, int width, bool right_aligned = false);
// The text of field `i` of a row, empty past its end.
inline QString listing_field(const QStringList& row, int i) {
    return i < row.size() ? row[i] : QString();
}
// "   n  ": the running number column of the catalogue listings.
QString listing_number_column(int n);

// How a kind of listing is printed: the job name's prefix (the moment of
// printing follows), orientation, font size and the indent of every line.
struct listing_kind {
    const char* job_prefix;
    bool landscape;
    int font_size;
    int indent;
};

// Four blank lines, the caption in bold, the date of printing, the underlined
// column header, the rows and the italic end line.
table_listing frame_listing(const listing_kind& kind, const listing_frame& frame, const QString& header,
                            const QStringList& rows);

// Paints the listing on the printer named `printer_name` (the current printer
// when it is not installed). False when the printer could not start.
bool print_listing(Printers& printers, const QString& printer_name, const table_listing& listing);

// The print button of a list: asks `question` first, so a "No" costs nothing,
// builds the listing only then and prints it on the A4 printer; a printer that
// cannot start is reported as an error. True when printed.
bool confirm_and_print_listing(AppContext& ctx, const QString& question,
                               const std::function<table_listing()>& build);

} // namespace tx
