#pragma once
// Plain monospaced listings of the catalogue and on-site lists for the A4
// printer, and the on-site list's clipboard copy.
//
// A listing is built as styled text lines first (what the tests read), then
// painted line by line on a printer with page breaks.

#include "catalog/client_store.h"
#include "catalog/vehicle_store.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

namespace tx {

struct AppContext;
namespace ui {
class Printers;
}

// One printed line: `prefix` in the normal style, then `text` in the line's style.
struct listing_line {
    QString prefix;
    QString text;
    bool bold = false;
    bool underline = false;
    bool italic = false;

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

// A field cut to `width` and filled with blanks on the right (left-aligned) or left.
QString listing_cell(const QString& text, int width, bool right_aligned = false);

// The vehicle list: `captions` are the eleven column captions of the list in
// list order, `rows` the shown rows.
table_listing make_vehicle_listing(const listing_frame& frame, const QStringList& captions,
                                   const QList<vehicle_list_row>& rows);
// The client list: `captions` are the list's column captions in list order
// (code, short name, name, address, telephone, NIP, REGON).
table_listing make_client_listing(const listing_frame& frame, const QStringList& captions,
                                  const QList<client_record>& rows);
// The material list: each row holds the list's shown columns in list order:
// icon column (ignored), observed T/N, code, name, net price, VAT, gross price,
// minimum, stock (card code, if present, is not printed). The stock mark comes
// from the stock and minimum texts as the list's icon does.
table_listing make_material_listing(const listing_frame& frame, const QList<QStringList>& rows);
// The on-site list: the eleven column captions and each row's eleven shown texts.
table_listing make_site_listing(const listing_frame& frame, const QStringList& captions,
                                const QList<QStringList>& rows);

// Paints the listing on the printer named `printer_name` (the current printer
// when it is not installed). False when the printer could not start.
bool print_listing(ui::Printers& printers, const QString& printer_name, const table_listing& listing);

// The entry points of the windows: confirmation, listing, printing. True when
// printed; a printer that cannot start is reported as an error.
bool print_vehicle_table(AppContext& ctx, const QString& caption, const QStringList& captions,
                         const QList<vehicle_list_row>& rows);
bool print_client_table(AppContext& ctx, const QString& caption, const QStringList& captions,
                        const QList<client_record>& rows);
bool print_material_table(AppContext& ctx, const QString& caption, const QList<QStringList>& rows);
bool print_site_table(AppContext& ctx, const QString& caption, const QStringList& captions,
                      const QList<QStringList>& rows);

// ---- on-site clipboard copy --------------------------------------------------

inline constexpr int site_copy_max_rows = 1000;

// Rows `first` (from 1) to at most 999 further of the on-site list as clipboard
// text: the eleven texts joined by tabs, CR LF after each; mass, net and gross
// price with `separator` as decimal point.
QString site_clipboard_text(const QList<QStringList>& rows, int first, QChar separator);

// The copy button of the on-site list: with more than 1000 rows asks for the
// first row. True when something was put on the clipboard.
bool copy_site_list(AppContext& ctx, const QList<QStringList>& rows);

} // namespace tx
