#pragma once
// A minimal HTTP client over a socket for the service tests: it sends exactly
// the bytes a test gives and reads the answer up to the server's close.

#include <QByteArray>
#include <QElapsedTimer>
#include <QMap>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

namespace tx::test {

struct HttpAnswer {
    int status = 0;
    QMap<QByteArray, QByteArray> headers; // lower-case names
    QByteArray body;
    QByteArray raw;
};

inline HttpAnswer parse_answer(const QByteArray& raw) {
    HttpAnswer a;
    a.raw = raw;
    const qsizetype end = raw.indexOf("\r\n\r\n");
    const QByteArray head = end < 0 ? raw : raw.first(end);
    a.body = end < 0 ? QByteArray() : raw.sliced(end + 4);
    const QList<QByteArray> lines = head.split('\n');
    if (!lines.isEmpty()) {
        const QList<QByteArray> parts = lines[0].trimmed().split(' ');
        if (parts.size() >= 2)
            a.status = parts[1].toInt();
    }
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const qsizetype colon = lines[i].indexOf(':');
        if (colon > 0)
            a.headers.insert(lines[i].first(colon).trimmed().toLower(), lines[i].sliced(colon + 1).trimmed());
    }
    return a;
}

// Sends `request` and reads until the server closes (or `patience_ms`).
inline HttpAnswer send_raw(quint16 port, const QByteArray& request, int patience_ms = 20000) {
    QTcpSocket s;
    s.connectToHost(QStringLiteral("127.0.0.1"), port);
    if (!s.waitForConnected(patience_ms))
        return {};
    s.write(request);
    QByteArray raw;
    QElapsedTimer t;
    t.start();
    while (s.state() == QAbstractSocket::ConnectedState && t.elapsed() < patience_ms) {
        QTest::qWait(5);
        raw += s.readAll();
    }
    raw += s.readAll();
    return parse_answer(raw);
}

inline HttpAnswer get(quint16 port, const QByteArray& target, const QByteArray& key = {}) {
    QByteArray request = "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n";
    if (!key.isEmpty())
        request += "Authorization: Bearer " + key + "\r\n";
    return send_raw(port, request + "\r\n");
}

// A port nothing listens on now.
inline quint16 free_port() {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

} // namespace tx::test
