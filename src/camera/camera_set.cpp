/*
 * Keeps up to three camera sources in step with the settings and writes a weighing's photos. apply
 * compares each camera's trimmed name (empty when disabled) with the stored one and replaces a
 * source only when it changed. take_photos asks each running source for a picture; write_photo
 * then encodes if needed and writes on photo_file_threads, and a QFutureWatcher's finished
 * handler, on this object's thread, emits photo_written or photo_skipped. adopt_capture_photos
 * copies the photos filed for the automatic capture instead, falling back to take_photos. pending_
 * rises for each started job and falls in done_one when its outcome has been reported.
 */
#include "camera/camera_set.h"

#include "camera/photo_files.h"
#include "core/app_settings.h"

#include <QBuffer>
#include <QFile>
#include <QFutureWatcher>
#include <QPointer>
#include <QUrl>
#include <QtConcurrent/QtConcurrentRun>

namespace tx {

namespace {

constexpr int photo_jpeg_quality = 90;

// An empty result means encoding failed; write_photo turns it into a skipped photo.
QByteArray encode_jpeg(const QImage& image) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "JPG", photo_jpeg_quality))
        return {};
    return bytes;
}

} // namespace

// Created on first use; decoding for the panels runs on QtConcurrent's default pool instead.
QThreadPool& photo_file_threads() {
    static QThreadPool pool;
    return pool;
}

std::array<CameraSetting, 3> camera_settings(const AppSettings& s) {
    return {CameraSetting{1, s.Kamera1_wlaczona, s.Kamera1_nazwa}, CameraSetting{2, s.Kamera2_wlaczona, s.Kamera2_nazwa},
            CameraSetting{3, s.Kamera3_wlaczona, s.Kamera3_nazwa}};
}

QString camera_display_name(const QString& name) {
    const QUrl url(name.trimmed());
    if (url.isValid() && !url.scheme().isEmpty() && !url.host().isEmpty())
        return url.toString(QUrl::RemoveUserInfo);
    return name.trimmed();
}

CameraSet::CameraSet(QString data_folder, QObject* parent) : QObject(parent), data_folder_(std::move(data_folder)) {}

CameraSet::~CameraSet() = default;

void CameraSet::apply(const AppSettings& settings) {
    bool changed = false;
    for (const CameraSetting& c : camera_settings(settings)) {
        auto& source = sources_[size_t(c.number - 1)];
        // A disabled camera counts as an empty name, so disabling it stops its source.
        const QString name = c.enabled ? c.name.trimmed() : QString();
        // Unchanged when the name is the same and a source exists exactly when the name is
        // non-empty; initially all names are empty and all sources null.
        if (name == names_[size_t(c.number - 1)] && (source != nullptr) == !name.isEmpty())
            continue;
        changed = true;
        // The old source is destroyed before the new one is made, so one camera never has two
        // connections.
        source.reset();
        names_[size_t(c.number - 1)] = name;
        if (name.isEmpty())
            continue;
        source = make_camera_source(name);
        connect(source.get(), &CameraSource::failed, this,
                [this, n = c.number](CameraFault, const QString& text) { emit camera_failed(n, text); });
        source->start();
    }
    if (changed)
        emit cameras_changed();
}

CameraSource* CameraSet::source(int number) const {
    return number >= 1 && number <= 3 ? sources_[size_t(number - 1)].get() : nullptr;
}

int CameraSet::enabled_count() const {
    return int(std::ranges::count_if(sources_, [](const auto& s) { return s != nullptr; }));
}

void CameraSet::take_photos(const PhotoRequest& request) {
    for (int n = 1; n <= 3; ++n) {
        CameraSource* s = source(n);
        if (!s)
            continue;
        ++pending_;
        // self guards against the set being destroyed before the callback, source against apply
        // replacing that camera meanwhile.
        s->take_picture(photo_timeout_ms, [this, self = QPointer(this), source = QPointer(s), n,
                                           request](CameraFrame frame) {
            if (!self)
                return;
            if (frame.empty()) {
                const QString why = source && source->fault() != CameraFault::none
                                        ? source->fault_text()
                                        : QStringLiteral("brak obrazu z kamery");
                emit photo_skipped(n, why);
                done_one();
                return;
            }
            // The count taken above is released by write_photo's finished handler, not here.
            write_photo(n, request, std::move(frame));
        });
    }
}

// Encoding (for a camera that gives decoded pictures) and writing with its
// flush to the disk take their time on a worker thread.
void CameraSet::write_photo(int camera, const PhotoRequest& request, CameraFrame frame) {
    // Folder and name are worked out on this thread, before the worker starts.
    const QString folder = photo_month_folder(data_folder_, request.time.date());
    const QString base = photo_base_name(request.document, request.mode, camera);
    auto* watcher = new QFutureWatcher<WrittenPhoto>(this);
    connect(watcher, &QFutureWatcher<WrittenPhoto>::finished, this, [this, watcher, camera] {
        const WrittenPhoto written = watcher->result();
        watcher->deleteLater();
        // An empty path marks a failed write, with its error text.
        if (written.path.isEmpty())
            emit photo_skipped(camera, QStringLiteral("zapis zdjęcia nieudany: ") + written.error);
        else
            emit photo_written(camera, written.path);
        done_one();
    });
    // A frame that carries JPEG bytes is written byte for byte; only a decoded picture is encoded,
    // at quality 90.
    watcher->setFuture(QtConcurrent::run(&photo_file_threads(), [folder, base, frame = std::move(frame)] {
        const QByteArray jpeg = frame.jpeg.isEmpty() ? encode_jpeg(frame.image) : frame.jpeg;
        if (jpeg.isEmpty())
            return WrittenPhoto{{}, QStringLiteral("nie można zakodować obrazu")};
        return write_new_photo(folder, base, jpeg);
    }));
}

void CameraSet::adopt_capture_photos(const PhotoRequest& request) {
    // One count for the whole adoption, however many copies it makes.
    ++pending_;
    auto* watcher = new QFutureWatcher<QList<WrittenPhoto>>(this);
    connect(watcher, &QFutureWatcher<QList<WrittenPhoto>>::finished, this, [this, watcher, request] {
        const QList<WrittenPhoto> copies = watcher->result();
        watcher->deleteLater();
        // Adopted copies are reported with camera 0.
        for (const WrittenPhoto& w : copies)
            if (!w.path.isEmpty())
                emit photo_written(0, w.path);
        // No capture at that time (a time typed by hand): the cameras now.
        if (copies.isEmpty())
            take_photos(request);
        // Released after take_photos has taken its own counts, so photos_pending never drops to
        // zero during the hand-over.
        done_one();
    });
    // The worker gets its own copy of the folder and request and does not touch this object.
    watcher->setFuture(QtConcurrent::run(&photo_file_threads(), [folder = data_folder_, request] {
        QList<WrittenPhoto> copies;
        const QDate day = request.time.date();
        for (const StoredPhoto& p : photos_of(folder, capture_photo_document(request.time), day, day)) {
            QFile file(p.path);
            if (file.open(QIODevice::ReadOnly))
                copies << write_new_photo(photo_month_folder(folder, day),
                                          photo_base_name(request.document, request.mode, p.camera), file.readAll());
        }
        return copies;
    }));
}

void CameraSet::done_one() {
    // Nothing is emitted on reaching zero; callers read photos_pending.
    --pending_;
}

} // namespace tx
