#pragma once
// The weighing ticket of the thermal printer: fixed text lines, converted to
// code page 852 and written as the whole content of norvel.txt in the
// working directory.

#include "weighing/w_record.h"

#include <QByteArray>
#include <QDateTime>
#include <QStringList>

namespace tx {

struct AppSettings;

inline constexpr const char* ticket_file_name = "norvel.txt";

// The ticket text, every line ended by CR LF. `header` holds the three
// company lines (missing ones print as empty lines).
QString ticket_text(const w_record& r, const QStringList& header, const AppSettings& settings);

// The bytes of the ticket file: the text in code page 852.
QByteArray ticket_bytes(const w_record& r, const QStringList& header, const AppSettings& settings);

// Writes the ticket file in one step (a failed write leaves the old file
// intact). Returns an empty text on success, otherwise the error to show.
QString write_ticket_file(const QString& path, const QByteArray& bytes);

// The sample weighing of the test print.
w_record sample_ticket_weighing(const QDateTime& now);

} // namespace tx
