#pragma once
// Automatic capture of stable masses, for weighing while nobody is at the
// desk. Every mass the display shows goes through a stability detector; while
// capture is on, each stable mass of a new vehicle becomes a line of
// auto_waga.txt (capture time, mass, station, scale). Later the operator picks one of those
// lines: its mass holds the display and its time becomes the time of the next
// weighing.

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QStringList>
#include <optional>

namespace tx {

struct AppContext;
struct AppSettings;
struct WeighingContext;
class ScaleReading;

// Finds stable masses in the stream of readings (kilograms). A reading counts
// from Auto_waga_min on; Auto_waga_ilosc counted readings whose spread stays
// within Auto_waga_delta make a stable mass. A stable mass is new when it lies
// more than twice the band from the last one and the last one is more than
// `min_gap_ms` old; a reading below the minimum, the empty scale's 0
// included, forgets the last one, as the vehicle has left the scale.
//
// A vehicle that stops on its way onto the scale stands still on part of its
// axles. When it then drives on and stands still again, heavier, with the
// mass never having fallen below that first stop, the heavier mass is the
// same vehicle's and takes the place of the partial one. (A stop on the way
// off stays a capture of its own: from the readings alone it cannot be told
// from a lighter vehicle driving on as the first one leaves, and a superfluous
// line is better than a lost vehicle.)
class StabilityDetector {
public:
    // 4 x 0.0000117 day.
    static constexpr double min_gap_ms = 4 * 0.0000117 * 24 * 3600 * 1000;

    struct Stable {
        double kg = 0;
        // The last stable mass was this vehicle stopped part-way on.
        bool replaces_last = false;
    };

    // One reading; the new stable mass when this reading completes one.
    std::optional<Stable> feed(double kg, const QDateTime& now, const AppSettings& s);
    // Forgets the last stable mass: the next stable mass is new whatever it is.
    void forget_last() { last_mass_ = 0; }
    double last_mass() const { return last_mass_; }

private:
    int count_ = 0;
    double max_ = 0;
    double min_ = 0;
    double last_mass_ = 0; // 0: none since the scale was last seen below the minimum
    // The lowest reading since the last stable mass.
    double lowest_since_last_ = 0;
    QDateTime last_time_;
};

// The two switches of the day (Auto_waga_auto_wl at Auto_waga_auto_wl_czas,
// Auto_waga_auto_wyl at Auto_waga_auto_wyl_czas). A switch time counts as
// reached when it lies after the previous tick and not after this one, so a
// late tick still switches; each switch time is acted on once a day.
class CaptureSchedule {
public:
    explicit CaptureSchedule(const QDateTime& start) : previous_tick_(start) {}

    // The state capture is to be switched to now, if any.
    std::optional<bool> tick(const QDateTime& now, const AppSettings& s, bool capture_on);

private:
    // Whether the time of day `at` lies in (previous tick, now] on a day not
    // yet acted on; marks the day when it does.
    bool reached(const QTime& at, const QDateTime& now, QDate& done_day) const;

    QDateTime previous_tick_;
    QDate on_day_;
    QDate off_day_;
};

// One line of auto_waga.txt. Station and scale follow the two fields older
// copies write and read, so that the stations sharing the file can tell whose
// scale saw the vehicle; lines without them are read as before.
struct CapturedWeight {
    QString time; // record date-time form
    QString mass; // display unit, mass form with "."
    QString station;
    int scale = 0; // 0: not recorded
};
QString format_captured_line(const CapturedWeight& c);
// The lines of the file in file order; a missing file is an empty list.
QList<CapturedWeight> read_captured_weights(const QString& path);

// auto_waga_wl.txt names, one a line, the stations whose capture is on, so
// that one station switching off leaves the others on. An empty file (as older
// copies keep it, present exactly while on) is on for every station.
bool capture_marked_on(const QString& marker, const QString& station);
// Adds or removes the station under the data-folder lock, on the file as it is
// now; the file goes when no station is left in it. False when the file could
// not be read or written (it then stays as it was).
[[nodiscard]] bool mark_capture(const QString& marker, const QString& station, bool on);

class AutoCapture : public QObject {
    Q_OBJECT
public:
    AutoCapture(AppContext& ctx, WeighingContext& wctx, ScaleReading& reading, QObject* parent = nullptr);

    // After every frame the display showed, with the display text.
    void feed_capture(const QString& display_text);
    // The scale whose frames the display shows (1 or 2), recorded with each capture.
    void select_scale(int scale) { scale_ = scale; }

    // Switches capture on or off and keeps this station in the marker file
    // auto_waga_wl.txt in step. False when the marker could not be written;
    // the switch holds for this run all the same.
    bool set_capture(bool on);
    bool capture_on() const { return capture_on_; }
    // Start-up after the login: capture that was on at this station when the
    // program last ended is switched on again.
    void restore_capture();
    // The main window's 500 ms tick: the scheduled switches, and another try
    // at captures the file has not taken yet.
    void tick(const QDateTime& now);

    // Captures made while on that auto_waga.txt has not taken yet (a failed
    // append); they are kept and written at the next capture or tick.
    int unsaved_count() const { return int(unsaved_.size()); }

    // A mass picked from the list: it holds the display (live frames are
    // ignored) and its time becomes the time of the next weighing.
    void use_captured(const CapturedWeight& c);
    // Back to the live mass; the line stays in the file.
    void return_to_live();
    // The indicator's reading while a picked mass holds the display: shown
    // when the operator goes back to the live mass.
    void live_reading(const QString& display_text);
    bool captured_weight_in_use() const;

    const StabilityDetector& detector() const { return detector_; }

signals:
    void capture_switched(bool on);
    void unsaved_changed(int count);
    // A picked mass was put on the display or released.
    void captured_weight_changed(bool in_use);

private:
    void write_unsaved();
    void replace_last_capture(const QString& line);
    // Tells the station's listeners of a capture just written (`replaced`:
    // the line it took the place of, if any).
    void publish_capture(const QString& line, const QString& replaced) const;
    QString station() const;

    AppContext& ctx_;
    WeighingContext& wctx_;
    ScaleReading& reading_;
    StabilityDetector detector_;
    CaptureSchedule schedule_;
    bool capture_on_ = false;
    int scale_ = 1;
    QStringList unsaved_;
    // The line of the last capture, which a heavier mass of the same vehicle replaces.
    QString last_line_;
    // What the indicator says while a picked mass holds the display, shown on
    // release: at first the text the pick replaced, then every later reading.
    std::optional<QString> live_text_;
};

} // namespace tx
