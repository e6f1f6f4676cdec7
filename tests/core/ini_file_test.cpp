/*
 * Tests IniFile parsing and lookup. Sections and keys match in any case, and text before any
 * section is kept under the empty section name. Surrounding quotes are stripped, the first of
 * repeated keys wins, and values are cut at 2047 characters. Files are read from disk as UTF-8
 * when the bytes are valid UTF-8 and as CP1250 otherwise. Each case asks both value() with a
 * fallback and contains(), so a missing key must give the fallback and report false.
 */
#include "core/ini_file.h"

#include "core/data_file.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace tx;

TEST(IniFile, ReadsValuesByTheWindowsRules) {
    // CRLF and LF endings are mixed in one text. "[broken" has no closing bracket and starts no
    // section, so the key after it still belongs to Freport.
    const IniFile ini = IniFile::parse("top=before any section\r\n"
                                       "[Fmain]\r\n"
                                       "  Caption  =  \"  Waga  \"  \r\n"
                                       "BBok='OK'\r\n"
                                       "half=\"open\r\n"
                                       "mixed=\"x'\r\n"
                                       "lone=\"\r\n"
                                       "inner=a \"b\" c\r\n"
                                       "empty=\r\n"
                                       "quoted_empty=\"\"\r\n"
                                       "twice=first\r\n"
                                       "twice=second\r\n"
                                       "; comment=no\r\n"
                                       "no equals sign\r\n"
                                       "=no key\r\n"
                                       "a=b=c\r\n"
                                       "[ Freport ]\n"
                                       "M_X=\tz tabulatorem\t\n"
                                       "[broken\n"
                                       "after_broken=still Freport\n");
    struct Case {
        const char* section;
        const char* key;
        const char* expected; // nullptr: missing, the fallback comes back
    } cases[] = {
        {"", "top", "before any section"},
        {"Fmain", "Caption", "  Waga  "}, // blanks outside the quotes go, inside stay
        {"FMAIN", "caption", "  Waga  "},
        {"fmain", "bbok", "OK"},
        {"Fmain", "half", "\"open"},
        {"Fmain", "mixed", "\"x'"},
        {"Fmain", "lone", "\""},
        {"Fmain", "inner", "a \"b\" c"},
        {"Fmain", "empty", ""},
        {"Fmain", "quoted_empty", ""},
        {"Fmain", "twice", "first"},
        {"Fmain", "; comment", nullptr},
        {"Fmain", "no equals sign", nullptr},
        {"Fmain", "a", "b=c"},
        {"Fmain", "M_X", nullptr},
        {"freport", "m_x", "z tabulatorem"},
        {"Freport", "after_broken", "still Freport"},
        {"broken", "after_broken", nullptr},
        {"Nowhere", "Caption", nullptr},
    };
    // Quotes are stripped only when the value starts and ends with the same mark. "\"open" and
    // "\"x'" keep theirs, a lone quote stays as one character, and quotes inside a value stay.
    for (const Case& c : cases) {
        const QString fallback = "<fallback>";
        const QString expected = c.expected ? QString::fromUtf8(c.expected) : fallback;
        // M_X is missing under Fmain because it was defined under Freport. "a=b=c" splits at the
        // first equals sign only.
        EXPECT_EQ(ini.value(c.section, c.key, fallback), expected) << c.section << "/" << c.key;
        EXPECT_EQ(ini.contains(c.section, c.key), c.expected != nullptr) << c.section << "/" << c.key;
    }
}

TEST(IniFile, ValuesAreCutAt2047Characters) {
    const QString long_value(3000, u'x');
    const IniFile ini = IniFile::parse("[S]\nk=" + long_value + "\nq=\"" + long_value + "\"\n");
    // The plain and the quoted form both come back as exactly 2047 x's, with no quote left over.
    EXPECT_EQ(ini.value("S", "k"), long_value.left(2047));
    EXPECT_EQ(ini.value("S", "q"), long_value.left(2047));
}

TEST(IniFile, LoadsCp1250FilesAndMissingFilesGiveTheFallback) {
    QTemporaryDir dir;
    const QString path = dir.filePath("tr_i_en.ini");
    // write_lines_atomic writes CP1250, so this file exercises the fallback decoding, and the
    // lookups use upper-case names.
    ASSERT_TRUE(write_lines_atomic(path, {"[Fmain]", "Caption=Ważenie żółć"}));
    EXPECT_EQ(read_ini_value(path, "FMAIN", "CAPTION", "x"), QString::fromUtf8("Ważenie żółć"));
    EXPECT_EQ(read_ini_value(dir.filePath("brak.ini"), "Fmain", "Caption", "x"), "x");
}

TEST(IniFile, TextIsUtf8WhenValidOtherwiseCp1250) {
    // The first text is valid UTF-8. The second carries a BOM that does not reach the result. The
    // third is not valid UTF-8, so it is read as CP1250. ASCII decodes the same either way.
    EXPECT_EQ(decode_ini_text(QByteArray("linia1=Przedsi\xC4\x99" "biorstwo")), QString::fromUtf8("linia1=Przedsiębiorstwo"));
    EXPECT_EQ(decode_ini_text(QByteArray("\xEF\xBB\xBF" "a=\xC5\x81\xC3\xB3" "d\xC5\xBA")), QString::fromUtf8("a=Łódź"));
    EXPECT_EQ(decode_ini_text(QByteArray("a=\xA3\xF3" "d\x9F")), QString::fromUtf8("a=Łódź"));
    EXPECT_EQ(decode_ini_text(QByteArray("plain=ascii")), QString("plain=ascii"));
}
