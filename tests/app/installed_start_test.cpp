/*
 * Tests how the program starts: which working folder it picks from the current folder, the
 * installed default data and the user's home folder, how it answers help and version requests on
 * the command line, and how the main window's caption carries the version. The fixture builds a
 * fresh temporary tree for each test, with installed defaults including a read-only file and a
 * nested folder, an empty start folder, and a user folder path that does not exist yet.
 * choose_working_folder is called with these three paths, and each test checks the folder it
 * chose, its error text and what ended up on disk.
 */
#include "app/main_window.h"
#include "app/startup.h"
#include "support/workspace.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace tx;

namespace {

// A fatal assertion here only leaves this helper, so a failed mkpath or open still lets the
// calling test run on and fail at its own checks.
void write_file(const QString& path, const QByteArray& bytes) {
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// The "<missing>" marker makes a comparison with expected content fail visibly, rather than an
// absent file reading as empty bytes.
QByteArray read_file(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// An installed program's tree: read-only default data (as the package
// installs it, owned by root) and a user's home folder, both in a temporary
// folder.
class WorkingFolderTest : public ::testing::Test {
protected:
    // Lines end in CRLF so the copy can be checked byte for byte, and the file under wzory makes
    // the copy reach into a subfolder.
    void SetUp() override {
        ASSERT_TRUE(tmp.isValid());
        write_file(installed + "/vat.txt", "23\r\n8\r\n");
        write_file(installed + "/konfig.ini", "[Ustawienia]\r\nMasa_w_Mg=0\r\n");
        write_file(installed + "/wzory/karta.xlsx", "PK\x03\x04");
        // vat.txt is read-only for everyone, as installed data is; the first-run test then expects
        // the user's copy of it to be writable.
        QFile::setPermissions(installed + "/vat.txt", QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
        ASSERT_TRUE(QDir().mkpath(start));
    }

    // tmp must be declared before the paths, because members are initialised in declaration order
    // and the paths are built from tmp.
    QTemporaryDir tmp;
    const QString installed = tmp.filePath("usr/share/tarvomex/dane");
    const QString start = tmp.filePath("start");
    // user is never created here, so the tests can check whether choose_working_folder made it.
    const QString user = tmp.filePath("home/Tarvomex");
};

// Each case must keep the current folder with no error: one that has its own konfig.ini, an empty
// installed path, and an installed path that does not exist.
TEST_F(WorkingFolderTest, StaysInTheCurrentFolderWithKonfigIniOrWithoutInstalledData) {
    const QString with_konfig = tmp.filePath("stanowisko");
    write_file(with_konfig + "/konfig.ini", "[serwer]\r\nfolder_dane=/srv/waga/dane\r\n");
    struct Case {
        QString current, installed_data;
    } cases[] = {
        {with_konfig, installed},                 // an installer's folder, as always
        {start, QString()},                       // a build in a clone
        {start, tmp.filePath("brak/dane")},       // a copy whose defaults are not installed
    };
    for (const Case& c : cases) {
        const WorkingFolder chosen = choose_working_folder(c.current, c.installed_data, user);
        EXPECT_EQ(chosen.path, c.current);
        EXPECT_FALSE(chosen.error);
    }
    EXPECT_FALSE(QFileInfo::exists(user)) << "nothing is created outside the current folder";
}

// Run twice: the first run copies the whole installed tree into user/dane, and the second must
// leave the user's changed vat.txt and the missing konfig.ini exactly as they are.
TEST_F(WorkingFolderTest, FirstRunCopiesTheInstalledDataAndLaterRunsKeepTheUsersOwn) {
    const WorkingFolder first = choose_working_folder(start, installed, user);
    ASSERT_FALSE(first.error) << first.error->toStdString();
    EXPECT_EQ(first.path, user);
    EXPECT_EQ(read_file(user + "/dane/vat.txt"), "23\r\n8\r\n");
    EXPECT_EQ(read_file(user + "/dane/konfig.ini"), read_file(installed + "/konfig.ini"));
    EXPECT_EQ(read_file(user + "/dane/wzory/karta.xlsx"), "PK\x03\x04");
    EXPECT_TRUE(QFileInfo(user + "/dane/vat.txt").isWritable()) << "the user's copy is the user's to change";
    // A successful copy leaves no dane.nowy beside the data folder.
    EXPECT_FALSE(QFileInfo::exists(user + "/dane.nowy"));

    write_file(user + "/dane/vat.txt", "5\r\n");
    QFile::remove(user + "/dane/konfig.ini");
    const WorkingFolder second = choose_working_folder(start, installed, user);
    EXPECT_FALSE(second.error);
    EXPECT_EQ(second.path, user);
    EXPECT_EQ(read_file(user + "/dane/vat.txt"), "5\r\n");
    EXPECT_FALSE(QFileInfo::exists(user + "/dane/konfig.ini")) << "an existing data folder is never filled up";
}

// A konfig.ini directly in the user folder is enough for that folder to be used as it is, so no
// dane is copied.
TEST_F(WorkingFolderTest, AUserFolderWithItsOwnKonfigIniGetsNoDataFolder) {
    write_file(user + "/konfig.ini", "[serwer]\r\nfolder_dane=/srv/waga/dane\r\n");
    const WorkingFolder chosen = choose_working_folder(start, installed, user);
    EXPECT_EQ(chosen.path, user);
    EXPECT_FALSE(chosen.error);
    EXPECT_FALSE(QFileInfo::exists(user + "/dane"));
}

// A leftover dane.nowy holding a partial file must not become the data folder; a full copy
// replaces it and dane.nowy is gone.
TEST_F(WorkingFolderTest, ACopyCutShortIsNeverTakenForTheDataFolder) {
    // What an earlier first run left when the disk filled up.
    write_file(user + "/dane.nowy/vat.txt", "2");
    const WorkingFolder chosen = choose_working_folder(start, installed, user);
    ASSERT_FALSE(chosen.error);
    EXPECT_EQ(read_file(user + "/dane/vat.txt"), "23\r\n8\r\n");
    EXPECT_FALSE(QFileInfo::exists(user + "/dane.nowy"));
}

// Two failures: the user path is a file, then user/dane is a file. Each must give an error, create
// no dane.nowy, and leave the blocking file unchanged.
TEST_F(WorkingFolderTest, AFolderThatCannotBeMadeIsReportedAndLeavesNothing) {
    // The home folder's "Tarvomex" is a file, and then the data folder's name is taken by one.
    write_file(user, "not a folder");
    WorkingFolder chosen = choose_working_folder(start, installed, user);
    ASSERT_TRUE(chosen.error);
    // The message carries the path in native separators, as the user would see it.
    EXPECT_TRUE(chosen.error->contains(QDir::toNativeSeparators(user + "/dane"))) << chosen.error->toStdString();

    QFile::remove(user);
    write_file(user + "/dane", "not a folder");
    chosen = choose_working_folder(start, installed, user);
    ASSERT_TRUE(chosen.error);
    EXPECT_TRUE(chosen.error->contains(QStringLiteral("Nie można utworzyć folderu danych")));
    EXPECT_FALSE(QFileInfo::exists(user + "/dane.nowy"));
    EXPECT_EQ(read_file(user + "/dane"), "not a folder");
}

// Options are found in any position, even after Qt's own -platform pair; --help wins over -v, and
// --versions is not taken as --version.
TEST(CommandLine, HelpAndVersionAreAnsweredWhereverTheyStand) {
    struct Case {
        QStringList arguments;
        InfoRequest expected;
    } cases[] = {
        {{}, InfoRequest::none},
        {{"ADMINISTRATOR", "583"}, InfoRequest::none},
        {{"--help"}, InfoRequest::help},
        {{"-platform", "offscreen", "-h"}, InfoRequest::help},
        {{"--version"}, InfoRequest::version},
        {{"-v", "--help"}, InfoRequest::help},
        {{"--versions"}, InfoRequest::none},
    };
    for (const Case& c : cases)
        EXPECT_EQ(info_request(c.arguments), c.expected) << c.arguments.join(' ').toStdString();
    // The help text must name the folder passed in.
    const QString help = help_text(QStringLiteral("/home/waga/Tarvomex"));
    EXPECT_TRUE(help.contains(QStringLiteral("OPERATOR HASŁO")));
    EXPECT_TRUE(help.contains(QStringLiteral("--version")));
    EXPECT_TRUE(help.contains(QStringLiteral("/home/waga/Tarvomex")));
    EXPECT_EQ(version_text(QStringLiteral("0.1+git7.gabcdef0")), QStringLiteral("Tarvomex 0.1+git7.gabcdef0\n"));
}

TEST(CommandLine, TheMainWindowsCaptionShowsTheVersionTranslatedOrNot) {
    // The application version is global, so it is cleared at the end to keep it from other tests.
    QCoreApplication::setApplicationVersion(QStringLiteral("0.1+git7.gabcdef0"));
    for (const bool english : {false, true}) {
        test::Workspace w;
        if (english)
            w.write_data(QStringLiteral("tr_i_en.ini"), QStringLiteral("[Fmain]\nCaption=Tarvomex - weighbridge\n"));
        TForm1 form(w.ctx, {"ADMINISTRATOR", "583"});
        ASSERT_TRUE(form.start_working());
        // A second refresh must not add the version again.
        form.refresh_translations(); // as at every activation: the version is not added twice
        EXPECT_EQ(form.windowTitle(), english ? QStringLiteral("Tarvomex - weighbridge 0.1+git7.gabcdef0")
                                              : QStringLiteral("Tarvomex 0.1+git7.gabcdef0"));
    }
    QCoreApplication::setApplicationVersion(QString());
}

TEST(CommandLine, TheCaptionCarriesTheVersionOnce) {
    // The version is appended after a space, not again when the caption already ends with it, and
    // not at all when it is empty.
    EXPECT_EQ(caption_with_version(QStringLiteral("Tarvomex"), QStringLiteral("0.1")), QStringLiteral("Tarvomex 0.1"));
    EXPECT_EQ(caption_with_version(QStringLiteral("Tarvomex 0.1"), QStringLiteral("0.1")), QStringLiteral("Tarvomex 0.1"));
    EXPECT_EQ(caption_with_version(QStringLiteral("Tarvomex - weighbridge"), QString()),
              QStringLiteral("Tarvomex - weighbridge"));
}

} // namespace
