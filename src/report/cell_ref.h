#pragma once
// Cell addresses of the spreadsheet files: "B12" and ranges "A5:IV5".

#include <QString>
#include <optional>

namespace tx::report {

// Column number (from 1) to its letters: 1 "A", 27 "AA", 256 "IV".
QString column_letters(int column);
QString cell_name(int row, int column);

struct CellPos {
    int row = 0;
    int column = 0;
    bool operator==(const CellPos&) const = default;
};
// "IV5" to {5, 256}; nullopt for anything else (a "$" before either part is allowed).
std::optional<CellPos> parse_cell_name(QStringView name);

struct CellRange {
    CellPos first;
    CellPos last;
};
// "A5:IV5" or a single cell; the corners in any order come out sorted.
std::optional<CellRange> parse_range(QStringView text);

} // namespace tx::report
