#pragma once
// The spreadsheet the reports write: a workbook of sheets, cells addressed by
// row and column (both from 1) on the active sheet, saved as .xlsx or .xls.
// The reports drive it operation by operation, in the order their layout
// needs; the engine behind it is chosen at start-up.

#include <QString>
#include <QVariant>
#include <functional>
#include <memory>
#include <vector>

namespace tx::ui {

class Spreadsheet {
public:
    virtual ~Spreadsheet() = default;

    // A new workbook of three empty sheets; the first is active.
    virtual void new_workbook() = 0;
    // Opens an existing workbook file, which then becomes the target of save().
    // False (with error()) when it cannot be read.
    virtual bool open(const QString& path) = 0;

    // Sheets, numbered from 1 in workbook order.
    virtual int sheet_count() const = 0;
    // Deletes sheet n; the sheets after it move up one number. The last
    // remaining sheet cannot be deleted (false).
    virtual bool delete_sheet(int n) = 0;
    // Makes sheet n the active (and selected) sheet.
    virtual void select_sheet(int n) = 0;
    virtual void set_sheet_name(int n, const QString& name) = 0;
    virtual QString sheet_name(int n) const = 0;
    // A new empty sheet before the selected one; it becomes active.
    virtual void add_sheet() = 0;

    // Cells of the active sheet.
    virtual void set_text(int row, int column, const QString& text) = 0;
    virtual void set_number(int row, int column, double value) = 0;
    // A number (double), a text (QString) or an invalid value for an empty cell.
    virtual QVariant value(int row, int column) const = 0;
    // The invariant format code, e.g. "#,##0.00" (shown as "1 234,50" by a
    // Polish spreadsheet).
    virtual void set_number_format(int row, int column, const QString& code) = 0;
    // Bold font over a range written like "A5:IV5" (or a single cell "B2").
    // False for a range that is not of that form.
    virtual bool set_bold(const QString& range) = 0;
    // Width in characters, as a spreadsheet shows it (10.71 is the usual default).
    virtual void set_column_width(int column, double width) = 0;
    // Inserts an empty row at `row`: the cells, merged ranges and row heights
    // from that row on move down by one. The new row continues the table
    // above it: the row above's cell formats, height and the merged ranges
    // within that row repeat on it. False (with error()), changing nothing,
    // when the sheet's last row holds cells that would fall off the sheet.
    virtual bool insert_row(int row) = 0;

    // Saves to the opened file; save_as to a new name, which the following
    // save() keeps. The file type follows the extension (.xls or .xlsx). The
    // target is replaced only once the complete new file exists. False (with
    // error()) on failure.
    virtual bool save() = 0;
    virtual bool save_as(const QString& path) = 0;
    // What went wrong in the last failed operation, for the operator.
    virtual QString error() const = 0;

    // Saves of .xls files go through the office suite, whose start is most
    // of their time; a run of files can be written together. After
    // hold_legacy_saves() such a save only stages its file (and succeeds);
    // write_held_saves() converts every staged file in one run of the suite,
    // telling `file_done` (done, total) as files are finished, writes each to
    // its target and returns those it could not write, with the reason.
    // Saves are written one by one again after it.
    struct HeldFailure {
        QString path;
        QString error;
    };
    virtual void hold_legacy_saves() {}
    virtual std::vector<HeldFailure> write_held_saves(const std::function<void(int done, int total)>& file_done) {
        (void)file_done;
        return {};
    }
};

class SpreadsheetFactory {
public:
    virtual ~SpreadsheetFactory() = default;
    // A spreadsheet ready for use, or nullptr when the engine needed for the
    // file type cannot be started (`legacy_xls`: files of the 97-2003 format).
    virtual std::unique_ptr<Spreadsheet> start(bool legacy_xls) = 0;
};

} // namespace tx::ui
