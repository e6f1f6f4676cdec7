/*
 * Builds the thermal printer's weighing ticket as a fixed sequence of text lines, turns it into
 * code page 852 bytes and writes those bytes as one whole file. ticket_text lays out the lines
 * from the weighing, the company header and the mass settings, and ticket_bytes only encodes that
 * text. write_ticket_file stores the bytes and turns a failed write into the message to show, and
 * sample_ticket_weighing supplies a made-up weighing for the test print.
 */
#include "print/ticket.h"

#include "core/app_settings.h"
#include "core/data_file.h"
#include "core/text_util.h"

#include <QDir>

namespace tx {

namespace {
// Line width handed to wrap_at_40 for the material name, the client name and the remarks.
constexpr int wrap_limit = 39;
const QString hyphens = QStringLiteral("---------------------------------");
} // namespace

QString ticket_text(const w_record& r, const QStringList& header, const AppSettings& settings) {
    const QString unit = settings.Masa_w_Mg ? QStringLiteral("Mg") : QStringLiteral("kg");
    // Masses use the configured number of decimals and the kg or Mg unit, padded on the left to 11
    // characters so the three mass lines align; for example 17000 with no decimals is "17000 kg",
    // eight characters, so three blanks go in front.
    auto mass = [&](double v) {
        return pad_left(format_fixed(v, settings.Ilosc_miejsc_dziesietnych) + u' ' + unit, 11);
    };
    QStringList lines;
    lines << QString() << hyphens;
    // header.value gives an empty string for a missing line, so the header block always has
    // exactly three lines.
    for (int i = 0; i < 3; ++i)
        lines << header.value(i);
    lines << hyphens << QString();
    lines << QStringLiteral("Kwit wagowy nr: ") + r.weight_doc;
    lines << QStringLiteral("Nr rej. pojazdu:  ") + r.registry;
    lines << QString();
    lines << QStringLiteral("Materiał:      ");
    lines << wrap_at_40(r.material_name, wrap_limit);
    if (!r.material_code.isEmpty())
        lines << QStringLiteral("Kod towaru: ") + r.material_code;
    lines << QString();
    lines << QStringLiteral("Kontrahent:   ");
    lines << wrap_at_40(r.client_name, wrap_limit);
    lines << QStringLiteral("Kod kontrahenta: ") + r.client_code;
    lines << QString() << QString();
    // A weighing without a valid exit time prints the label with nothing after it.
    lines << QStringLiteral("Czas ważenia: ") +
                 (r.time_out.isValid() ? r.time_out.toString(QStringLiteral("yyyy-MM-dd, HH:mm"))
                                       : QString());
    lines << QString();
    lines << QStringLiteral("Masa początkowa: ") + mass(r.weight_in);
    lines << QStringLiteral("Masa końcowa   : ") + mass(r.weight_out);
    lines << QStringLiteral("Masa netto:      ") + mass(r.weight_net);
    lines << QString();
    // The remarks label and the wrapped remarks appear only when there are remarks.
    if (!r.info.isEmpty())
        lines << QStringLiteral("Uwagi: ") << wrap_at_40(r.info, wrap_limit);
    lines << QString() << QString();
    // The extra CR LF after the join ends the last line too.
    return lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
}

QByteArray ticket_bytes(const w_record& r, const QStringList& header, const AppSettings& settings) {
    return to_cp852(ticket_text(r, header, settings));
}

QString write_ticket_file(const QString& path, const QByteArray& bytes) {
    if (write_bytes_atomic(path, bytes))
        return {};
    // The error text and the path in native form are separated by a CR, so they show on two lines.
    return write_error_text() + u'\r' + QDir::toNativeSeparators(path);
}

w_record sample_ticket_weighing(const QDateTime& now) {
    w_record r;
    r.weight_doc = QStringLiteral("TEST/0001");
    r.registry = QStringLiteral("XX 12345");
    r.material_name = QStringLiteral("Materiał testowy");
    r.material_code = QStringLiteral("T-01");
    r.client_name = QStringLiteral("Kontrahent testowy");
    r.client_code = QStringLiteral("K-01");
    r.time_in = now;
    r.time_out = now;
    r.kind = kind_receipt;
    r.weight_in = 32000;
    r.weight_out = 15000;
    r.weight_net = 17000;
    return r;
}

} // namespace tx
