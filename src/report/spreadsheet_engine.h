#pragma once
// The spreadsheet engine the program starts for its reports: the own .xlsx
// engine, with the office suite's conversion for .xls files.

#include "ui/spreadsheet.h"

namespace tx {
struct AppContext;
}

namespace tx::report {

// The workbook a report writes into, from the context's engine; when the
// spreadsheet application cannot be started the operator is told so and the
// answer is empty.
std::unique_ptr<ui::Spreadsheet> start_report_workbook(AppContext& ctx, bool legacy_xls);

class SpreadsheetEngine : public ui::SpreadsheetFactory {
public:
    // Fails only when .xls files are needed and the office suite is missing.
    std::unique_ptr<ui::Spreadsheet> start(bool legacy_xls) override;
};

} // namespace tx::report
