#pragma once
// A data folder worth archiving and an independent look into the archives made
// from it (Python's zipfile, not the library that wrote them).

#include "core/data_file.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QString>
#include <QStringList>

namespace tx::test {

inline void write_file(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    if (f.open(QIODevice::WriteOnly))
        f.write(bytes);
}

inline QByteArray file_bytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Fills `folder` with text files and with what must stay out of an archive;
// returns the text files by name with their bytes.
inline QMap<QString, QByteArray> fill_data_folder(const QString& folder, int big_lines = 40000) {
    QMap<QString, QByteArray> texts;
    texts["plac.txt"] = encode_1250(QStringLiteral("dw-1/2024\tKR12345\tŻółć gęślą\r\n"));
    texts["pusty.txt"] = QByteArray();
    texts["Klient.TXT"] = encode_1250(QStringLiteral("Łódź\tul. Świętego\r\n"));
    QByteArray month;
    // 64 bits: i * 7919 passes the int range at 271,000 lines.
    for (int i = 0; i < big_lines; ++i)
        month += "dw-" + QByteArray::number(i) + "/2024\tWA" + QByteArray::number(qint64(i) * 7919 % 100000) +
                 "\t2024-03-05, 07:04:09\t24580\t10000\t14580\r\n";
    texts["202403.txt"] = month;
    for (auto it = texts.cbegin(); it != texts.cend(); ++it)
        write_file(folder + it.key(), it.value());
    write_file(folder + "konfig.ini", "Archiwizacja_auto=1\r\n");
    write_file(folder + "wzor_karty.xls", "not text");
    QDir(folder).mkpath("stare");
    write_file(folder + "stare/202301.txt", "old\r\n");
    return texts;
}

// Every file directly in `folder`, by name with its bytes.
inline QMap<QString, QByteArray> folder_files(const QString& folder) {
    QMap<QString, QByteArray> files;
    for (const QString& name : QDir(folder).entryList(QDir::Files | QDir::Hidden))
        files[name] = file_bytes(QDir(folder).filePath(name));
    return files;
}

// Extracts the archive with Python's zipfile after its own CRC test; the
// extracted files, or an empty map with `error` set.
inline QMap<QString, QByteArray> extract_independently(const QString& zip, const QString& out,
                                                       QString* error) {
    QProcess p;
    p.start("python3", {"-c",
                        "import sys, zipfile\n"
                        "z = zipfile.ZipFile(sys.argv[1])\n"
                        "bad = z.testzip()\n"
                        "if bad: sys.exit('bad entry ' + bad)\n"
                        "z.extractall(sys.argv[2])\n",
                        zip, out});
    p.waitForFinished(60000);
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        *error = QString::fromUtf8(p.readAllStandardError());
        return {};
    }
    QMap<QString, QByteArray> files;
    QDir dir(out);
    for (const QString& name : dir.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden))
        files[name] =
            QFileInfo(dir.filePath(name)).isDir() ? QByteArray("<folder>") : file_bytes(dir.filePath(name));
    return files;
}

} // namespace tx::test
