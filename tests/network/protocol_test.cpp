// The pieces of the weight service's protocol: requests, signed messages and
// what a following station's display makes of a message.

#include "core/app_settings.h"
#include "core/text_util.h"
#include "network/follower_display.h"
#include "network/http_request.h"
#include "network/weight_message.h"
#include "scale/frame.h"

#include <QTimeZone>
#include <gtest/gtest.h>

using namespace tx;
using namespace tx::network;

// Feeds every byte but the last one at a time. Each prefix must report incomplete, and only the
// final "\n" of the blank line completes the head. In the target, %C5%BC is the UTF-8 encoding of
// "ż" and "+" stands for a space, giving "ż a". The header is looked up by its lower-case name,
// although it was sent as "Authorization".
TEST(HttpRequestReader, TakesARequestInPiecesAndDecodesItsTarget) {
    HttpRequestReader r;
    const QByteArray request = "GET /api/weighings?from=2024-03-01&to=2024-03-31&x=%C5%BC+a HTTP/1.1\r\n"
                               "Host: a\r\nAuthorization: Bearer k\r\n\r\n";
    for (const char c : request.chopped(1))
        ASSERT_EQ(r.feed(QByteArrayView(&c, 1)), HttpRequestReader::State::incomplete);
    ASSERT_EQ(r.feed("\n"), HttpRequestReader::State::complete);
    EXPECT_EQ(r.request().path, "/api/weighings");
    EXPECT_EQ(r.request().query.value("from"), "2024-03-01");
    EXPECT_EQ(r.request().query.value("x"), QString::fromUtf8("ż a"));
    EXPECT_EQ(r.request().header("authorization"), "Bearer k");
}

// Each malformed head maps to one status: another method 405, an announced body 413, bad or NUL
// escapes, a target without "/", or a line without a colon 400, a version other than 1.1 505, and
// an oversized head 431.
TEST(HttpRequestReader, RefusesMalformedAndOversizedRequests) {
    struct Case {
        QByteArray bytes;
        int status;
    } cases[] = {
        {"POST /api/weight HTTP/1.1\r\n\r\n", 405},
        {"DELETE /api/site HTTP/1.1\r\n\r\n", 405},
        {"GET /api/weight HTTP/1.1\r\nContent-Length: 5\r\n\r\n", 413},
        {"GET /api/weight HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n", 413},
        {"GET /%FF%FE HTTP/1.1\r\n\r\n", 400},
        {"GET /a?from=%C3 HTTP/1.1\r\n\r\n", 400},
        {"GET /%00 HTTP/1.1\r\n\r\n", 400},
        {"GET api HTTP/1.1\r\n\r\n", 400},
        {"GARBAGE\r\n\r\n", 400},
        {"GET / HTTP/2.0\r\n\r\n", 505},
        {"GET / HTTP/1.1\r\nno colon here\r\n\r\n", 400},
        {"GET / HTTP/1.1\r\nX: " + QByteArray(9000, 'a') + "\r\n\r\n", 431},
        // A head that never ends is refused once it passes the bound, not kept.
        {"GET / HTTP/1.1\r\nX: " + QByteArray(20000, 'a'), 431},
    };
    for (const Case& c : cases) {
        // A fresh reader for each case, so the result depends only on that case's bytes.
        HttpRequestReader r;
        EXPECT_EQ(r.feed(c.bytes), HttpRequestReader::State::failed) << c.bytes.left(60).toStdString();
        EXPECT_EQ(r.error_status(), c.status) << c.bytes.left(60).toStdString();
        EXPECT_FALSE(r.error_text().isEmpty());
    }
    // A hundred small header lines make a head of 808 bytes in all, and it must still be refused
    // with 431.
    QByteArray many = "GET / HTTP/1.1\r\n";
    for (int i = 0; i < 100; ++i)
        many += "X" + QByteArray::number(i) + ": 1\r\n";
    HttpRequestReader r;
    EXPECT_EQ(r.feed(many + "\r\n"), HttpRequestReader::State::failed);
    EXPECT_EQ(r.error_status(), 431);
}

TEST(WeightMessage, OnlyTheSignedBytesUnderTheRightKeyAreTaken) {
    const QByteArray key = "0123456789abcdef";
    WeightSample s;
    s.station = QString::fromUtf8("Waga wjazdowa – północ");
    s.text = "18020";
    s.mass = 18020;
    s.unit = "kg";
    s.steady = true;
    s.time = QDateTime(QDate(2024, 3, 5), QTime(7, 4, 9, 5), Qt::UTC);
    s.seq = 41;
    s.epoch = 1709621049000;
    // The station text has an en dash and Polish letters, and the time carries milliseconds, so
    // the round trip must keep both exactly.
    const QByteArray line = signed_message(s, key);
    const auto back = verified_message(line, key);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->station, s.station);
    EXPECT_EQ(back->text, "18020");
    EXPECT_EQ(back->mass, 18020);
    EXPECT_TRUE(back->steady);
    EXPECT_EQ(back->time, s.time);
    EXPECT_EQ(back->seq, 41);
    EXPECT_EQ(back->epoch, s.epoch);

    WeightSample none = s;
    none.text = no_signal_text;
    none.mass.reset();
    // A sample without a mass must come back with an empty mass, not with zero.
    const auto no_mass = verified_message(signed_message(none, key), key);
    ASSERT_TRUE(no_mass);
    EXPECT_FALSE(no_mass->mass);

    // Refused: a key that differs in its last character, a changed digit in the mass, a line
    // missing its last byte, an empty object and empty input.
    EXPECT_FALSE(verified_message(line, "0123456789abcdeX"));
    QByteArray forged = line;
    forged.replace("18020", "28020");
    EXPECT_FALSE(verified_message(forged, key));
    EXPECT_FALSE(verified_message(line.chopped(1), key));
    EXPECT_FALSE(verified_message("{}", key));
    EXPECT_FALSE(verified_message("", key));

    EXPECT_TRUE(same_secret("abc", "abc"));
    EXPECT_FALSE(same_secret("abc", "abd"));
    // Strings of unequal length never match, even when one is a prefix of the other.
    EXPECT_FALSE(same_secret("abc", "abcd"));
    EXPECT_FALSE(same_secret("", "a"));
}

TEST(FollowerDisplay, ShowsTheMassInThisStationsUnitAndDecimals) {
    // The separator is set for the whole process, so the expected texts below use ".".
    set_decimal_separator(u'.');
    struct Case {
        const char* text;
        std::optional<double> mass;
        const char* unit;
        bool here_in_mg;
        const char* here_unit;
        int decimals;
        const char* shown;
    } cases[] = {
        {"18020", 18020, "kg", false, "kg", 0, "18020"},
        {"18020", 18020, "kg", true, "kg", 3, "18.020"},
        {"18.02", 18.02, "Mg", false, "kg", 0, "18020"},
        {"18.02", 18.02, "Mg", false, "kg", 1, "18020.0"},
        {"-40", -40, "kg", false, "kg", 2, "-40.00"},
        {"1000", 1000, "lb", false, "kg", 1, "453.6"},
        {"", std::nullopt, "kg", false, "kg", 0, ""},
        {"- - - - -", std::nullopt, "kg", false, "kg", 0, "- - - - -"},
        // A unit this station cannot convert is not shown as a mass.
        {"5", 5, "oz", false, "kg", 0, "- - - - -"},
    };
    // Example: 18.02 Mg shown here in kg with one decimal is 18.02 × 1000 = 18020.0. With
    // Masa_w_Mg set, 18020 kg shows as 18.020. 1000 lb is 453.59 kg, rounded to 453.6.
    for (const Case& c : cases) {
        AppSettings s;
        s.Masa_w_Mg = c.here_in_mg;
        s.Jednostka = c.here_unit;
        s.Ilosc_miejsc_dziesietnych = c.decimals;
        WeightSample m;
        m.text = c.text;
        m.mass = c.mass;
        m.unit = c.unit;
        EXPECT_EQ(follower_display_text(m, s), c.shown) << c.text << " " << c.unit;
    }
}
