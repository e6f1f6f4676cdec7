/*
 * Tests the built-in message defaults and the MessageTable built from them. It checks how many
 * keys each form section holds, that every key starts with M_F, and exact sample texts. An unknown
 * key comes back as itself. load() overlays a translation file: a value replaces a default only
 * when it sits under that key's own section, keys and sections match in any case, and each load
 * starts again from the defaults.
 */
#include "core/message_defaults.h"
#include "core/message_table.h"

#include "core/data_file.h"

#include <QFile>
#include <QMap>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace tx;

TEST(MessageTable, HoldsEveryMessageUnderItsSection) {
    const QMap<QString, int> per_section_expected = {
        {"Fmain", 39},      {"Fweight", 31},
        {"Fmaterial", 3},   {"Fclient", 3},
        {"Fcar", 3},        {"Fnew_car", 3},
        {"Fnew_client", 3}, {"Fnew_material", 7},
        {"Fprint", 43},     {"Fprint_comportprinter", 1},
        {"Freport", 17},    {"Fparams", 38},
        {"Flogin", 14},     {"Fautoadd_weights", 3},
    };
    QMap<QString, int> per_section;
    // Counts the defaults per section, so a message moved to another section changes the map.
    for (const MessageDefault& m : message_defaults()) {
        ++per_section[QString::fromUtf8(m.section)];
        EXPECT_TRUE(QString::fromUtf8(m.key).startsWith("M_F")) << m.key;
    }
    EXPECT_EQ(per_section, per_section_expected);
    EXPECT_EQ(message_defaults().size(), 208u);
    // If two defaults shared a key, the table would hold fewer entries than message_defaults()
    // lists.
    EXPECT_EQ(MessageTable().size(), 208); // no key twice
}

TEST(MessageTable, DefaultsAreTheExactPolishTexts) {
    const MessageTable t;
    struct Case {
        const char* key;
        const char* text;
    } cases[] = {
        {"M_FMAIN_NO_PRINTER_INSTALLED",
         "Żadna drukarka nie jest zainstalowana. Program wymaga aby na komputerze "
         "była zainstalowana conajmniej jedna drukarka."},
        {"M_FMAIN_BEGINNING_WEIGHT_NOT_SELECTED2",
         "Wskaż najpierw ważenie początkowe z listy \"samochodów na placu\"."},
        {"M_FREPORT_PRINTER_TITLE", "Raport ważeń "},
        {"M_FREPORT_TITLE", "Raport ważeń końcowych przeprowadzonych w dniach: "},
        {"M_FPARAMS_WEIGHTDOC_FORMAT_HINT2", "%n%  - numer następnego dokumentu wagowego"},
        {"M_FPARAMS_ERROR_SAVING_COMPR_DATA7", "- brak pliku dane\\zip.exe"},
        {"M_FPARAMS_HELP_PRINT_HEADER2",
         "%typ%  - typ dokumentu: \"WZ\" lub \"PZ\", w zależności od ważenia: załadunek lub rozładunek"},
        {"M_FCAR_CONFIRM_PRINTING_REPORT", "Czy na pewno drukowa tabelę pojazdów?"},
        {"M_FNEW_CLI_SHORTNAME_CANT_BE_EMPTY", "Nazwa sktócona kontrahenta nie może być pusta!"},
        {"M_FAUTOADD_WEIGHTS_CONFIRM_DELETE_ALL_WEIGHTS", "Czy napewno usunąć wszystkie ważenia?"},
    };
    // The texts are compared character for character, trailing blanks, escapes and spelling
    // included.
    for (const Case& c : cases)
        EXPECT_EQ(t.text(QString::fromUtf8(c.key)), QString::fromUtf8(c.text)) << c.key;
    // An unknown key gives back the key itself rather than an empty text.
    EXPECT_EQ(t.text(u"M_NO_SUCH_KEY"), "M_NO_SUCH_KEY");
}

TEST(MessageTable, TranslationFileReplacesWhatItSupplies) {
    QTemporaryDir dir;
    const QString path = dir.filePath("tr_m_en.ini");
    // The file mixes a lower-case section and key, an empty value, a key under the wrong section,
    // and a single-quoted value.
    ASSERT_TRUE(write_lines_atomic(path, {
                                             "[freport]",
                                             "m_freport_report_is_empty = \"Report is empty!\"",
                                             "M_FREPORT_TITLE=",
                                             "M_FMAIN_SIMULATION=in the wrong section",
                                             "[FMAIN]",
                                             "M_FMAIN_NONE_WEIGHT2='<żadna>'",
                                         }));
    MessageTable t;
    t.load(path);
    // A lower-case key under a lower-case section still replaces the default, and the double
    // quotes are stripped.
    EXPECT_EQ(t.text(u"M_FREPORT_REPORT_IS_EMPTY"), "Report is empty!");
    // An empty value in the file replaces the default too; it does not fall back.
    EXPECT_EQ(t.text(u"M_FREPORT_TITLE"), "");
    EXPECT_EQ(t.text(u"M_FMAIN_NONE_WEIGHT2"), QString::fromUtf8("<żadna>"));
    // This key appears only under [freport] in the file, not under its own section, so the default
    // stays.
    EXPECT_EQ(t.text(u"M_FMAIN_SIMULATION"), "symulacja (przyciski -/+)");
    // Keys that the file does not mention keep their defaults.
    EXPECT_EQ(t.text(u"M_FREPORT_OVERWRITE"), "Plik docelowy już istnieje, czy nadpisać go?");
    // Loading adds no keys, even for lines that do not match.
    EXPECT_EQ(t.size(), 208);

    // Each load starts again from the defaults: a key taken out of the file,
    // or the whole file removed, brings the Polish text back.
    ASSERT_TRUE(write_lines_atomic(path, {"[Freport]", "M_FREPORT_TITLE=\"Weighing report: \""}));
    t.load(path);
    EXPECT_EQ(t.text(u"M_FREPORT_TITLE"), "Weighing report: ");
    // This key was in the earlier file but not in this one, so its default is back.
    EXPECT_EQ(t.text(u"M_FREPORT_REPORT_IS_EMPTY"), "Raport jest pusty!");
    ASSERT_TRUE(QFile::remove(path));
    t.load(path);
    EXPECT_EQ(t.text(u"M_FREPORT_TITLE"), "Raport ważeń końcowych przeprowadzonych w dniach: ");
}
