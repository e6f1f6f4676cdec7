// The main window's timer makes the daily archive at the set time.

#include "app/main_window.h"
#include "support/workspace.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTest>
#include <gtest/gtest.h>

using namespace tx;

TEST(MainWindowArchive, TimerMakesTheDailyArchiveAtTheSetTime) {
    test::Workspace w;
    w.write_data("plac.txt", "dw-1/2024\tKR12345\n");
    w.ctx.settings.Archiwizacja_auto_czas = QTime(7, 5);
    TForm1 form(w.ctx, {"ADMINISTRATOR", "583"});
    ASSERT_TRUE(form.start_working());

    w.clock.set(QDateTime(QDate(2024, 3, 5), QTime(7, 5, 0, 100)));
    const QString archive = w.ctx.data.file("Arch_tarvomex_20240305_070500.zip");
    QElapsedTimer t;
    t.start();
    while (!QFile::exists(archive) && t.elapsed() < 5000)
        QTest::qWait(20);
    EXPECT_TRUE(QFile::exists(archive));
    form.close();
    EXPECT_EQ(QDir(w.ctx.data.folder).entryList({"Arch_tarvomex*"}, QDir::Files).size(), 1);
}
