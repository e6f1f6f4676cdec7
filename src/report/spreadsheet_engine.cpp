#include "report/spreadsheet_engine.h"

#include "report/office_convert.h"
#include "report/xlsx_workbook.h"

namespace tx::report {

std::unique_ptr<ui::Spreadsheet> SpreadsheetEngine::start(bool legacy_xls) {
    auto converter = OfficeConverter::find();
    if (legacy_xls && !converter)
        return nullptr;
    return std::make_unique<XlsxWorkbook>(std::move(converter));
}

} // namespace tx::report
