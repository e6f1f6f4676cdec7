// camera_sim: a network camera on 127.0.0.1 for tests, demonstrations and
// installers without a camera. It serves an MJPEG stream at /mjpeg and a
// single picture at /snapshot.jpg: a moving test picture with the time in it.
// It can ask for a Basic or Digest login and misbehave in the ways real
// cameras do (see usage()).

#include <QBuffer>
#include <QCommandLineParser>
#include <QCryptographicHash>
#include <QDateTime>
#include <QGuiApplication>
#include <QHash>
#include <QImage>
#include <QPainter>
#include <QPointer>
#include <QRandomGenerator>
#include <QSet>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <cstdio>

namespace {

// Printed by main to stdout for --help (exit 0), and to stderr (exit 2) when parsing fails, --port
// is missing, the mode is unknown or --auth is neither basic nor digest.
const char* const usage_text = R"(camera_sim --port N [--mode MODE] [--fps N] [--size WxH] [--title TEXT]
           [--auth basic|digest --user NAME --password TEXT]

Serves on 127.0.0.1:N (0 picks a free port; the first line printed is the
address) an MJPEG stream at /mjpeg and a single JPEG picture at /snapshot.jpg.

modes:
  normal     pictures as a good camera sends them (default)
  stall      three pictures, then silence with the connection kept open
  drop       three pictures, then the connection is cut
  garbage    random bytes where the pictures should be
  odd        the boundary quoted with its dashes in the header, glued to the
             pictures without line ends, no part headers, sent in small pieces
  big        pictures of 5 MB (padded with comments)
  endless    a picture that never ends (no end marker, no boundary)
  html       an HTML page for every address
  redirect   every address redirects to another one, for ever
)";

// Sent bare after "--" at the start of each stream part; the odd mode alone puts it into the
// response header quoted and with the dashes.
const QByteArray boundary = "tarvomexframe";
// 5 MiB (5242880 bytes) is the size of each big-mode picture, and four times it is the send
// backlog above which send_frame skips a client.
constexpr int big_frame_bytes = 5 * 1024 * 1024;

enum class Mode { normal, stall, drop, garbage, odd, big, endless, html, redirect };

// Defaults only; main overwrites every field from the parsed command line before building the
// Camera.
struct Options {
    quint16 port = 0;
    Mode mode = Mode::normal;
    int fps = 10;
    QSize size{640, 480};
    QString title = QStringLiteral("camera_sim");
    // Compared as lowercase, since main lowercases --auth; an empty value turns logins off
    // entirely.
    QByteArray auth; // "", "basic" or "digest"
    QByteArray user;
    QByteArray password;
};

QByteArray md5_hex(const QByteArray& text) {
    return QCryptographicHash::hash(text, QCryptographicHash::Md5).toHex();
}

// name="value" or name=value pairs of an Authorization header.
QHash<QByteArray, QByteArray> auth_fields(const QByteArray& text) {
    QHash<QByteArray, QByteArray> fields;
    qsizetype i = 0;
    while (i < text.size()) {
        while (i < text.size() && (text[i] == ' ' || text[i] == ','))
            ++i;
        const qsizetype eq = text.indexOf('=', i);
        // Text with no '=' left, such as a trailing token, ends the scan.
        if (eq < 0)
            break;
        const QByteArray key = text.mid(i, eq - i).trimmed().toLower();
        i = eq + 1;
        QByteArray value;
        if (i < text.size() && text[i] == '"') {
            const qsizetype end = text.indexOf('"', i + 1);
            value = text.mid(i + 1, (end < 0 ? text.size() : end) - i - 1);
            i = end < 0 ? text.size() : end + 1;
        } else {
            const qsizetype end = text.indexOf(',', i);
            value = text.mid(i, (end < 0 ? text.size() : end) - i).trimmed();
            i = end < 0 ? text.size() : end + 1;
        }
        fields.insert(key, value);
    }
    return fields;
}

// A JPEG made exactly `size` bytes long by comment segments after its start.
QByteArray padded_jpeg(const QByteArray& jpeg, int size) {
    // Each segment is a two-byte marker, a two-byte big-endian length that counts itself (chunk +
    // 2), then chunk filler bytes, so it adds chunk + 4 bytes. With 7 bytes missing, chunk is 3
    // and the segment is 7 bytes long. A chunk of 65533 makes the length field 65535, its largest
    // value. The loop stops with 4 or fewer bytes still missing, and a JPEG already at or over
    // `size` gets no padding.
    QByteArray padding;
    int missing = size - int(jpeg.size());
    while (missing > 4) {
        const int chunk = std::min(missing - 4, 65533);
        padding += QByteArray("\xFF\xFE", 2);
        padding += char((chunk + 2) >> 8);
        padding += char((chunk + 2) & 0xFF);
        padding += QByteArray(chunk, 'x');
        missing -= chunk + 4;
    }
    // The segments go right after the first two bytes of the JPEG and ahead of everything else in
    // it.
    return jpeg.left(2) + padding + jpeg.mid(2);
}

class Camera : public QObject {
public:
    // The timer runs from construction, whether or not listen succeeds. Its interval is 1000/fps
    // ms, so 10 fps gives 100 ms and 60 fps gives 16 ms.
    explicit Camera(Options o) : o_(std::move(o)) {
        connect(&server_, &QTcpServer::newConnection, this, &Camera::accept);
        connect(&tick_, &QTimer::timeout, this, &Camera::send_frame);
        tick_.start(1000 / std::max(1, o_.fps));
    }

    // Binds the loopback address only. Port 0 makes the system choose one, which port() then
    // reports.
    bool listen() { return server_.listen(QHostAddress::LocalHost, o_.port); }
    quint16 port() const { return server_.serverPort(); }
    QString error() const { return server_.errorString(); }

private:
    // Per-connection state: the header bytes gathered so far, whether the connection has become an
    // MJPEG stream, and how many stream parts it has been written (the count stall and drop limit
    // to three).
    struct Client {
        QByteArray request;
        bool streaming = false;
        int frames_sent = 0;
    };

    void accept() {
        // Drains every pending connection, because one newConnection signal can stand for several.
        while (QTcpSocket* s = server_.nextPendingConnection()) {
            clients_.insert(s, Client{});
            connect(s, &QTcpSocket::readyRead, this, [this, s] { read_request(s); });
            connect(s, &QTcpSocket::disconnected, this, [this, s] {
                clients_.remove(s);
                s->deleteLater();
            });
        }
    }

    void read_request(QTcpSocket* s) {
        // Once a connection streams, its input is left unread and any further requests on it are
        // ignored.
        Client& c = clients_[s];
        if (c.streaming)
            return;
        c.request += s->readAll();
        // More than 64 KiB without a complete header ends the connection at once.
        if (c.request.size() > 64 * 1024) {
            s->abort();
            return;
        }
        const qsizetype end = c.request.indexOf("\r\n\r\n");
        if (end < 0)
            return;
        // Splitting on '\n' leaves each '\r' on its line, which is why the request line and the
        // Authorization value are trimmed.
        const QList<QByteArray> lines = c.request.left(end).split('\n');
        const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
        const QByteArray method = first.value(0);
        const QByteArray uri = first.value(1);
        QByteArray authorization;
        for (const QByteArray& line : lines)
            if (line.toLower().startsWith("authorization:"))
                authorization = line.mid(14).trimmed();
        // Cleared before answering, so a connection left open, as in stall mode, starts its next
        // request from empty.
        c.request.clear();
        answer(s, method, uri, authorization);
    }

    bool logged_in(const QByteArray& method, const QByteArray& uri, const QByteArray& authorization) {
        if (o_.auth.isEmpty())
            return true;
        // An exact, case-sensitive match of "Basic " plus the base64 of user:password.
        if (o_.auth == "basic")
            return authorization == "Basic " + (o_.user + ':' + o_.password).toBase64();
        if (!authorization.startsWith("Digest "))
            return false;
        const auto f = auth_fields(authorization.mid(7));
        // The nonce must be one that refuse_login handed out, and nothing removes issued nonces.
        // The uri field must equal the request-line URI byte for byte, query included.
        if (f.value("username") != o_.user || !nonces_.contains(f.value("nonce")) || f.value("uri") != uri)
            return false;
        // The expected response is MD5 of HA1:nonce:nc:cnonce:qop:HA2 when the client sent qop,
        // and otherwise MD5 of HA1:nonce:HA2. HA1 hashes user:realm:password, HA2 hashes
        // method:uri, and every hash is lowercase hex.
        const QByteArray ha1 = md5_hex(o_.user + ':' + realm_ + ':' + o_.password);
        const QByteArray ha2 = md5_hex(method + ':' + uri);
        const QByteArray expected =
            f.contains("qop") ? md5_hex(ha1 + ':' + f.value("nonce") + ':' + f.value("nc") + ':' +
                                        f.value("cnonce") + ':' + f.value("qop") + ':' + ha2)
                              : md5_hex(ha1 + ':' + f.value("nonce") + ':' + ha2);
        return f.value("response") == expected;
    }

    void refuse_login(QTcpSocket* s) {
        QByteArray challenge;
        if (o_.auth == "basic") {
            challenge = "Basic realm=\"" + realm_ + "\"";
        } else {
            // A fresh random 64-bit nonce in hex for every refusal. The challenge asks for
            // qop="auth", so conforming clients take the qop branch of logged_in.
            const QByteArray nonce = QByteArray::number(QRandomGenerator::global()->generate64(), 16);
            nonces_.insert(nonce);
            challenge = "Digest realm=\"" + realm_ + "\", qop=\"auth\", algorithm=MD5, nonce=\"" + nonce + "\"";
        }
        reply_and_close(s, "401 Unauthorized", "text/plain", "login required\n",
                        "WWW-Authenticate: " + challenge + "\r\n");
    }

    void reply_and_close(QTcpSocket* s, const QByteArray& status, const QByteArray& type, const QByteArray& body,
                         const QByteArray& extra = {}) {
        // Extra headers go before the blank line. disconnectFromHost closes only once the pending
        // bytes are written, so the body still arrives.
        s->write("HTTP/1.1 " + status + "\r\nContent-Type: " + type + "\r\nContent-Length: " +
                 QByteArray::number(body.size()) + "\r\nConnection: close\r\n" + extra + "\r\n" + body);
        s->disconnectFromHost();
    }

    void answer(QTcpSocket* s, const QByteArray& method, const QByteArray& uri, const QByteArray& authorization) {
        // Checked before the login, so redirect mode never asks for one. The counter is shared by
        // all connections, giving /loop1, /loop2 and so on.
        if (o_.mode == Mode::redirect) {
            reply_and_close(s, "302 Found", "text/plain", {},
                            "Location: /loop" + QByteArray::number(++redirects_) + "\r\n");
            return;
        }
        if (!logged_in(method, uri, authorization)) {
            refuse_login(s);
            return;
        }
        if (o_.mode == Mode::html) {
            reply_and_close(s, "200 OK", "text/html; charset=utf-8",
                            "<html><body><h1>Camera login page</h1></body></html>\n");
            return;
        }
        // Only the path picks the answer, but logged_in compares the full URI.
        const QByteArray path = uri.split('?').value(0);
        if (path == "/snapshot.jpg")
            answer_snapshot(s);
        else if (path == "/mjpeg")
            start_stream(s);
        else
            reply_and_close(s, "404 Not Found", "text/plain", "no such picture\n");
    }

    void answer_snapshot(QTcpSocket* s) {
        switch (o_.mode) {
        case Mode::stall:
            // The connection stays open without a reply until the client gives up.
            return; // the request is taken and never answered
        case Mode::drop:
            s->abort();
            return;
        default:
            reply_and_close(s, "200 OK", "image/jpeg", picture());
        }
    }

    void start_stream(QTcpSocket* s) {
        Client& c = clients_[s];
        c.streaming = true;
        // The odd mode declares the boundary as "--tarvomexframe" in quotes, while each part still
        // begins with "--" followed by the bare boundary.
        const QByteArray header_boundary = o_.mode == Mode::odd ? "\"--" + boundary + "\"" : boundary;
        s->write("HTTP/1.1 200 OK\r\nContent-Type: multipart/x-mixed-replace; boundary=" + header_boundary +
                 "\r\nCache-Control: no-cache\r\nConnection: close\r\n\r\n");
        // A fixed 12-byte start, after which each tick appends 64 KiB of filler with no boundary.
        if (o_.mode == Mode::endless)
            s->write(QByteArray("\xFF\xD8\xFF\xDA\x00\x08\x01\x01\x00\x00\x3F\x00", 12));
    }

    // The next picture of the stream, to every client that streams.
    void send_frame() {
        // Counted on every tick, even when nobody streams, so snapshots also show the bar moving.
        ++frame_;
        bool any = false;
        for (auto it = clients_.begin(); it != clients_.end(); ++it)
            any = any || it->streaming;
        if (!any)
            return;
        // Built once per tick, so every streaming client gets identical bytes.
        const QByteArray part = stream_part();
        for (auto it = clients_.begin(); it != clients_.end();) {
            // The iterator moves on before any writes or aborts, because an abort can emit
            // disconnected, and its handler removes the client from clients_.
            QPointer<QTcpSocket> s = it.key();
            Client& c = it.value();
            ++it;
            if (!c.streaming || !s)
                continue;
            // After three parts, stall goes silent with the socket kept open, and drop aborts the
            // connection.
            if ((o_.mode == Mode::stall || o_.mode == Mode::drop) && c.frames_sent >= 3) {
                if (o_.mode == Mode::drop)
                    s->abort();
                continue;
            }
            // A client that reads slower than the pictures come does not
            // make the camera keep every picture for it.
            if (s->bytesToWrite() > 4 * big_frame_bytes)
                continue;
            ++c.frames_sent;
            if (o_.mode == Mode::odd)
                write_in_pieces(s, part);
            else
                s->write(part);
        }
    }

    QByteArray stream_part() {
        switch (o_.mode) {
        case Mode::endless:
            // 0x11 filler. stream_part adds no boundary in this mode, so the picture begun in
            // start_stream never ends.
            return QByteArray(64 * 1024, '\x11');
        case Mode::garbage: {
            QByteArray noise(20000, '\0');
            for (char& b : noise)
                b = char(QRandomGenerator::global()->bounded(256) & 0x7F); // never a JPEG marker
            return "--" + boundary + "\r\nContent-Type: image/jpeg\r\n\r\n" + noise + "\r\n";
        }
        case Mode::odd:
            // The boundary glued to the picture, no part headers.
            return "--" + boundary + picture();
        default: {
            const QByteArray jpeg = picture();
            return "--" + boundary + "\r\nContent-Type: image/jpeg\r\nContent-Length: " +
                   QByteArray::number(jpeg.size()) + "\r\n\r\n" + jpeg + "\r\n";
        }
        }
    }

    void write_in_pieces(QTcpSocket* s, const QByteArray& bytes) {
        for (qsizetype i = 0; i < bytes.size();) {
            // Pieces of 1 to 700 bytes. Each flush pushes a piece out on its own, and mid()
            // shortens the last one at the end of the data.
            const qsizetype n = 1 + QRandomGenerator::global()->bounded(700);
            s->write(bytes.mid(i, n));
            s->flush();
            i += n;
        }
    }

    // The test picture: a bar moving across colour bands, the title and the time.
    QByteArray picture() {
        QImage image(o_.size, QImage::Format_RGB32);
        QPainter p(&image);
        const QColor bands[] = {Qt::white, Qt::yellow, Qt::cyan, Qt::green, Qt::magenta, Qt::red, Qt::blue};
        // The +1 makes the seven bands cover the full width: at 640 pixels a band is 91 + 1 = 92,
        // and 7 × 92 = 644.
        const int band = image.width() / int(std::size(bands)) + 1;
        for (int i = 0; i < int(std::size(bands)); ++i)
            p.fillRect(i * band, 0, band, image.height(), bands[i]);
        // Moves 8 pixels a frame. At 640 wide it wraps every 80 frames, which is 8 s at 10 fps,
        // and it is 16 pixels wide.
        const int x = (frame_ * 8) % std::max(1, image.width());
        p.fillRect(x, 0, std::max(4, image.width() / 40), image.height(), Qt::black);
        // A black strip of alpha 200 over the bottom fifth (96 rows at 480), holding text 30
        // pixels high at that size.
        p.fillRect(0, image.height() - image.height() / 5, image.width(), image.height() / 5, QColor(0, 0, 0, 200));
        QFont font = p.font();
        font.setPixelSize(std::max(10, image.height() / 16));
        p.setFont(font);
        p.setPen(Qt::white);
        p.drawText(QRect(0, image.height() - image.height() / 5, image.width(), image.height() / 5), Qt::AlignCenter,
                   o_.title + QStringLiteral("  ") +
                       QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz")));
        // Painting must end before the image is encoded, or the JPEG could miss what was drawn.
        p.end();
        QByteArray jpeg;
        QBuffer buffer(&jpeg);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "JPG", 80);
        // Both of these alterations reach the snapshot as well as the stream.
        if (o_.mode == Mode::big)
            return padded_jpeg(jpeg, big_frame_bytes);
        if (o_.mode == Mode::garbage)
            return QByteArray(jpeg.size(), 'g'); // a snapshot of garbage
        return jpeg;
    }

    Options o_;
    QTcpServer server_;
    QTimer tick_;
    QHash<QTcpSocket*, Client> clients_;
    QSet<QByteArray> nonces_;
    QByteArray realm_ = "camera_sim";
    int frame_ = 0;
    int redirects_ = 0;
};

// Exact, case-sensitive names. Anything else gives nullopt, and main then exits with the usage
// text and code 2.
std::optional<Mode> mode_named(const QString& name) {
    const std::pair<const char*, Mode> modes[] = {
        {"normal", Mode::normal}, {"stall", Mode::stall},     {"drop", Mode::drop},
        {"garbage", Mode::garbage}, {"odd", Mode::odd},       {"big", Mode::big},
        {"endless", Mode::endless}, {"html", Mode::html},     {"redirect", Mode::redirect}};
    for (const auto& [n, m] : modes)
        if (name == QLatin1String(n))
            return m;
    return std::nullopt;
}

} // namespace

int main(int argc, char** argv) {
    // Pictures are drawn without a display; the X11 platform would also take
    // --title for itself.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addOptions({{"port", "port", "N"},
                       {"mode", "mode", "MODE", "normal"},
                       {"fps", "pictures a second", "N", "10"},
                       {"size", "picture size", "WxH", "640x480"},
                       {"title", "text in the picture", "TEXT", "camera_sim"},
                       {"auth", "basic or digest", "KIND"},
                       {"user", "login", "NAME", "admin"},
                       {"password", "password", "TEXT", "admin"},
                       {"help", "usage"}});
    if (!parser.parse(app.arguments()) || parser.isSet("help") || !parser.isSet("port")) {
        std::fputs(usage_text, parser.isSet("help") ? stdout : stderr);
        return parser.isSet("help") ? 0 : 2;
    }
    Options o;
    // Text that is not a number becomes 0, a free port. Values above 65535 wrap in the cast, so
    // 70000 becomes 4464.
    o.port = quint16(parser.value("port").toUInt());
    const auto mode = mode_named(parser.value("mode"));
    const QStringList size = parser.value("size").split(u'x');
    // Out-of-range rates are pulled in: 0 becomes 1 and 100 becomes 60.
    o.fps = std::clamp(parser.value("fps").toInt(), 1, 60);
    // A missing or non-numeric side reads 0 and is clamped to 16, so "800" gives 800×16.
    o.size = QSize(std::clamp(size.value(0).toInt(), 16, 8000), std::clamp(size.value(1).toInt(), 16, 8000));
    o.title = parser.value("title");
    o.auth = parser.value("auth").toLatin1().toLower();
    o.user = parser.value("user").toUtf8();
    o.password = parser.value("password").toUtf8();
    if (!mode || (!o.auth.isEmpty() && o.auth != "basic" && o.auth != "digest")) {
        std::fputs(usage_text, stderr);
        return 2;
    }
    o.mode = *mode;
    Camera camera(o);
    if (!camera.listen()) {
        std::fprintf(stderr, "camera_sim: %s\n", qPrintable(camera.error()));
        return 1;
    }
    // The address line is flushed at once so a parent reading through a pipe sees it without
    // waiting for stdout's buffer.
    std::printf("http://127.0.0.1:%u/\n", unsigned(camera.port()));
    std::fflush(stdout);
    return app.exec();
}
