// The remote log as a station uses it: konfig_net.txt names a database (here
// SQLite over ODBC, quick and without a server), the operator logs in, weighs,
// deletes, sees an error and closes the program; every step reaches the
// database in order. The settings page edits the connection and tests it.

#include "app/main_window.h"
#include "app/reporting_dialogs.h"
#include "core/data_file.h"
#include "core/station_file.h"
#include "servicelog/log_settings_page.h"
#include "settings/params_window.h"
#include "support/typing.h"
#include "support/workspace.h"
#include "weighing/weighing_dialog.h"

#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <QTreeView>
#include <QTreeWidget>
#include <gtest/gtest.h>

using namespace tx;


namespace {

// Runs whole working sessions of the main window with the remote service log switched on through
// konfig_net.txt. The log points at a SQLite file over ODBC, and the tests read back what arrived
// using Qt's own SQLite driver. The helpers write the station file, script the weighing dialog and
// return rows as pipe-joined text. The tests check the order and content of the log rows and the
// weighing record, the refusal of a bad setting, and the settings page that tests and saves the
// connection. The ODBC tests skip, rather than fail, when the driver library is absent from the
// one path checked.
bool sqlite_odbc_installed() {
    return QFile::exists("/usr/lib/x86_64-linux-gnu/odbc/libsqlite3odbc.so");
}

// Points at firma.db in the workspace. rows() below opens the same file, so what the station sends
// over ODBC is exactly what the checks read.
QString sqlite_connection(const test::Workspace& w) {
    return "DRIVER={SQLite3};DATABASE=" + w.dir() + "/firma.db";
}

void write_station_file(const test::Workspace& w, const QString& text) {
    QFile f(StationFile::path_in(w.dir()));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text.toUtf8());
}

// Rows of the company database, read with Qt's own SQLite driver, one a line.
std::string rows(const test::Workspace& w, const QString& sql) {
    QStringList out;
    {
        // A named connection keeps this reader apart from any default connection the application
        // opens.
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "company");
        db.setDatabaseName(w.dir() + "/firma.db");
        EXPECT_TRUE(db.open());
        QSqlQuery q(db);
        EXPECT_TRUE(q.exec(sql)) << sql.toStdString();
        while (q.next()) {
            QStringList cells;
            // Columns are counted by reading until an index gives an invalid value, so the helper
            // fits any SELECT list.
            for (int i = 0; q.value(i).isValid(); ++i)
                cells << q.value(i).toString();
            out << cells.join('|');
        }
    }
    QSqlDatabase::removeDatabase("company");
    return out.join('\n').toStdString();
}

void weigh(test::Workspace& w, TForm1& form, const char* button, const QString& registry) {
    w.dialogs.modal_handlers.push_back([registry](QDialog& d) {
        auto& dialog = static_cast<TFwazenie&>(d);
        // An empty registry leaves whatever the dialog already holds, as for the final weighing of
        // a vehicle picked from the site list.
        if (!registry.isEmpty())
            dialog.set_registry(registry);
        dialog.ok();
        return dialog.result() == QDialog::Accepted;
    });
    form.findChild<QPushButton*>(button)->click();
}

QLabel* indicator(TForm1& form) {
    return form.findChild<QLabel*>("Ldziennik");
}

} // namespace

TEST(RemoteLogFlow, EveryStepOfTheDayReachesTheCompanyDatabaseInOrder) {
    if (!sqlite_odbc_installed())
        GTEST_SKIP() << "the SQLite ODBC driver (libsqliteodbc) is not installed";
    test::Workspace w;
    // Installing the reporting wrapper as the context's dialogs lets a shown error also reach the
    // log; that is how the error row in the expected list arises.
    ReportingDialogs reporting(w.dialogs, w.ctx);
    w.ctx.dialogs = &reporting;
    w.write_data("konfig.ini", "Masa_w_Mg=0\nDrukowanie_dok_wazenia=3\nDrukowanie_dok_wazenia_norvel=3\n");
    w.write_data("vat.txt", "23\n");
    w.write_data("material.txt", "");
    write_station_file(w, QString::fromUtf8("[stacja]\nnazwa=Waga Wschód\n[dziennik]\nwlaczony=1\nodbc=") +
                              sqlite_connection(w) + "\n");
    {
        TForm1 form(w.ctx, {"ADMINISTRATOR", "583"});
        ASSERT_TRUE(form.start_working());
        EXPECT_TRUE(indicator(form)->isVisibleTo(&form));

        // Nothing chosen to delete: the operator sees an error, the log hears it.
        form.findChild<QToolButton*>("SBdel_last")->click();
        ASSERT_EQ(w.dialogs.errors().size(), 1);

        test::FakeSerialPort& scale = *w.ports.made[0];
        // Each injected frame sets what the fake scale reports to the weighing that follows it.
        scale.inject("\x02"
                     "024580\x02");
        weigh(w, form, "BBweight1", "KR12345");
        scale.inject("\x02"
                     "010000\x02");
        auto* site = form.findChild<QTreeWidget*>("LVsite");
        // Selecting the first vehicle on the site makes the next weighing the final weighing of
        // that record.
        site->setCurrentItem(site->topLevelItem(0));
        weigh(w, form, "BBweight2", {});
        ASSERT_EQ(w.dialogs.errors().size(), 1) << w.dialogs.errors().join("|").toStdString();

        // The queued Yes confirms the delete question. The record then leaves the monthly file,
        // and the error count stays at one.
        w.dialogs.answers.push_back(Answer::Yes);
        form.findChild<QToolButton*>("SBdel_last")->click();
        ASSERT_TRUE(read_lines_or_empty(w.ctx.data.file("202403.txt")).isEmpty());
        EXPECT_EQ(w.dialogs.errors().size(), 1) << w.dialogs.errors().join("|").toStdString();

        // On timeout, the message prints both the indicator's text and its tooltip.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return indicator(form)->text() == QString::fromUtf8("Dziennik: wysłano"); }, 30000))
            << indicator(form)->text().toStdString() << " / " << indicator(form)->toolTip().toStdString();
        form.close();
    }

    // Rows 3 and 4 share one weight document because the entry and exit weighings belong to one
    // record; row 5 is that record's delete.
    EXPECT_EQ(rows(w, "SELECT seq, kind, station, operator, document FROM service_log ORDER BY seq"),
              (QStringList{QString::fromUtf8("1|login|Waga Wschód|ADMINISTRATOR|"),
                           QString::fromUtf8("2|error|Waga Wschód|ADMINISTRATOR|"),
                           QString::fromUtf8("3|weighing_stored|Waga Wschód|ADMINISTRATOR|dw-1/2024"),
                           QString::fromUtf8("4|weighing_stored|Waga Wschód|ADMINISTRATOR|dw-1/2024"),
                           QString::fromUtf8("5|weighing_deleted|Waga Wschód|ADMINISTRATOR|dw-1/2024"),
                           QString::fromUtf8("6|logout|Waga Wschód|ADMINISTRATOR|")})
                  .join('\n')
                  .toStdString());
    const std::string error = rows(w, "SELECT details FROM service_log WHERE kind = 'error'");
    EXPECT_NE(error.find("\"key\":\"M_FMAIN_FINNISHED_WEIGHT_NOT_SELECTED1\""), std::string::npos) << error;
    // Net 14580 is the entry 24580 less the exit 10000. The last column is 1 because the record's
    // deletion time is set.
    EXPECT_EQ(rows(w, "SELECT weight_doc, registry, weight_in, weight_out, weight_net, deleted_at IS NOT NULL "
                      "FROM weighings"),
              "dw-1/2024|KR12345|24580|10000|14580|1");
    EXPECT_EQ(rows(w, "SELECT mass FROM service_log WHERE seq = 4"), "14580");
}

TEST(RemoteLogFlow, AWrongValueIsToldByLineAndTheStationWorksWithoutTheLog) {
    test::Workspace w;
    // tak is not an accepted value for wlaczony. It sits on the second line of the file, which the
    // warning must name.
    write_station_file(w, "[dziennik]\nwlaczony=tak\nodbc=DSN=waga\n");
    TForm1 form(w.ctx, {"ADMINISTRATOR", "583"});
    ASSERT_TRUE(form.start_working());
    const QStringList warnings = w.dialogs.texts(test::BoxKind::Warning).filter("konfig_net.txt");
    ASSERT_EQ(warnings.size(), 1);
    EXPECT_TRUE(warnings[0].contains("konfig_net.txt, wiersz 2: [dziennik] wlaczony=tak.")) << warnings[0].toStdString();
    EXPECT_TRUE(warnings[0].contains(QString::fromUtf8("Dziennik zdalny pozostaje wyłączony")));
    EXPECT_FALSE(indicator(form)->isVisibleTo(&form));
    // No local folder for the log is made while the log stays off.
    EXPECT_FALSE(QFile::exists(w.dir() + "/dziennik"));
}

TEST(RemoteLogFlow, TheSettingsPageTestsTheConnectionAndSavesItWithThePasswordApart) {
    if (!sqlite_odbc_installed())
        GTEST_SKIP() << "the SQLite ODBC driver (libsqliteodbc) is not installed";
    test::Workspace w;
    // The leading comment line and the station name must both survive the page's save.
    write_station_file(w, "; stanowisko 2\n[stacja]\nnazwa=Waga 2\n");
    TForm1 form(w.ctx, {"ADMINISTRATOR", "583"});
    ASSERT_TRUE(form.start_working());
    EXPECT_FALSE(indicator(form)->isVisibleTo(&form));

    // When this environment variable names a folder, screenshots are saved there; otherwise none
    // are taken.
    const QString shots = qEnvironmentVariable("TARVOMEX_SHOTS");
    QString tested;
    w.dialogs.modal_handlers.push_back([&](QDialog& d) {
        auto& params = static_cast<TFparams&>(d);
        params.resize(1024, 700);
        params.show();
        auto* page = params.findChild<servicelog::LogSettingsPage*>("TSdziennik");
        params.PCconf->setCurrentWidget(page);
        EXPECT_EQ(params.PCconf->tabText(params.PCconf->currentIndex()), "Dziennik");
        // Clicking six pixels in hits the check box itself rather than its label text.
        QTest::mouseClick(page->CBdziennik, Qt::LeftButton, {}, QPoint(6, page->CBdziennik->height() / 2));
        page->Edziennik_odbc->setFocus();
        QTest::keyClicks(page->Edziennik_odbc, sqlite_connection(w));
        page->Edziennik_haslo->setFocus();
        // The password holds a semicolon and non-ASCII letters, so it is typed through the
        // workspace's typing helper.
        test::type_text(page->Edziennik_haslo, QString::fromUtf8("tajne;hasło"));
        EXPECT_EQ(page->Edziennik_haslo->echoMode(), QLineEdit::Password);
        QTest::mouseClick(page->Bdziennik_test, Qt::LeftButton);
        // The test button stays disabled while the test runs; once it is enabled again, the result
        // label is final.
        EXPECT_TRUE(QTest::qWaitFor([&] { return page->Bdziennik_test->isEnabled(); }, 30000));
        tested = page->Ldziennik_test->text();
        if (!shots.isEmpty())
            params.grab().save(shots + "/Fparams_dziennik.png");
        QTest::mouseClick(params.BBok, Qt::LeftButton);
        return params.result() == QDialog::Accepted;
    });
    form.findChild<QPushButton*>("BBparams")->click();
    EXPECT_TRUE(w.dialogs.errors().isEmpty()) << w.dialogs.errors().join("|").toStdString();
    EXPECT_TRUE(tested.startsWith(QString::fromUtf8("Połączenie działa: SQLite 3."))) << tested.toStdString();

    const StationFile saved = StationFile::load(StationFile::path_in(w.dir()));
    EXPECT_EQ(saved.value("stacja", "nazwa"), "Waga 2");
    EXPECT_EQ(saved.value("dziennik", "wlaczony"), "1");
    // The password from its own field is appended as PWD. The braces keep its semicolon from
    // splitting the ODBC connection string.
    EXPECT_EQ(saved.value("dziennik", "odbc"), sqlite_connection(w) + QString::fromUtf8(";PWD={tajne;hasło}"));
    // The running station takes it over at once.
    EXPECT_TRUE(indicator(form)->isVisibleTo(&form));
    EXPECT_TRUE(QTest::qWaitFor([&] { return indicator(form)->text() == QString::fromUtf8("Dziennik: wysłano"); },
                                30000))
        << indicator(form)->toolTip().toStdString();
    // A single row: saving the settings is the first thing the newly enabled log sends, and the
    // earlier login is not in it.
    EXPECT_EQ(rows(w, "SELECT kind FROM service_log ORDER BY seq"), "settings_saved");
    if (!shots.isEmpty()) {
        form.resize(1024, 738);
        form.show();
        form.grab().save(shots + "/main_window_remote_log.png");
    }
}
