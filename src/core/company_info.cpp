/*
 * Reads section [firma] of konfig.ini in the given directory into a CompanyInfo, one ini lookup
 * for each header line, place, logo and holder line.
 */
#include "core/company_info.h"

#include "core/ini_file.h"

#include <QDir>

namespace tx {

CompanyInfo load_company_info(const QString& working_dir) {
    const QDir dir(working_dir);
    const IniFile ini = IniFile::load(dir.filePath(QStringLiteral("konfig.ini")));
    const QString section = QStringLiteral("firma");
    CompanyInfo info;
    for (int i = 1; i <= 4; ++i)
        info.lines << ini.value(section, QStringLiteral("linia%1").arg(i));
    info.place = ini.value(section, QStringLiteral("miejscowosc"));
    const QString logo = ini.value(section, QStringLiteral("logo"));
    // A relative logo name is resolved against the working directory; an absolute one is kept and
    // only cleaned.
    if (!logo.isEmpty())
        info.logo_path = QDir::cleanPath(dir.absoluteFilePath(logo));
    for (int i = 1; i <= 3; ++i)
        info.holder_lines << ini.value(section, QStringLiteral("posiadacz%1").arg(i));
    return info;
}

} // namespace tx
