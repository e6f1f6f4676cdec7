/*
 * Creates the report workbook engine. The workbook is given whatever office converter was found,
 * even none, but legacy .xls output requires one, so that case fails. start_report_workbook shows
 * an error for any failure, including a context that has no factory.
 */
#include "report/spreadsheet_engine.h"

#include "core/app_context.h"

#include "report/office_convert.h"
#include "report/xlsx_workbook.h"

namespace tx::report {

std::unique_ptr<ui::Spreadsheet> SpreadsheetEngine::start(bool legacy_xls) {
    auto converter = OfficeConverter::find();
    if (legacy_xls && !converter)
        return nullptr;
    return std::make_unique<XlsxWorkbook>(std::move(converter));
}

std::unique_ptr<ui::Spreadsheet> start_report_workbook(AppContext& ctx, bool legacy_xls) {
    auto book = ctx.spreadsheets ? ctx.spreadsheets->start(legacy_xls) : nullptr;
    if (!book)
        ctx.dialogs->error(ctx.msg(u"M_FREPORT_NOEXCEL_ERROR"));
    return book;
}

} // namespace tx::report
