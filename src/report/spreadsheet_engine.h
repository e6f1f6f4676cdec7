#pragma once
// The spreadsheet engine the program starts for its reports: the own .xlsx
// engine, with the office suite's conversion for .xls files.

#include "ui/spreadsheet.h"

namespace tx::report {

class SpreadsheetEngine : public ui::SpreadsheetFactory {
public:
    // Fails only when .xls files are needed and the office suite is missing.
    std::unique_ptr<ui::Spreadsheet> start(bool legacy_xls) override;
};

} // namespace tx::report
