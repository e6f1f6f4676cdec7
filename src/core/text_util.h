#pragma once
// Small text and number conversions shared by every data file and window.

#include <QDateTime>
#include <QString>
#include <optional>

namespace tx {

// Field n (from 0) of a TAB-separated line; empty when the line has fewer fields.
QString get_field(QStringView line, int n);
// The same field as a view into the line, without a copy: for loops over
// tens of thousands of lines that only compare or index the field.
QStringView field_view(QStringView line, int n);
// Splits off the text before the first TAB: returns it and leaves the rest in `line`.
QString pop_field(QString& line);

QString remove_spaces(const QString& s);
// Without the spaces and tabs at either end (other white space stays, as in the INI files).
QString trim_blanks(QStringView s);
// Upper case for the nine Polish letters of code page 1250 and a to z; nothing else changes.
QString upper_pl(QStringView s);
char16_t upper_pl_char(char16_t c);
// Whether upper_pl(text) holds `upper_filter`, without making that copy:
// a report tests a hundred thousand fields.
bool contains_upper_pl(QStringView text, QStringView upper_filter);

// Upper case for a to z only (vehicle registrations).
QString upper_ascii(const QString& s);
QString comma_to_dot(QString s);
// Puts the system's decimal separator into a number text before it is converted.
QString to_local_decimal(const QString& s);
QString pad_left(const QString& s, int width);
QString pad_left_zeros(const QString& s, int width);
QString pad_right(const QString& s, int width);

// The system's decimal separator, detected once at start-up ('.' or ',').
QChar decimal_separator();
// Overrides the detected separator (start-up detection and tests).
void set_decimal_separator(QChar c);
QChar detect_decimal_separator();

// Number text to double; accepts "." or ","; blanks, thousands separators and
// trailing letters make it fail.
std::optional<double> to_number(const QString& s);
// Whole-text integer conversion; anything else fails.
std::optional<long long> to_integer(const QString& s);

// Fixed notation with `decimals` decimals, at most `significant` significant
// digits, "." as the point; halves go away from zero on the decimal value.
QString format_fixed(double value, int decimals, int significant = 8);

// "2024-03-05, 07:04:09"
QString format_datetime(const QDateTime& t);
// Reads the date and time by character position; nullopt when a part is not a number
// or the date is not valid.
std::optional<QDateTime> parse_datetime(const QString& s);

// Breaks a text longer than `limit` once, after the last blank or "-" within
// its first 40 characters (or after character 40), with CR LF.
QString wrap_at_40(const QString& s, int limit);

// Code page 852 bytes for the ticket printer: Polish letters through the code
// page table, "|" as the single vertical box line (179).
QByteArray to_cp852(const QString& s);

} // namespace tx
