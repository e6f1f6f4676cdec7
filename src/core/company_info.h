#pragma once
// The company lines of the working directory's konfig.ini.

#include <QString>
#include <QStringList>

namespace tx {

// Everything about the company that the main window's header and the printed
// documents show, from section [firma] of the working directory's konfig.ini: header lines (linia1 to linia4; the ticket prints the first
// three), the place name printed before the date ("miejscowosc"), the logo
// ("logo", a PNG or JPG file; a relative name is taken from the working
// directory; empty when not configured) and the card holder lines of the
// waste cards ("posiadacz1" to "posiadacz3"). Missing keys give empty texts.
struct CompanyInfo {
    QStringList lines; // always 4 entries
    QString place;
    QString logo_path;        // absolute, or empty
    QStringList holder_lines; // always 3 entries
};
CompanyInfo load_company_info(const QString& working_dir);

} // namespace tx
