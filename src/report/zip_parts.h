#pragma once
// The parts of a zip package (an .xlsx file) held in memory, in their order.

#include <QByteArray>
#include <QString>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tx::report {

struct ZipPart {
    std::string name;
    QByteArray data;
};
using ZipParts = std::vector<ZipPart>;

// How much a package may hold before it is refused. The uncompressed sizes are
// counted as the data is inflated, never taken from the package's own
// declarations, so a zip bomb stops at the limit instead of filling memory.
struct ZipLimits {
    qint64 package_bytes = 0; // the file itself
    qint64 part_bytes = 0;    // one part, uncompressed
    qint64 total_bytes = 0;   // all parts together, uncompressed
    qint64 parts = 0;         // number of parts
};

// Why a package could not be read.
enum class PackageFault {
    unreadable,    // missing, or the file cannot be opened
    not_a_package, // not a zip file (or not a spreadsheet, said by the caller)
    damaged,       // a zip file with broken or inconsistent data
    too_large,     // over one of the limits
};

struct ZipRead {
    ZipParts parts;
    std::optional<PackageFault> fault; // empty when every part was read
    QString detail;                    // for the operator, when a limit was hit
};

// Every file of the package, uncompressed, within `limits`.
ZipRead read_zip(const QString& path, const ZipLimits& limits);
// The package as bytes, each part deflated.
std::optional<QByteArray> write_zip(const ZipParts& parts);

// "12 MB": a limit as the operator reads it.
QString megabytes(qint64 bytes);

} // namespace tx::report
