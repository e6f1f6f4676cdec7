// The archive from the main window: "Archiwizuj teraz" in its settings
// dialog, and the daily archive its timer starts at the set time.

#include "app/main_window.h"
#include "archive/archive_fixture.h"
#include "archive/zip_archive.h"
#include "settings/params_window.h"
#include "support/workspace.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

using namespace tx;

TEST(MainWindowArchive, TimerMakesTheDailyArchiveAtTheSetTime) {
    test::Workspace w;
    w.write_data("plac.txt", "dw-1/2024\tKR12345\n");
    // The automatic archive time is 07:05, and the clock is set 100 ms past it so the timer's next
    // check finds the time reached.
    w.ctx.settings.Archiwizacja_auto_czas = QTime(7, 5);
    TForm1 form(w.ctx, {"ADMINISTRATOR", "583"});
    ASSERT_TRUE(form.start_working());

    w.clock.set(QDateTime(QDate(2024, 3, 5), QTime(7, 5, 0, 100)));
    const QString archive = w.ctx.data.file("Arch_tarvomex_20240305_070500.zip");
    QElapsedTimer t;
    t.start();
    // The timer fires from the event loop, so the test polls for up to 5 s in 20 ms waits instead
    // of checking once.
    while (!QFile::exists(archive) && t.elapsed() < 5000)
        QTest::qWait(20);
    EXPECT_TRUE(QFile::exists(archive));
    form.close();
    // Exactly one archive is expected after closing, so the timer did not make a second one for
    // the same day.
    EXPECT_EQ(QDir(w.ctx.data.folder).entryList({"Arch_tarvomex*"}, QDir::Files).size(), 1);
}

TEST(MainWindowArchive, ArchiveNowInTheSettingsDialog) {
    test::Workspace w;
    test::fill_data_folder(w.ctx.data.folder, 100);
    const QString target = w.dir() + "/pendrive/";
    QDir().mkpath(target);
    TForm1 form(w.ctx, {"ADMINISTRATOR", "583"});
    ASSERT_TRUE(form.start_working());
    // The queued folder answers the dialog's target prompt, and the handler opens the archive tab
    // and clicks its button.
    w.dialogs.file_names.push_back(target);
    w.dialogs.modal_handlers.push_back([](QDialog& d) {
        auto& params = static_cast<TFparams&>(d);
        params.PCconf->setCurrentWidget(params.findChild<QWidget*>("TSconf_archive"));
        QTest::mouseClick(params.findChild<QPushButton*>("BBarchive"), Qt::LeftButton);
        return false;
    });
    // The window's own files (the document counter, ...) go in as well.
    QMap<QString, QByteArray> texts;
    // The expected contents are read before the click, and extract_independently must return
    // exactly these files and bytes.
    for (const QString& name : archive_source_names(w.ctx.data.folder))
        texts[name] = test::file_bytes(w.ctx.data.file(name));
    ASSERT_TRUE(texts.contains("plac.txt"));
    form.findChild<QPushButton*>("BBparams")->click();

    const QString path = target + "Arch_tarvomex_20240305_070409.zip";
    EXPECT_EQ(w.dialogs.texts(test::BoxKind::Information), QStringList{"Utworzono plik archiwum: " + path});
    QString error;
    EXPECT_EQ(test::extract_independently(path, w.dir() + "/out", &error), texts) << error.toStdString();
}
