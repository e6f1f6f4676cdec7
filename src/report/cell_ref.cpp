/*
 * Converts column numbers to letter names and back, and parses A1-style cell and range text into
 * row and column numbers. Parsing rejects anything outside the largest sheet size.
 */
#include "report/cell_ref.h"

#include <algorithm>

namespace tx::report {

namespace {
// The largest sheet the file format allows.
constexpr int max_rows = 1048576;
constexpr int max_columns = 16384;
} // namespace

QString column_letters(int column) {
    QString letters;
    // Letters form a base-26 number without a zero digit; for example 28 gives (27 % 26) = 1, "B",
    // then n = 27 / 26 = 1 gives "A", so "AB". Zero or a negative column gives an empty string.
    for (int n = column; n > 0; n = (n - 1) / 26)
        letters.prepend(QChar(u'A' + (n - 1) % 26));
    return letters;
}

QString cell_name(int row, int column) {
    return column_letters(column) + QString::number(row);
}

std::optional<CellPos> parse_cell_name(QStringView name) {
    qsizetype i = 0;
    if (i < name.size() && name[i] == u'$')
        ++i;
    long long column = 0;
    const qsizetype letters_start = i;
    // Letters are read case-insensitively, so "iv5" parses like "IV5".
    for (; i < name.size() && name[i].toUpper() >= u'A' && name[i].toUpper() <= u'Z'; ++i)
        column = column * 26 + (name[i].toUpper().unicode() - u'A' + 1);
    // No letters, or more than three, is rejected.
    if (i == letters_start || i - letters_start > 3)
        return std::nullopt;
    if (i < name.size() && name[i] == u'$')
        ++i;
    bool ok = false;
    const QStringView digits = name.mid(i);
    // Checking the first character rejects a sign such as "+5" or "-5" that toLongLong would
    // accept; trailing non-digits make toLongLong fail.
    if (digits.isEmpty() || !digits.front().isDigit())
        return std::nullopt;
    const long long row = digits.toLongLong(&ok);
    // For example "XFE1" gives column 16385, one past the limit, and is rejected.
    if (!ok || row < 1 || row > max_rows || column > max_columns)
        return std::nullopt;
    return CellPos{int(row), int(column)};
}

std::optional<CellRange> parse_range(QStringView text) {
    const qsizetype colon = text.indexOf(u':');
    const auto a = parse_cell_name(colon < 0 ? text : text.left(colon));
    const auto b = colon < 0 ? a : parse_cell_name(text.mid(colon + 1));
    if (!a || !b)
        return std::nullopt;
    // "C3:A1" comes out as A1 to C3; text without a colon gives a range of one cell.
    return CellRange{{std::min(a->row, b->row), std::min(a->column, b->column)},
                     {std::max(a->row, b->row), std::max(a->column, b->column)}};
}

} // namespace tx::report
