#pragma once
// The station's cameras in the main window: the camera column, a photo of
// every stored weighing (taken after the weighing was written, never holding
// it up), the photos of a listed weighing, and the removal of old photos.

#include "camera/camera_set.h"
#include "core/station_events.h"

#include <QDate>
#include <QObject>
#include <optional>

class QWidget;

namespace tx {

struct AppContext;
struct w_record;
class CameraColumn;
class PhotoViewer;

// What the photos of a stored weighing are filed under: its document, the
// mode that stored it and the time of that step (the first weighing's for an
// initial one, the last for the others); for an automatic capture, its time.
// A step dated more than a minute away from its storing took a captured mass.
// Nothing for edits and other events.
std::optional<PhotoRequest> photo_request(const StationEvent& event);

class StationCameras : public QObject {
    Q_OBJECT
public:
    StationCameras(AppContext& ctx, QWidget* window);
    ~StationCameras() override;

    // The column to place beside the weighing lists.
    CameraColumn* column() const { return column_; }
    CameraSet& cameras() { return cameras_; }

    // Takes the camera settings over: cameras, panels, the column's width.
    void apply_settings();
    // The room the window leaves beside the lists at their smallest.
    void fit_to_room(int room);
    // The daily work: photos older than Zdjecia_miesiace months go, once a day.
    void tick(QDate today);
    // Shows the photos of a weighing (an information box when it has none).
    void show_photos(const w_record& weighing);

signals:
    // A line for the station's traffic log: a skipped photo, a lost camera.
    void log_line(const QString& text);

private:
    void event_happened(const StationEvent& event);
    void camera_failed(int camera, const QString& text);

    AppContext& ctx_;
    CameraSet cameras_;
    CameraColumn* column_ = nullptr;
    PhotoViewer* viewer_ = nullptr;
    QDate cleaned_on_;
    // The last fault told per camera: a dead camera is tried every 10 s and
    // would otherwise fill the log with the same line.
    QString told_[3];
};

} // namespace tx
