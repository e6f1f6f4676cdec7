#pragma once
// The network sections of the station file konfig_net.txt:
//
//   [stacja]
//   nazwa=Waga wjazdowa
//   [usluga]        this station serves its weight and data to others
//   wlaczona=1
//   adres=127.0.0.1
//   port=8642
//   klucz=...       shared key, at least 16 characters, no blanks
//   [odbiorca]      this station shows another station's weight
//   wlaczony=1
//   adres=192.168.1.10
//   port=8642
//   klucz=...
//
// A value may end in a comment after blanks and ";". A section with a wrong
// value stays off (the message names the file, the line and the value); the
// rest of the station starts as usual. A station both serving and following
// serves only: following is refused with a message.

#include <QHostAddress>
#include <QString>
#include <QStringList>

namespace tx {

class StationFile;

namespace network {

inline constexpr quint16 default_port = 8642;
inline constexpr int min_key_length = 16;

struct ServiceConfig {
    bool enabled = false;
    QHostAddress address = QHostAddress(QHostAddress::LocalHost);
    quint16 port = default_port;
    QByteArray key;
};

struct FollowConfig {
    bool enabled = false;
    QString host;
    quint16 port = default_port;
    QByteArray key;
};

struct NetConfig {
    QString station; // [stacja] nazwa, or the host name
    ServiceConfig service;
    FollowConfig follow;
};

struct NetConfigReading {
    NetConfig config;
    QStringList errors; // one message per refused value or section
};

NetConfigReading read_net_config(const StationFile& file);

} // namespace network
} // namespace tx
