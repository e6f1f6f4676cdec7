/*
 * Tests StationFile, which parses an INI-like station configuration and remembers each value's
 * line number. It builds error text that points at a value's line. It rewrites one section while
 * keeping every other line, and it saves back in the encoding the file was read in. parse takes
 * text that is already decoded, while load reads a path and save_values writes back to it.
 */
#include "core/station_file.h"

#include "core/data_file.h"

#include <QFile>
#include <QSysInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace tx;

namespace {

// The sample holds a comment line, blank lines, a repeated key in Dziennik, and a value full of
// equals signs, semicolons and braces. Only the first equals sign may split a line.
const char* sample = "; stanowisko przy wadze 2\r\n"
                     "[stacja]\r\n"
                     "nazwa = Waga Północ \r\n"
                     "\r\n"
                     "[Dziennik]\r\n"
                     "wlaczony=1\r\n"
                     "odbc=DRIVER={PostgreSQL Unicode};SERVER=10.0.0.5;PWD={a=b;c}\r\n"
                     "wlaczony=0\r\n"
                     "\r\n"
                     "[usluga]\r\n"
                     "port=8080\r\n";

} // namespace

TEST(StationFile, ReadsValuesWithTheirLines) {
    const StationFile f = StationFile::parse("konfig_net.txt", QString::fromUtf8(sample));
    struct Case {
        const char* section;
        const char* key;
        const char* value; // nullptr: missing
        int line;
    } cases[] = {
        {"stacja", "nazwa", "Waga Północ", 3},
        {"dziennik", "WLACZONY", "1", 6}, // sections and keys in any case; the first counts
        {"dziennik", "odbc", "DRIVER={PostgreSQL Unicode};SERVER=10.0.0.5;PWD={a=b;c}", 7},
        {"usluga", "port", "8080", 11},
        {"usluga", "nazwa", nullptr, 0},
        {"brak", "port", nullptr, 0},
    };
    for (const Case& c : cases) {
        const auto v = f.find(c.section, c.key);
        ASSERT_EQ(v.has_value(), c.value != nullptr) << c.section << "/" << c.key;
        if (!v)
            continue;
        EXPECT_EQ(v->value, QString::fromUtf8(c.value));
        EXPECT_EQ(v->line, c.line);
    }
    EXPECT_EQ(f.station_name(), QString::fromUtf8("Waga Północ"));
    // With no name in the file, the station name is the machine's host name.
    EXPECT_EQ(StationFile::parse("x", "").station_name(), QSysInfo::machineHostName());

    // The text shows the file name, the line, and the section and key as asked for, not as spelled
    // in the file.
    const QString text = f.bad_value_text("dziennik", "wlaczony", "Dozwolone wartości: 0 lub 1.");
    EXPECT_TRUE(text.contains("konfig_net.txt, wiersz 6")) << text.toStdString();
    EXPECT_TRUE(text.contains("[dziennik] wlaczony=1")) << text.toStdString();
}

TEST(StationFile, SavingASectionKeepsEveryOtherLine) {
    const StationFile f = StationFile::parse("x", QString::fromUtf8(sample));
    // A key in place keeps its line; a repeated one goes; a new one follows the section's last key.
    EXPECT_EQ(f.with_values("dziennik", {{"wlaczony", "0"}, {"limit_czasu", "7"}}),
              QString::fromUtf8("; stanowisko przy wadze 2\r\n[stacja]\r\nnazwa = Waga Północ \r\n\r\n"
                                "[Dziennik]\r\nwlaczony=0\r\nodbc=DRIVER={PostgreSQL Unicode};SERVER=10.0.0.5;"
                                "PWD={a=b;c}\r\nlimit_czasu=7\r\n\r\n[usluga]\r\nport=8080\r\n"));
    // A missing section is added at the end.
    EXPECT_EQ(StationFile::parse("x", "[stacja]\nnazwa=A").with_values("dziennik", {{"wlaczony", "1"}}),
              "[stacja]\r\nnazwa=A\r\n\r\n[dziennik]\r\nwlaczony=1\r\n");
}

TEST(StationFile, SavesInTheEncodingItWasWrittenIn) {
    QTemporaryDir dir;
    const QString utf8_path = dir.filePath("utf8.txt");
    const QString cp1250_path = dir.filePath("cp1250.txt");
    {
        QFile a(utf8_path), b(cp1250_path);
        ASSERT_TRUE(a.open(QIODevice::WriteOnly) && b.open(QIODevice::WriteOnly));
        a.write(QString::fromUtf8("[stacja]\nnazwa=Łódź\n").toUtf8());
        // One file is written as UTF-8 with LF endings, the other as CP1250 with CRLF endings.
        b.write(encode_1250(QString::fromUtf8("[stacja]\r\nnazwa=Łódź\r\n")));
    }
    for (const QString& path : {utf8_path, cp1250_path}) {
        const StationFile f = StationFile::load(path);
        ASSERT_TRUE(f.exists());
        // The value has non-ASCII letters, so the wrong encoding would change it on reading back.
        ASSERT_TRUE(f.save_values("dziennik", {{"odbc", QString::fromUtf8("DSN=waga;PWD=żółw")}}));
        const StationFile back = StationFile::load(path);
        EXPECT_EQ(back.station_name(), QString::fromUtf8("Łódź")) << path.toStdString();
        EXPECT_EQ(back.value("dziennik", "odbc"), QString::fromUtf8("DSN=waga;PWD=żółw")) << path.toStdString();
    }
    QFile a(utf8_path);
    ASSERT_TRUE(a.open(QIODevice::ReadOnly));
    // The UTF-8 file still holds the multi-byte UTF-8 bytes after the save.
    EXPECT_TRUE(a.readAll().contains("\xC5\x81\xC3\xB3""d\xC5\xBA")); // still UTF-8

    // A missing path loads without failing, and exists() reports false.
    EXPECT_FALSE(StationFile::load(dir.filePath("brak.txt")).exists());
}
