// Spreadsheet packages opened as forms (.xlsx).
// Invariant: opening any file either gives a workbook that takes the report's
// operations and saves, and whose saved file opens again with the values
// written, or fails with "Błąd odczytu pliku: <file>" and leaves a new
// workbook that saves; never a crash, a leak or memory beyond the limits.

#include "fuzz_support.h"
#include "report/xlsx_workbook.h"

using namespace tx;
using namespace tx::report;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString path = fuzz::put_file(QStringLiteral("wzor.xlsx"), fuzz::bytes(data, size));
    const QString saved = fuzz::folder() + QStringLiteral("/karta.xlsx");
    XlsxWorkbook book;
    if (!book.open(path)) {
        FUZZ_CHECK(book.error().startsWith(QStringLiteral("Błąd odczytu pliku: ")));
        FUZZ_CHECK(book.sheet_count() == 3);
        FUZZ_CHECK(book.save_as(saved));
        return 0;
    }
    FUZZ_CHECK(book.sheet_count() >= 1);
    for (int n = 1; n <= book.sheet_count(); ++n) {
        book.select_sheet(n);
        (void)book.sheet_name(n);
        for (int row = 1; row <= 20; ++row)
            for (int column = 1; column <= 20; ++column)
                (void)book.value(row, column);
    }
    // What a transfer card does: cells, a row inserted into a table, formats.
    book.select_sheet(1);
    book.set_text(3, 16, QStringLiteral("Karta nr 7"));
    book.insert_row(19);
    book.set_number(18, 12, 12.5);
    book.set_number_format(18, 12, QStringLiteral("#,##0.00"));
    book.set_bold(QStringLiteral("A5:IV5"));
    book.set_column_width(1, 10.71);
    book.add_sheet();
    FUZZ_CHECK(book.delete_sheet(1));
    FUZZ_CHECK(book.save_as(saved));

    XlsxWorkbook again;
    FUZZ_CHECK(again.open(saved));
    again.select_sheet(1);
    FUZZ_CHECK(again.value(3, 16).toString() == QStringLiteral("Karta nr 7"));
    FUZZ_CHECK(again.value(18, 12).toDouble() == 12.5);
    return 0;
}
