#pragma once
// Cell references moved down when a row is inserted into one sheet of a
// workbook, as a spreadsheet application's Insert moves them: in formulas of
// every sheet, in defined names, and in the sheet's own ranges.

#include <QString>

namespace tx::report {

struct RowInsert {
    QString sheet; // the sheet the row goes into
    int row = 0;   // the new row's number; rows from it on move down by one
};

// A range or list of ranges of the sheet itself ("A1:B2 D4").
QString shifted_refs(const QString& refs, int row);

// A formula written on the sheet `home`, with every reference to a moved row
// of the inserted-into sheet moved down. References naming a sheet ("Karta!A5",
// "'Karta 2'!A5:B7") follow that sheet; the others are on `home`. A defined
// name passes an empty `home`: its references always name their sheet.
QString shifted_formula(const QString& formula, const RowInsert& insert, const QString& home);

} // namespace tx::report
