#pragma once
// Conversion of spreadsheet files by the office suite (LibreOffice, run
// headless): the 97-2003 .xls files are read and written through it.

#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <functional>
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
    // Several files in one run of the suite (it starts once: most of a
    // conversion's time). The results in the order of `sources`, an empty
    // one where that file failed (`errors` then holds the reason, by index);
    // `file_done` hears the count of files converted so far as it grows.
    QStringList convert_all(const QStringList& sources, const QString& target_extension,
                            const std::function<void(int done)>& file_done, QStringList* errors);
    // A private folder for files handed to the conversion.
    QString work_folder() const { return work_.path(); }

    // How long one conversion may take, including the suite's start; in a
    // run of several files, how long the next file may take.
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
