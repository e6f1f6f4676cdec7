#pragma once
// The on-site list's printed listing and its clipboard copy.

#include "ui/table_listing.h"

namespace tx {

// The on-site list: the eleven column captions and each row's eleven shown texts.
table_listing make_site_listing(const listing_frame& frame, const QStringList& captions,
                                const QList<QStringList>& rows);

// The print button of the on-site list: confirmation, listing, printing.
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
