#pragma once
// The A4 weighing document: what goes on the page and where, in page units
// (4958 across an A4 page, the same unit downwards), drawn onto a DrawSink.

#include "weighing/axle_file.h"
#include "weighing/w_record.h"

#include <QDateTime>
#include <QImage>
#include <QList>
#include <QStringList>

namespace tx {

class DrawSink;
class MessageTable;
struct AppSettings;

inline constexpr int a4_page_width = 4958;
// Proportions of the preview picture (A4 as 420 x 592).
inline constexpr int a4_preview_ratio_w = 420;
inline constexpr int a4_preview_ratio_h = 592;

// A camera photo of the weighing with its caption.
struct A4Photo {
    QImage image;
    QString caption;
};

// Everything the page shows.
struct A4Document {
    w_record rec;
    QList<w_record> parts; // the part rows of a multi-part weighing
    AxleData axles;
    QImage logo;        // null when there is none
    QStringList header; // company header lines 1 to 4
    QString place;      // the company's place name, may be empty
    QDateTime now;      // printed as the date of the document
    // Printed in the room between the body and the footer of a whole page,
    // three to a row; empty unless the settings ask for the photos.
    QList<A4Photo> photos;
};

// The three toggles of the preview.
struct A4Options {
    bool prices = false;
    bool axles = false;
    bool two_in_one = false;
};

// Draws the page; false when the body of a document runs into its footer
// (a full document with prices, carrier and remarks is longer than the band
// of one of the two reduced copies).
bool draw_a4_page(DrawSink& sink, const A4Document& doc, const A4Options& options,
                  const AppSettings& settings, const MessageTable& msg);

// Whether the page carries an axle section: the toggle is down, the weighing
// has no part rows and axles were kept for the step it prints (the first
// weighing of a receipt, the final weighing of any other kind).
bool a4_shows_axles(const A4Document& doc, const A4Options& options);

// The title: `setting` with its first "%typ%" (any case) replaced by "WZ" for
// an issue, "PZ" for a receipt and removed otherwise, then a blank and the
// document number.
QString a4_title(const QString& setting, int kind, const QString& weight_doc);
// "h godz. r min." from 59.5 minutes on, otherwise "r min." (rounded minutes,
// halves to even).
QString standing_time_text(const QDateTime& time_in, const QDateTime& time_out, const MessageTable& msg);
// The VAT rate with " %", except "zw." which stands alone.
QString vat_text(const QString& vat);
// The mass unit of the printed document: "Mg" or the unit of the weight display.
QString document_mass_unit(const AppSettings& settings);
// A footer line for a document in `unit`: the scale interval written in kg
// ("e = d = 20kg") is given in Mg or t on a document in those units
// ("e = d = 0.02Mg"); everything else stays as the settings have it.
QString footer_in_unit(const QString& line, const QString& unit);

} // namespace tx
