#pragma once
// Spreadsheet files read back by an independent reader: workbook_probe.py
// (Python's openpyxl for .xlsx, xlrd for .xls) describes a file as JSON.

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStringList>
#include <gtest/gtest.h>

namespace tx::test {

inline QByteArray run_workbook_probe(const QString& mode, const QString& path) {
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"), // Debian's, with its openpyxl and xlrd

            {QStringLiteral(TARVOMEX_SOURCE_DIR "/tests/report/workbook_probe.py"), mode, path});
    p.waitForFinished(60000);
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    return p.readAllStandardOutput();
}

inline QJsonObject read_workbook(const QString& path) {
    return QJsonDocument::fromJson(run_workbook_probe(QStringLiteral("read"), path)).object();
}
inline QJsonObject sheet_of(const QJsonObject& book, int index) {
    return book["sheets"].toArray()[index].toObject();
}
inline QJsonObject cell_of(const QJsonObject& sheet, const char* name) {
    return sheet["cells"].toObject()[QString::fromLatin1(name)].toObject();
}
inline QStringList sheet_names(const QJsonObject& book) {
    QStringList names;
    for (const auto s : book["sheets"].toArray())
        names << s.toObject()["name"].toString();
    return names;
}

} // namespace tx::test
