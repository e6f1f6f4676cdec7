/*
 * Runs read_net_config over a table of konfig_net.txt texts parsed by StationFile::parse. Each
 * case states whether the service and the follower end up enabled and, when a value is refused, a
 * fragment that the single error message must contain, together with the file name. A final file
 * then checks that comments after ";" are cut from values, that the station name, port and key are
 * taken, and that the service address defaults to the loopback.
 */
#include "network/net_config.h"

#include "core/station_file.h"

#include <gtest/gtest.h>

using namespace tx;
using namespace tx::network;

TEST(NetConfig, ReadsServiceAndFollowerAndRefusesBadValuesByLine) {
    // Sixteen characters, the least the "klucz=short" message asks for, so appending this line
    // gives any enabled section a key that passes.
    const char* key = "klucz=0123456789abcdef\n";
    struct Case {
        QString text;
        bool service;
        bool follow;
        const char* error_part; // nullptr: no message
    } cases[] = {
        {"[stacja]\nnazwa=W1\n", false, false, nullptr},
        {QString("[usluga]\nwlaczona=1\nport=9000\n") + key, true, false, nullptr},
        // A comment after the value, as the README shows the file.
        {QString("[usluga]\nwlaczona=1      ; serves\nadres=0.0.0.0 ; all\n") + key, true, false, nullptr},
        {QString("[odbiorca]\nwlaczony=1\nadres=192.168.1.10\n") + key, false, true, nullptr},
        {QString("[usluga]\nwlaczona=tak\n") + key, false, false, "wiersz 2: [usluga] wlaczona=tak. Dozwolone"},
        {QString("[usluga]\nwlaczona=1\nport=70000\n") + key, false, false, "wiersz 3: [usluga] port=70000"},
        {"[usluga]\nwlaczona=1\nklucz=short\n", false, false, "[usluga] klucz=short. Klucz musi mieć co najmniej 16"},
        {"[usluga]\nwlaczona=1\n", false, false, "[usluga] klucz=. Klucz"},
        {QString("[usluga]\nwlaczona=1\nadres=waga.local\n") + key, false, false, "[usluga] adres=waga.local"},
        {QString("[odbiorca]\nwlaczony=1\nadres=a b\n") + key, false, false, "[odbiorca] adres=a b"},
        // A wrong follower leaves the service on, and the other way round.
        {QString("[usluga]\nwlaczona=1\n") + key + "[odbiorca]\nwlaczony=1\nadres=10.0.0.2\nport=x\n" + key, true, false,
         "[odbiorca] port=x"},
        // Both at once: the station serves and refuses to follow.
        {QString("[usluga]\nwlaczona=1\n") + key + "[odbiorca]\nwlaczony=1\nadres=10.0.0.2\n" + key, true, false,
         "nie może jednocześnie udostępniać wagi"},
    };
    // Each case is read on its own, so a refusal in one case cannot carry over into the next.
    for (const Case& c : cases) {
        const NetConfigReading r = read_net_config(StationFile::parse("konfig_net.txt", c.text));
        EXPECT_EQ(r.config.service.enabled, c.service) << c.text.toStdString();
        EXPECT_EQ(r.config.follow.enabled, c.follow) << c.text.toStdString();
        if (c.error_part) {
            // ASSERT inside the loop ends the whole test at the first case with a wrong error
            // count, so later cases go unchecked until it is right.
            ASSERT_EQ(r.errors.size(), 1) << c.text.toStdString();
            EXPECT_TRUE(r.errors[0].contains(QString::fromUtf8(c.error_part))) << r.errors[0].toStdString();
            // The name given to StationFile::parse must appear in every message.
            EXPECT_TRUE(r.errors[0].contains("konfig_net.txt"));
        } else {
            EXPECT_TRUE(r.errors.isEmpty()) << r.errors.join('\n').toStdString();
        }
    }
    // The key line carries a trailing "; the key" comment, which must be cut off, leaving the bare
    // 16 characters checked below.
    const auto r = read_net_config(StationFile::parse(
        "k", "[stacja]\nnazwa=Waga wjazdowa\n[usluga]\nwlaczona=1\nport=9001\nklucz=0123456789abcdef ; the key\n"));
    EXPECT_EQ(r.config.station, "Waga wjazdowa");
    EXPECT_EQ(r.config.service.port, 9001);
    EXPECT_EQ(r.config.service.key, "0123456789abcdef");
    // Nothing is exposed unless the file says so.
    EXPECT_EQ(r.config.service.address, QHostAddress(QHostAddress::LocalHost));
}
