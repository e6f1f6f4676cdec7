/*
 * Checks how the [dziennik] section of the station file is read into LogConfig, how the password
 * inside an ODBC connection string is handled, and the retry delays and indicator texts of
 * LogState. Each bad value must give exactly one error that names its line and key. Every case
 * with an error expects the log to stay disabled.
 */
#include "servicelog/log_config.h"

#include "core/station_file.h"
#include "servicelog/log_state.h"

#include <gtest/gtest.h>

using namespace tx;
using namespace tx::servicelog;

TEST(LogConfig, ReadsTheSectionAndRefusesBadValuesByLine) {
    struct Case {
        const char* text;
        bool enabled;
        const char* error_part; // nullptr: no error
    } cases[] = {
        {"[stacja]\nnazwa=W1\n", false, nullptr},
        {"[dziennik]\nwlaczony=0\nodbc=DSN=waga\n", false, nullptr},
        {"[dziennik]\nwlaczony=1\nodbc=DSN=waga\n", true, nullptr},
        {"[dziennik]\nwlaczony=tak\nodbc=DSN=waga\n", false, "wiersz 2: [dziennik] wlaczony=tak. Dozwolone"},
        {"[dziennik]\nwlaczony=1\n", false, "[dziennik] odbc=. Podaj"},
        {"[dziennik]\nwlaczony=1\nodbc=waga\nlimit_czasu=0\n", false, "wiersz 4: [dziennik] limit_czasu=0"},
        {"[dziennik]\nwlaczony=1\nodbc=waga\nlimit_czasu=abc\n", false, "limit_czasu=abc"},
    };
    // Every case with an error expects enabled to be false, even with wlaczony=1, so an error
    // keeps the log off.
    for (const Case& c : cases) {
        const LogConfigReading r = read_log_config(StationFile::parse("konfig_net.txt", QString::fromUtf8(c.text)));
        EXPECT_EQ(r.config.enabled, c.enabled) << c.text;
        if (c.error_part) {
            ASSERT_EQ(r.errors.size(), 1) << c.text;
            EXPECT_TRUE(r.errors[0].contains(QString::fromUtf8(c.error_part))) << r.errors[0].toStdString();
        } else {
            EXPECT_TRUE(r.errors.isEmpty()) << c.text;
        }
    }
    const auto on = read_log_config(
        StationFile::parse("k", "[stacja]\nnazwa=Waga 2\n[dziennik]\nwlaczony=1\nodbc=DSN=waga\nlimit_czasu=9"));
    EXPECT_EQ(on.config.station, "Waga 2");
    EXPECT_EQ(on.config.login_timeout_s, 9);
    // Only the first '=' separates key from value: odbc=DSN=waga yields the connection DSN=waga.
    EXPECT_EQ(on.config.connection, "DSN=waga");
}

TEST(LogConfig, ThePasswordStaysOutOfWhatIsShown) {
    const QString full = "DRIVER={PostgreSQL Unicode};SERVER=10.0.0.5;UID=waga;PWD={se;cr}}et}";
    // The braced value loses its outer braces and its doubled closing brace becomes one, while the
    // semicolon inside the braces stays part of the password.
    EXPECT_EQ(connection_password(full), "se;cr}et");
    EXPECT_EQ(without_password(full), "DRIVER={PostgreSQL Unicode};SERVER=10.0.0.5;UID=waga");
    // with_password brace-quotes and escapes again, giving back the exact original string; an
    // empty password adds nothing.
    EXPECT_EQ(with_password(without_password(full), "se;cr}et"), full);
    EXPECT_EQ(with_password(full, ""), "DRIVER={PostgreSQL Unicode};SERVER=10.0.0.5;UID=waga");
    // Both the bare password and its braced, escaped form are replaced by ***.
    EXPECT_EQ(scrub_password("FATAL: password se;cr}et rejected for {se;cr}}et}", full),
              "FATAL: password *** rejected for ***");

    // Qt's driver builds "DSN=..." itself: a data source goes by its name, with user and password apart.
    const OdbcTarget dsn = odbc_target("DSN=waga;UID=jan;PWD=x");
    EXPECT_EQ(dsn.database_name, "waga");
    EXPECT_EQ(dsn.user, "jan");
    EXPECT_EQ(dsn.password, "x");
    EXPECT_EQ(odbc_target("waga").database_name, "waga");
    // A string that is neither of the DSN= form nor a bare name is passed whole as the database
    // name.
    EXPECT_EQ(odbc_target(full).database_name, full);
}

TEST(LogState, RetriesBackOffFromOneSecondToFiveMinutes) {
    EXPECT_EQ(retry_delay_ms(1, 0), 1000);
    EXPECT_EQ(retry_delay_ms(2, 0), 2000);
    // The delay doubles from 1000 ms per attempt: attempt 9 gives 1000 × 2^8 = 256000, and attempt
    // 10 would give 512000, so it is capped at 300000.
    EXPECT_EQ(retry_delay_ms(9, 0), 256000);
    EXPECT_EQ(retry_delay_ms(10, 0), 300000);
    EXPECT_EQ(retry_delay_ms(1000, 0), 300000);
    // Jitter only shortens, by at most a fifth.
    EXPECT_EQ(retry_delay_ms(10, 0.999999), 240000);
    EXPECT_GT(retry_delay_ms(1, 0.5), 800);

    LogState s;
    s.status = LogState::Status::error;
    s.waiting = 12;
    s.reason = "Brak połączenia z bazą danych";
    s.retry_in_ms = 1500;
    EXPECT_EQ(indicator_text(s), QString::fromUtf8("Dziennik: błąd, czeka 12"));
    EXPECT_TRUE(indicator_tooltip(s).contains(QString::fromUtf8("Brak połączenia z bazą danych")));
    // A retry_in_ms of 1500 is shown as 2 s.
    EXPECT_TRUE(indicator_tooltip(s).contains(QString::fromUtf8("Następna próba za 2 s.")));
}
