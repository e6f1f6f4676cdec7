/*
 * Reads pictures from an HTTP camera whose kind is settled by the first 200 answer. A multipart or
 * untyped body is fed to an MjpegSplitter, and its newest whole picture is passed on. An image
 * body is collected whole and asked for again after each answer. Only the reply held in reply_
 * drives the state: its slots ignore every other sender, so an aborted or older reply cannot
 * report a fault or a frame. open() resets the state and sends the first request, and close()
 * drops the reply, the timer and the buffers.
 */
#include "camera/http_camera.h"

#include <QAuthenticator>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

namespace tx {

namespace {

// A stream stays open; an answer that stops flowing this long is given up.
constexpr int stream_transfer_timeout_ms = 5000;
constexpr int max_redirects = 5;
const char* const login_tried = "tarvomex_login_tried";

// Checks only the first two bytes, so a picture cut off further on still passes.
bool looks_like_jpeg(const QByteArray& bytes) {
    return bytes.startsWith("\xFF\xD8");
}

// Both caches are bypassed so that each request reaches the camera and yields a new picture. The
// transfer timeout ends a reply once no bytes have moved for timeout_ms.
QNetworkRequest picture_request(const QUrl& url, int timeout_ms) {
    QNetworkRequest request(url);
    request.setMaximumRedirectsAllowed(max_redirects);
    request.setTransferTimeout(timeout_ms);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    request.setRawHeader("Accept", "multipart/x-mixed-replace, image/jpeg;q=0.9, */*;q=0.1");
    return request;
}

QUrl without_login(QUrl url) {
    url.setUserInfo(QString());
    return url;
}

} // namespace

HttpCamera::HttpCamera(QUrl url, QObject* parent)
    : CameraSource(parent), url_(without_login(url)), user_(url.userName()), password_(url.password()) {
    network_ = new QNetworkAccessManager(this);
    // A redirect to a less secure scheme is refused, and reply_fault reports it as
    // too_many_redirects.
    network_->setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
    connect(network_, &QNetworkAccessManager::authenticationRequired, this, &HttpCamera::log_in);
    next_snapshot_ = new QTimer(this);
    next_snapshot_->setSingleShot(true);
    // In snapshot mode each finished picture starts this timer, and its timeout replaces reply_
    // with a new request. The interval therefore counts from the end of one answer, not from the
    // start of the last request.
    connect(next_snapshot_, &QTimer::timeout, this, [this] { reply_ = get(stream_transfer_timeout_ms); });
}

HttpCamera::~HttpCamera() {
    close();
}

QNetworkReply* HttpCamera::get(int timeout_ms) {
    QNetworkReply* reply = network_->get(picture_request(url_, timeout_ms));
    connect(reply, &QNetworkReply::metaDataChanged, this, &HttpCamera::headers_arrived);
    connect(reply, &QIODevice::readyRead, this, &HttpCamera::bytes_arrived);
    connect(reply, &QNetworkReply::finished, this, &HttpCamera::reply_finished);
    return reply;
}

void HttpCamera::open() {
    // Every open starts undecided, so the mode, splitter and partial snapshot of an earlier
    // connection do not carry over.
    mode_ = Mode::unknown;
    splitter_.reset();
    snapshot_.clear();
    bytes_since_frame_ = 0;
    reply_ = get(stream_transfer_timeout_ms);
}

void HttpCamera::close() {
    next_snapshot_->stop();
    if (reply_) {
        // Aborting finishes the reply at once; that is no fault of the camera.
        reply_->disconnect(this);
        reply_->abort();
        reply_->deleteLater();
        reply_ = nullptr;
    }
    splitter_.reset();
    snapshot_.clear();
}

CameraFault HttpCamera::silence_fault() const {
    // Example: parts that each exceed max_camera_frame_bytes give frame_too_large. Some 3000 bytes
    // since the last picture with none found in them give not_a_picture. No bytes at all give
    // timed_out.
    if (splitter_ && splitter_->dropped() > 0 && splitter_->last_dropped() == NextJpeg::Status::too_large)
        return CameraFault::frame_too_large;
    return bytes_since_frame_ > 0 ? CameraFault::not_a_picture : CameraFault::timed_out;
}

void HttpCamera::log_in(QNetworkReply* reply, QAuthenticator* authenticator) {
    // Once with the URL's login; asked again, that login was refused and the
    // reply ends with the authentication error.
    if (user_.isEmpty() || reply->property(login_tried).toBool())
        return;
    // The flag is kept on the reply, so each new request (open, the snapshot timer,
    // fetch_snapshot) gets one try of its own.
    reply->setProperty(login_tried, true);
    authenticator->setUser(user_);
    authenticator->setPassword(password_);
}

void HttpCamera::headers_arrived() {
    auto* reply = qobject_cast<QNetworkReply*>(sender());
    // Runs from metaDataChanged, and also from bytes_arrived and reply_finished in case the
    // headers were not yet looked at. Once a mode is set, later calls change nothing.
    if (reply != reply_ || mode_ != Mode::unknown)
        return;
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status != 200)
        return; // a redirect is followed; an error ends the reply
    const QByteArray type = reply->header(QNetworkRequest::ContentTypeHeader).toByteArray().trimmed().toLower();
    // The lowered type is used only for comparing. The boundary is taken from the unlowered
    // header, so its case still matches the bytes of the stream.
    if (type.startsWith("multipart/") || type.isEmpty()) {
        // Without a type the pictures are still found by their markers.
        mode_ = Mode::stream;
        splitter_.emplace(multipart_boundary(reply->header(QNetworkRequest::ContentTypeHeader).toByteArray()));
    } else if (type.startsWith("image/")) {
        mode_ = Mode::snapshot;
        // A missing Content-Length reads as 0 and passes; the size is checked again as bytes
        // arrive.
        const qint64 length = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong();
        if (length > max_camera_frame_bytes)
            lose(CameraFault::frame_too_large);
    } else {
        lose(CameraFault::not_a_picture, QString::fromLatin1(type));
    }
}

void HttpCamera::bytes_arrived() {
    auto* reply = qobject_cast<QNetworkReply*>(sender());
    if (reply != reply_)
        return;
    if (mode_ == Mode::unknown)
        headers_arrived();
    if (reply != reply_)
        return; // the answer was no picture and has been let go
    const QByteArray bytes = reply->readAll();
    // Counts everything received since the last picture, in either mode; silence_fault uses it to
    // tell a camera sending other bytes from one sending nothing.
    bytes_since_frame_ += bytes.size();
    if (mode_ == Mode::snapshot) {
        // Checked before appending, so snapshot_ never grows past max_camera_frame_bytes.
        if (snapshot_.size() + bytes.size() > max_camera_frame_bytes)
            lose(CameraFault::frame_too_large);
        else
            snapshot_.append(bytes);
        return;
    }
    if (!splitter_)
        return;
    splitter_->append(bytes);
    // Only the newest picture of what arrived counts; older ones are passed over.
    QByteArray newest;
    for (QByteArray next = splitter_->next(); !next.isEmpty(); next = splitter_->next())
        newest = std::move(next);
    if (!newest.isEmpty()) {
        bytes_since_frame_ = 0;
        frame_arrived({std::move(newest), {}});
    }
}

std::optional<std::pair<CameraFault, QString>> HttpCamera::reply_fault(QNetworkReply* reply) {
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    switch (reply->error()) {
    case QNetworkReply::NoError:
        return std::nullopt;
    case QNetworkReply::ConnectionRefusedError:
        return std::pair{CameraFault::refused, QString()};
    case QNetworkReply::AuthenticationRequiredError:
        return std::pair{CameraFault::login_failed, QString()};
    case QNetworkReply::HostNotFoundError:
        return std::pair{CameraFault::not_found, reply->url().host()};
    case QNetworkReply::TimeoutError:
    case QNetworkReply::OperationCanceledError:
        return std::pair{CameraFault::timed_out, QString()};
    case QNetworkReply::TooManyRedirectsError:
    case QNetworkReply::InsecureRedirectError:
        return std::pair{CameraFault::too_many_redirects, QString()};
    case QNetworkReply::RemoteHostClosedError:
        return std::pair{CameraFault::closed, QString()};
    default:
        // Example: a 404 answer gives "HTTP 404", while a failure with no HTTP status, such as a
        // TLS error, gives Qt's error text.
        if (status != 0)
            return std::pair{CameraFault::http_error, QStringLiteral("HTTP %1").arg(status)};
        return std::pair{CameraFault::http_error, reply->errorString()};
    }
}

void HttpCamera::reply_finished() {
    auto* reply = qobject_cast<QNetworkReply*>(sender());
    if (reply != reply_)
        return;
    // Cleared before any fault is reported, so nothing treats this finished reply as the live one.
    // The object itself goes on the next event loop pass.
    reply_ = nullptr;
    reply->deleteLater();
    if (const auto fault = reply_fault(reply)) {
        lose(fault->first, fault->second);
        return;
    }
    if (mode_ == Mode::unknown)
        headers_arrived(); // an answer too short to have been looked at
    // A stream, or an answer whose mode was never decided, is not expected to end. Its end counts
    // as closed only while running() holds.
    if (mode_ != Mode::snapshot) {
        if (running())
            lose(CameraFault::closed);
        return;
    }
    QByteArray picture = std::exchange(snapshot_, {});
    if (!looks_like_jpeg(picture)) {
        lose(CameraFault::not_a_picture);
        return;
    }
    bytes_since_frame_ = 0;
    frame_arrived({std::move(picture), {}});
    next_snapshot_->start(snapshot_interval_ms);
}

void HttpCamera::take_picture(int timeout_ms, std::function<void(CameraFrame)> done) {
    // Until the first answer decides the mode, and for streams, the base class's take_picture
    // serves.
    if (mode_ == Mode::snapshot)
        fetch_snapshot(timeout_ms, std::move(done));
    else
        CameraSource::take_picture(timeout_ms, std::move(done));
}

// A picture asked for on its own, beside the panel's: it is taken the moment
// the weighing is stored, not up to half a second before.
void HttpCamera::fetch_snapshot(int timeout_ms, std::function<void(CameraFrame)> done) {
    // A separate reply, not reply_, so the periodic request and its slots go on undisturbed.
    QNetworkReply* reply = network_->get(picture_request(url_, timeout_ms));
    // Parented to the reply, the guard is deleted with it. Its abort makes the reply finish with
    // an error, so done is still called.
    auto* guard = new QTimer(reply);
    guard->setSingleShot(true);
    connect(guard, &QTimer::timeout, reply, &QNetworkReply::abort);
    guard->start(timeout_ms);
    // Buffering one byte more than allowed lets the read below reveal an oversized picture:
    // max_camera_frame_bytes + 1 bytes fail the size check.
    reply->setReadBufferSize(max_camera_frame_bytes + 1);
    connect(reply, &QNetworkReply::finished, this, [this, reply, done = std::move(done)] {
        reply->deleteLater();
        QByteArray picture = reply->error() == QNetworkReply::NoError ? reply->read(max_camera_frame_bytes + 1)
                                                                       : QByteArray();
        if (looks_like_jpeg(picture) && picture.size() <= max_camera_frame_bytes)
            done({std::move(picture), {}});
        else
            done(newest_is_fresh() ? newest() : CameraFrame{});
    });
}

} // namespace tx
