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

// Every file of the package, uncompressed; nullopt when the file is missing or
// not a zip package.
std::optional<ZipParts> read_zip(const QString& path);
// The package as bytes, each part deflated.
std::optional<QByteArray> write_zip(const ZipParts& parts);

} // namespace tx::report
