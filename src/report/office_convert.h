#pragma once
// Conversion of spreadsheet files by the office suite (LibreOffice, run
// headless): the 97-2003 .xls files are read and written through it.

#include <QString>
#include <QTemporaryDir>
#include <memory>

namespace tx::report {

class OfficeConverter {
public:
    // nullptr when the office suite is not installed.
    static std::unique_ptr<OfficeConverter> find();

    // Converts `source` to the type of `target_extension` ("xlsx" or "xls")
    // and returns the new file, in a private folder that lives as long as
    // this object; empty (with `error`) when the conversion failed or timed out.
    QString convert(const QString& source, const QString& target_extension, QString* error);
    // A private folder for files handed to the conversion.
    QString work_folder() const { return work_.path(); }

    // How long one conversion may take, including the suite's start.
    static constexpr int timeout_ms = 120000;

private:
    explicit OfficeConverter(QString program) : program_(std::move(program)) {}
    QString program_;
    // Holds the suite's own user profile too, so that an office suite the
    // operator has open does not take the conversion over.
    QTemporaryDir work_;
    int runs_ = 0;
};

} // namespace tx::report
