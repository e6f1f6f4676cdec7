/*
 * Turns station events into camera work. photo_request maps a stored weighing or an automatic
 * capture to a PhotoRequest, and event_happened hands it to the CameraSet to take fresh photos or
 * adopt ones captured earlier. StationCameras also rebuilds the camera column on camera changes,
 * logs each camera's fault once per distinct text, clears old photos once a day on a worker pool,
 * and opens a weighing's photos in a viewer made on first use.
 */
#include "app/station_cameras.h"

#include "camera/camera_panel.h"
#include "camera/photo_files.h"
#include "camera/photo_viewer.h"
#include "core/app_context.h"
#include "weighing/w_record.h"
#include "weighing/weighing_context.h"

#include <QtConcurrent/QtConcurrentRun>

namespace tx {

namespace {

// A date-time as the wall clock showed it, whatever its time spec.
QDateTime wall_clock(const QDateTime& t) {
    // Same date and clock time, relabelled UTC with no conversion, so two times of different specs
    // compare as the clock showed them.
    return QDateTime(t.date(), t.time(), Qt::UTC);
}

// A weighing whose step time lies further from its storing than this took a
// captured mass (or was dated by hand): the truck is not on the scale now.
constexpr qint64 max_storing_delay_s = 60;

} // namespace

std::optional<PhotoRequest> photo_request(const StationEvent& event) {
    if (event.kind == StationEvent::Kind::auto_capture) {
        const QDateTime at = event.at.toLocalTime();
        return PhotoRequest{capture_photo_document(at), 0, at};
    }
    if (event.kind != StationEvent::Kind::weighing_stored)
        return std::nullopt;
    PhotoRequest r;
    r.mode = event.mode;
    if (const std::optional<w_record> rec = parse_w_record(event.record)) {
        r.document = rec->weight_doc;
        // An initial weighing, or a record without a valid exit time, is filed at its entry time.
        r.time = event.mode == mode_initial || !rec->time_out.isValid() ? rec->time_in : rec->time_out;
    }
    if (r.document.isEmpty())
        r.document = event.document;
    const QDateTime stored = event.at.toLocalTime();
    if (!r.time.isValid())
        r.time = stored;
    // A step at 10:00:00 stored at 10:02:30 is 150 s away, over 60, so captured photos are
    // adopted; stored at 10:00:40 it is 40 s away, and fresh photos are taken.
    r.from_capture = std::abs(wall_clock(r.time).secsTo(wall_clock(stored))) > max_storing_delay_s;
    return r;
}

StationCameras::StationCameras(AppContext& ctx, QWidget* window)
    : QObject(window), ctx_(ctx), cameras_(ctx.data.folder) {
    column_ = new CameraColumn(cameras_, window);
    connect(&cameras_, &CameraSet::cameras_changed, column_, &CameraColumn::rebuild);
    connect(&cameras_, &CameraSet::camera_failed, this, &StationCameras::camera_failed);
    connect(&cameras_, &CameraSet::photo_skipped, this, [this](int camera, const QString& reason) {
        emit log_line(QStringLiteral("Kamera %1: zdjęcie ważenia pominięte (%2)").arg(camera).arg(reason));
    });
    if (ctx_.events)
        connect(ctx_.events, &StationEvents::happened, this, &StationCameras::event_happened);
}

StationCameras::~StationCameras() = default;

void StationCameras::apply_settings() {
    cameras_.apply(ctx_.settings);
    column_->set_width_setting(ctx_.settings.Szerokosc_okna_kamer);
    // Forgetting the told faults lets each camera's fault be logged again under the new settings.
    for (QString& told : told_)
        told.clear();
}

void StationCameras::fit_to_room(int room) {
    column_->fit_to_room(room);
}

// Called while the weighing's OK is still running: it only asks the cameras,
// everything slow happens later.
void StationCameras::event_happened(const StationEvent& event) {
    if (cameras_.enabled_count() == 0)
        return;
    const auto request = photo_request(event);
    if (!request)
        return;
    if (request->from_capture)
        cameras_.adopt_capture_photos(*request);
    else
        cameras_.take_photos(*request);
}

void StationCameras::camera_failed(int camera, const QString& text) {
    // Cameras count from 1 into told_; the same text twice in a row is logged once.
    QString& told = told_[camera - 1];
    if (told == text)
        return;
    told = text;
    emit log_line(QStringLiteral("Kamera %1: %2").arg(camera).arg(text));
}

void StationCameras::tick(QDate today) {
    if (cleaned_on_ == today)
        return;
    // The day is marked before the month check, so with cleanup off the setting is still read only
    // once a day.
    cleaned_on_ = today;
    const int months = ctx_.settings.Zdjecia_kamer_miesiace;
    if (months <= 0)
        return;
    // A month of photos can be thousands of files: removed off the UI thread.
    (void)QtConcurrent::run(&photo_file_threads(), [folder = ctx_.data.folder, today, months] {
        remove_old_photos(folder, today, months);
    });
}

void StationCameras::show_photos(const w_record& weighing) {
    const QDate first = weighing.time_in.date();
    // An open weighing's photos run up to today; std::max keeps the range from ending before its
    // first day.
    const QDate last = weighing.time_out.isValid() ? weighing.time_out.date() : ctx_.clock->now().date();
    const QList<StoredPhoto> photos =
        photos_of(ctx_.data.folder, weighing.weight_doc, first, std::max(first, last));
    if (photos.isEmpty()) {
        ctx_.dialogs->information(QStringLiteral("Brak zdjęć ważenia %1.").arg(weighing.weight_doc));
        return;
    }
    if (!viewer_)
        viewer_ = new PhotoViewer(*ctx_.dialogs, qobject_cast<QWidget*>(parent()));
    viewer_->open_for(weighing.weight_doc, photos);
    ctx_.dialogs->run_modal(*viewer_);
}

} // namespace tx
