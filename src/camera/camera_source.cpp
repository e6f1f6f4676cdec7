/*
 * Holds what every kind of camera shares: subclasses implement open and close, call frame_arrived
 * for each whole picture and lose when the camera fails. start opens and runs a 500 ms watchdog;
 * check_silence calls lose after fresh_ms without a picture. lose records the fault, closes, emits
 * failed and arms a single-shot reconnect timer whose wait grows with attempt_. Each frame clears
 * the fault and attempt_, becomes newest_ and is decoded through decode_newest to view_size_ on a
 * worker thread, after which picture is emitted. make_camera_source picks the kind from the name's
 * URL scheme.
 */
#include "camera/camera_source.h"

#include "camera/http_camera.h"
#include "camera/media_camera.h"

#include <QBuffer>
#include <QFutureWatcher>
#include <QImageReader>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

namespace tx {

QString camera_fault_text(CameraFault fault, const QString& detail) {
    QString text;
    switch (fault) {
    case CameraFault::none:
        // No fault has no text, so a detail is never shown on its own.
        return {};
    case CameraFault::refused:
        text = QStringLiteral("Kamera odrzuciła połączenie");
        break;
    case CameraFault::login_failed:
        text = QStringLiteral("Błędny użytkownik lub hasło kamery");
        break;
    case CameraFault::not_a_picture:
        text = QStringLiteral("Kamera nie przysyła obrazu (odpowiedź nie jest obrazem JPEG)");
        break;
    case CameraFault::timed_out:
        text = QStringLiteral("Kamera nie odpowiada (przekroczony czas)");
        break;
    case CameraFault::not_found:
        text = QStringLiteral("Nie znaleziono kamery");
        break;
    case CameraFault::too_many_redirects:
        text = QStringLiteral("Adres kamery przekierowuje bez końca");
        break;
    case CameraFault::frame_too_large:
        text = QStringLiteral("Obraz kamery większy niż 8 MB");
        break;
    case CameraFault::closed:
        text = QStringLiteral("Kamera przerwała połączenie");
        break;
    case CameraFault::http_error:
        text = QStringLiteral("Błąd kamery");
        break;
    case CameraFault::unsupported:
        text = QStringLiteral("Nieobsługiwany adres kamery");
        break;
    }
    // The detail follows after ": ", e.g. "Błąd kamery: 404".
    return detail.isEmpty() ? text : text + QStringLiteral(": ") + detail;
}

QSize fitted_size(QSize size, QSize box) {
    if (size.isEmpty() || box.isEmpty())
        return {};
    // Example: 1920x1080 in a 320x240 box gives 320x180; expandedTo keeps an extreme aspect from
    // reaching zero, so 10000x1 gives 320x1, not 320x0.
    return size.scaled(box, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
}

QImage decode_fitted(const QByteArray& jpeg, QSize box) {
    QBuffer buffer;
    buffer.setData(jpeg);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "jpeg");
    // Reads only the header; invalid when the bytes are not a JPEG the reader recognises.
    const QSize whole = reader.size();
    if (!whole.isValid())
        return {};
    const QSize fitted = fitted_size(whole, box);
    // Only scales down: a box larger than the picture leaves it decoded at full size.
    if (fitted.isValid() && fitted.width() < whole.width())
        reader.setScaledSize(fitted);
    return reader.read();
}

namespace {

QImage fit_image(const QImage& image, QSize box) {
    const QSize fitted = fitted_size(image.size(), box);
    // An empty picture or box, or a picture already at the fitted size, comes back unchanged.
    if (!fitted.isValid() || fitted == image.size())
        return image;
    return image.scaled(fitted, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

} // namespace

int CameraSource::reconnect_delay_ms(int attempt) {
    constexpr int delays[] = {1000, 2000, 5000, 10000};
    // Attempt 0 waits 1000 ms, 1 waits 2000, 2 waits 5000, 3 and later 10000; a negative attempt
    // is clamped to the first.
    return delays[std::clamp(attempt, 0, int(std::size(delays)) - 1)];
}

CameraSource::CameraSource(QObject* parent) : QObject(parent) {
    reconnect_ = new QTimer(this);
    reconnect_->setSingleShot(true);
    connect(reconnect_, &QTimer::timeout, this, [this] {
        // stop may have run after the timer was armed.
        if (!running_)
            return;
        // Restarted so the new try gets a full fresh_ms before the watchdog counts it silent.
        since_start_.restart();
        watchdog_->start();
        open();
    });
    watchdog_ = new QTimer(this);
    watchdog_->setInterval(500);
    connect(watchdog_, &QTimer::timeout, this, &CameraSource::check_silence);
}

CameraSource::~CameraSource() = default;

void CameraSource::start() {
    if (running_)
        return;
    running_ = true;
    // A fresh start waits only 1 s after its first loss.
    attempt_ = 0;
    since_start_.restart();
    watchdog_->start();
    open();
}

void CameraSource::stop() {
    if (!running_)
        return;
    running_ = false;
    // With running_ false, later loss reports and reconnect timeouts are ignored.
    reconnect_->stop();
    watchdog_->stop();
    close();
}

void CameraSource::set_view_size(QSize size) {
    // An empty size is ignored; a new size decodes the newest picture again at once instead of
    // waiting for the next one.
    if (size.isEmpty() || size == view_size_)
        return;
    view_size_ = size;
    if (!newest_.empty())
        decode_newest();
}

bool CameraSource::newest_is_fresh() const {
    // since_frame_ is invalid until the first frame, so nothing is fresh before then.
    return !newest_.empty() && since_frame_.isValid() && since_frame_.elapsed() < fresh_ms;
}

void CameraSource::take_picture(int timeout_ms, std::function<void(CameraFrame)> done) {
    // This base version ignores the timeout and only hands over the newest frame if fresh, else an
    // empty one; the queued call keeps done out of the caller's own call.
    Q_UNUSED(timeout_ms);
    CameraFrame frame = newest_is_fresh() ? newest_ : CameraFrame{};
    call_soon([done = std::move(done), frame = std::move(frame)] { done(frame); });
}

void CameraSource::call_soon(std::function<void()> f) {
    QMetaObject::invokeMethod(this, std::move(f), Qt::QueuedConnection);
}

void CameraSource::frame_arrived(CameraFrame frame) {
    newest_ = std::move(frame);
    since_frame_.restart();
    // A picture ends the fault, and the next loss waits 1 s again.
    attempt_ = 0;
    fault_ = CameraFault::none;
    fault_detail_.clear();
    decode_newest();
}

void CameraSource::lose(CameraFault fault, const QString& detail) {
    // Only the first report of a loss counts: while a reconnect is pending, further reports
    // neither emit failed again nor lengthen the wait.
    if (!running_ || reconnect_->isActive())
        return;
    fault_ = fault;
    fault_detail_ = detail;
    watchdog_->stop();
    close();
    // Uses the current attempt, then counts it: the first loss waits 1 s, the second 2 s.
    reconnect_->start(reconnect_delay_ms(attempt_++));
    emit failed(fault, fault_text());
}

void CameraSource::check_silence() {
    // The younger of the two ages counts, so after a reconnect an old last picture does not trip
    // the watchdog at once: last frame 20 s ago, reconnect 1 s ago gives 1 s of silence.
    const qint64 silent_ms =
        since_frame_.isValid() ? std::min(since_frame_.elapsed(), since_start_.elapsed()) : since_start_.elapsed();
    if (silent_ms >= fresh_ms)
        lose(silence_fault());
}

// Only the newest picture is decoded: one decoding at a time on a worker
// thread, and pictures that came meanwhile are passed over but the last.
void CameraSource::decode_newest() {
    // A decode is in flight; once it finishes it starts again on whatever newest_ is by then.
    if (decoding_) {
        decode_again_ = true;
        return;
    }
    decode_again_ = false;
    decoding_ = new QFutureWatcher<QImage>(this);
    connect(decoding_, &QFutureWatcher<QImage>::finished, this, [this] {
        const QImage image = decoding_->result();
        decoding_->deleteLater();
        decoding_ = nullptr;
        // A null result from JPEG bytes records not_a_picture without emitting failed; the panel's
        // watch shows it as the reason.
        if (!image.isNull())
            emit picture(image);
        else if (newest_.image.isNull())
            fault_ = CameraFault::not_a_picture;
        if (decode_again_)
            decode_newest();
    });
    // Copies for the worker, which never touches members; newest_ may be replaced while it runs.
    const CameraFrame frame = newest_;
    const QSize box = view_size_;
    decoding_->setFuture(QtConcurrent::run([frame, box] {
        return frame.jpeg.isEmpty() ? fit_image(frame.image, box) : decode_fitted(frame.jpeg, box);
    }));
}

std::unique_ptr<CameraSource> make_camera_source(const QString& name, QObject* parent) {
    const QString trimmed = name.trimmed();
    const QString scheme = QUrl(trimmed).scheme().toLower();
    if (scheme == u"http" || scheme == u"https")
        return std::make_unique<HttpCamera>(QUrl(trimmed), parent);
    if (scheme == u"rtsp" || scheme == u"rtsps")
        return std::make_unique<MediaCamera>(MediaCamera::Kind::stream, trimmed, parent);
    return std::make_unique<MediaCamera>(MediaCamera::Kind::device, trimmed, parent);
}

} // namespace tx
