/*
 * Works out where the data folder is and the paths of its fixed files. resolve_data_folder reads
 * the folder from the working directory's konfig.ini, or falls back to its "dane" subfolder.
 * DataFolder::at builds each file path by appending a file name to the folder. Both pass the
 * folder through with_separator, so it always ends in a separator.
 */
#include "core/data_folder.h"

#include "core/ini_file.h"

#include <QDir>

namespace tx {

namespace {
// Off Windows, backslashes become slashes first, so "C:\dane" becomes "C:/dane/".
QString with_separator(QString path) {
#ifndef Q_OS_WIN
    // Paths written for the Windows office PC use backslashes.
    path.replace(u'\\', u'/');
#endif
    if (!path.endsWith(u'/') && !path.endsWith(u'\\'))
        path += u'/';
    return path;
}
} // namespace

QString resolve_data_folder(const QString& working_dir) {
    const QString value = read_ini_value(QDir(working_dir).filePath(QStringLiteral("konfig.ini")),
                                         QStringLiteral("serwer"), QStringLiteral("folder_dane"), QString());
    // An empty value, whether the key is missing or set blank, falls back to the "dane" subfolder.
    if (value.isEmpty())
        return with_separator(QDir(working_dir).filePath(QStringLiteral("dane")));
    return with_separator(value);
}

DataFolder DataFolder::at(const QString& folder) {
    DataFolder d;
    d.folder = with_separator(folder);
    // Plain concatenation, correct only because d.folder was given its trailing separator on the
    // line before.
    auto f = [&](const char* name) { return d.folder + QString::fromUtf8(name); };
    d.plac = f("plac.txt");
    d.plac_p = f("plac_p.txt");
    d.klient = f("klient.txt");
    d.material = f("material.txt");
    d.opakowanie = f("opakowanie.txt");
    d.miasto = f("miasto.txt");
    d.info = f("info.txt");
    d.vat = f("vat.txt");
    d.operator_file = f("operator.txt");
    d.pojazdy = f("pojazdy.txt");
    d.pojazdy_tara = f("pojazdy_tara.txt");
    d.wzor_karty_ewidencji = f("WZOR_karty_ewidencji_odpadu.xls");
    d.wzor_karty_przekazania = f("WZOR_karty_przekazania_odpadu.xls");
    d.szablon = f("szablon.txt");
    d.auto_waga = f("auto_waga.txt");
    d.auto_waga_wl = f("auto_waga_wl.txt");
    d.nast_dok = f("nast_dok.txt");
    d.tr_i = f("tr_i_en.ini");
    d.tr_m = f("tr_m_en.ini");
    d.konfig = f("konfig.ini");
    d.tmp = f("tmp.txt");
    d.log = f("log.txt");
    return d;
}

} // namespace tx
