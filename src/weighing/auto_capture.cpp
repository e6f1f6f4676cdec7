/*
 * Turns the frames the display shows into captured lines of auto_waga.txt and decides when capture
 * is on. feed_capture converts each display text to kilograms and feeds StabilityDetector::feed.
 * While capture is on, each stable mass it reports becomes a line that either takes the place of
 * the last capture or waits in unsaved_ until append_lines takes it. The 500 ms tick asks
 * CaptureSchedule for the day's switches and retries unsaved lines. set_capture keeps the shared
 * marker file auto_waga_wl.txt in step with this station's state. use_captured and return_to_live
 * move the display between a picked mass and the live text through the weighing context's
 * captured_weight_in_use flag.
 */
#include "weighing/auto_capture.h"

#include "core/app_context.h"
#include "core/data_file.h"
#include "core/data_lock.h"
#include "core/station_file.h"
#include "core/text_util.h"
#include "scale/scale_reading.h"
#include "weighing/weighing_context.h"

#include <QFile>
#include <cmath>

namespace tx {

// --- detector ------------------------------------------------------------------------

std::optional<StabilityDetector::Stable> StabilityDetector::feed(double kg, const QDateTime& now,
                                                                  const AppSettings& s) {
    // The count window is left as it is, but forgetting the last mass makes the next vehicle's
    // stable mass count as new.
    if (kg < s.Auto_waga_min) {
        last_mass_ = 0;
        return std::nullopt;
    }
    // Only readings at or above the minimum reach this point, so the dip a vehicle makes between
    // two stops is measured while it stays on the scale.
    lowest_since_last_ = std::min(lowest_since_last_, kg);
    if (++count_ == 1) {
        max_ = min_ = kg;
    } else {
        max_ = std::max(max_, kg);
        min_ = std::min(min_, kg);
    }
    // When the spread leaves the band the window starts again from the next reading. For example,
    // with a band of 20 kg, the readings 1000, 1010 and 1035 spread 35 kg, and 1035 is not kept as
    // a start.
    if (max_ - min_ > s.Auto_waga_delta) {
        count_ = 0;
        return std::nullopt;
    }
    // With Auto_waga_ilosc set to 5, the fifth reading in the band completes a stable mass.
    if (count_ < s.Auto_waga_ilosc)
        return std::nullopt;
    // The window starts again after every completion, so a vehicle standing still completes a
    // window every Auto_waga_ilosc readings. Only a mass new enough is reported.
    count_ = 0;
    // With a band of 20 kg, a last mass of 12000 and a new mass of 12030 differ by 30, which is
    // not more than 40, so the new mass is the same vehicle.
    const bool new_mass = std::abs(kg - last_mass_) > 2 * s.Auto_waga_delta;
    // min_gap_ms works out to about 4044 ms. last_time_ is not cleared below the minimum, so the
    // gap also holds between two vehicles.
    const bool gap_passed = !last_time_.isValid() || last_time_.msecsTo(now) > min_gap_ms;
    if (!new_mass || !gap_passed)
        return std::nullopt;
    // For example, with a band of 20 kg, a partial stop of 8000, a lowest reading of 7970 (not
    // below 7960) and then 14000, the 14000 replaces the 8000. A dip to 7900 makes it a capture of
    // its own.
    const bool drove_further_on =
        last_mass_ > 0 && kg > last_mass_ && lowest_since_last_ >= last_mass_ - 2 * s.Auto_waga_delta;
    last_mass_ = kg;
    last_time_ = now;
    // Resetting the lowest reading to this mass makes the next replacement test measure the dip
    // from this stop.
    lowest_since_last_ = kg;
    return Stable{kg, drove_further_on};
}

// --- schedule ------------------------------------------------------------------------

bool CaptureSchedule::reached(const QTime& at, const QDateTime& now, QDate& done_day) const {
    // An invalid time means no switch time is set.
    if (!at.isValid())
        return false;
    // The latest moment at that time of day (seconds 00) not after now.
    const QTime whole_minute(at.hour(), at.minute());
    // For a switch at 06:30 with now at 00:10, today's 06:30 lies ahead, so yesterday's 06:30 is
    // taken. That time is already behind the previous tick. A tick just after midnight still
    // catches a time late the day before.
    QDateTime due(now.date(), whole_minute);
    if (due > now)
        due = QDateTime(now.date().addDays(-1), whole_minute);
    // done_day keeps a switch from acting twice on one day, for example when the clock is set
    // back.
    if (due <= previous_tick_ || due.date() == done_day)
        return false;
    done_day = due.date();
    return true;
}

std::optional<bool> CaptureSchedule::tick(const QDateTime& now, const AppSettings& s, bool capture_on) {
    // reached runs only for an enabled switch, so a disabled switch never marks its day. Both
    // switches are tested against the previous tick before it moves.
    const bool on_due = s.Auto_waga_auto_wl && reached(s.Auto_waga_auto_wl_czas, now, on_day_);
    const bool off_due = s.Auto_waga_auto_wyl && reached(s.Auto_waga_auto_wyl_czas, now, off_day_);
    previous_tick_ = now;
    // When both switches fall in the same tick, switching on wins. A due switch to the state
    // already held returns nothing, but its day is still marked.
    if (on_due && !capture_on)
        return true;
    if (!on_due && off_due && capture_on)
        return false;
    return std::nullopt;
}

// --- the file ------------------------------------------------------------------------

QString format_captured_line(const CapturedWeight& c) {
    // Station and scale are written only when either is known, so such a line reads as the
    // two-field form. Tabs in the station name become spaces so the fields stay in place.
    QString line = c.time + u'\t' + c.mass;
    if (!c.station.isEmpty() || c.scale > 0)
        line += u'\t' + QString(c.station).replace(u'\t', u' ') + u'\t' + QString::number(c.scale);
    return line;
}

QList<CapturedWeight> read_captured_weights(const QString& path) {
    QList<CapturedWeight> out;
    for (const QString& line : read_lines_or_empty(path)) {
        if (line.isEmpty())
            continue;
        // A scale field that is not a number reads as 0, not recorded.
        out.append({get_field(line, 0), get_field(line, 1), get_field(line, 2), get_field(line, 3).toInt()});
    }
    return out;
}

namespace {

// Names are trimmed and blank lines are dropped. Duplicates are kept.
QStringList marked_stations(const QStringList& lines) {
    QStringList names;
    for (const QString& line : lines)
        if (!line.trimmed().isEmpty())
            names << line.trimmed();
    return names;
}

bool names_station(const QStringList& names, const QString& station) {
    return names.contains(station.trimmed(), Qt::CaseInsensitive);
}

} // namespace

bool capture_marked_on(const QString& marker, const QString& station) {
    // A missing marker means capture is off. A marker with no names means it is on for every
    // station.
    if (!QFile::exists(marker))
        return false;
    const QStringList names = marked_stations(read_lines_or_empty(marker));
    return names.isEmpty() || names_station(names, station);
}

bool mark_capture(const QString& marker, const QString& station, bool on) {
    // The lock spans the whole read-change-write, so two stations switching at once do not lose
    // each other's change.
    const DataLock lock = DataLock::for_file(marker);
    if (!lock)
        return false;
    QStringList names;
    if (QFile::exists(marker)) {
        // A marker that exists but cannot be read fails the call, rather than being overwritten
        // with this station alone.
        const auto lines = read_lines(marker);
        if (!lines)
            return false;
        names = marked_stations(*lines);
    }
    const QString name = station.trimmed();
    // Removing before adding leaves this station once, at the end, whatever letter case it had in
    // the file.
    names.removeIf([&](const QString& n) { return n.compare(name, Qt::CaseInsensitive) == 0; });
    if (on)
        names << name;
    // With no names left the file is deleted, checking just before that the lock is still held. A
    // marker already gone counts as success.
    if (names.isEmpty())
        return !QFile::exists(marker) || (lock.still_held() && QFile::remove(marker));
    return write_lines_atomic(marker, names);
}

// --- capture -------------------------------------------------------------------------

AutoCapture::AutoCapture(AppContext& ctx, WeighingContext& wctx, ScaleReading& reading, QObject* parent)
    : QObject(parent), ctx_(ctx), wctx_(wctx), reading_(reading), schedule_(ctx.clock->now()) {}

void AutoCapture::feed_capture(const QString& display_text) {
    // "- - - - -" is a display with no reading and is not fed to the detector.
    if (display_text.isEmpty() || display_text == QStringLiteral("- - - - -"))
        return;
    const AppSettings& s = ctx_.settings;
    // Text that is not a number is fed as 0. In Mg mode 12.34 becomes 12340 kg.
    double r = to_number(to_local_decimal(display_text)).value_or(0);
    if (s.Masa_w_Mg)
        r *= 1000;
    const QDateTime now = ctx_.clock->now();
    const auto stable = detector_.feed(r, now, s);
    // The detector runs even while capture is off, so its state follows the scale.
    if (!stable || !capture_on_)
        return;
    // The mass is converted back to the display unit for the line and the event.
    const double shown = s.Masa_w_Mg ? stable->kg / 1000 : stable->kg;
    const QString line = format_captured_line(
        {format_datetime(now), s.format_mass_value(shown), station(), scale_});
    // last_line_ is cleared by set_capture, so the first capture after switching on never replaces
    // a line from before.
    if (stable->replaces_last && !last_line_.isEmpty())
        replace_last_capture(line);
    else
        unsaved_ << line;
    // The new line becomes last_line_ whether it was queued or replaced, so a third, heavier stop
    // replaces it again.
    last_line_ = line;
    write_unsaved();
    if (ctx_.events) {
        StationEvent e;
        e.kind = StationEvent::Kind::auto_capture;
        e.at = now.toUTC();
        e.operator_name = ctx_.operator_name;
        e.mass = shown;
        e.details = line;
        ctx_.events->publish(e);
    }
}

void AutoCapture::replace_last_capture(const QString& line) {
    // A line still waiting in unsaved_ is replaced in place and the file is not touched.
    if (const qsizetype waiting = unsaved_.lastIndexOf(last_line_); waiting >= 0) {
        unsaved_[waiting] = line;
        return;
    }
    bool replaced = false;
    // The replaced flag lets only the first line equal to the last capture be changed.
    const bool written = rewrite_changed_lines(ctx_.data.auto_waga, [&](const QString& l) {
        if (replaced || l != last_line_)
            return QStringList{l};
        replaced = true;
        return QStringList{line};
    });
    // The partial line was picked or deleted meanwhile, or the file refused
    // the change: the vehicle's mass is kept as a capture of its own.
    if (!written || !replaced)
        unsaved_ << line;
    else
        publish_capture(line, last_line_);
}

// The signal is also sent after a failed append, and the lines wait for the next capture or tick.
void AutoCapture::write_unsaved() {
    if (unsaved_.isEmpty())
        return;
    // In capture order, all or none: a failed append leaves the file as it was.
    if (append_lines(ctx_.data.auto_waga, unsaved_)) {
        for (const QString& line : std::as_const(unsaved_))
            publish_capture(line, {});
        unsaved_.clear();
    }
    emit unsaved_changed(unsaved_count());
}

void AutoCapture::publish_capture(const QString& line, const QString& replaced) const {
    StationEvent e;
    e.kind = StationEvent::Kind::auto_capture;
    // The mass is read back from the line's second field.
    e.mass = to_number(get_field(line, 1));
    // The capture's line of auto_waga.txt (its time and mass), and the line it replaced.
    e.details = replaced.isEmpty() ? line : line + QStringLiteral(" (zamiast ") + replaced + u')';
    ctx_.publish(e);
}

bool AutoCapture::set_capture(bool on) {
    // The state changes before the marker is written, so the switch holds even when the marker
    // fails.
    capture_on_ = on;
    last_line_.clear();
    if (on)
        detector_.forget_last();
    emit capture_switched(on);
    return mark_capture(ctx_.data.auto_waga_wl, station(), on);
}

void AutoCapture::restore_capture() {
    // Start-up only switches capture on. It never switches it off.
    if (!capture_on_ && capture_marked_on(ctx_.data.auto_waga_wl, station()))
        set_capture(true);
}

QString AutoCapture::station() const {
    return StationFile::name_or_computer(ctx_.station_name);
}

void AutoCapture::tick(const QDateTime& now) {
    // The schedule is given the current state, so it returns only real changes.
    if (const auto on = schedule_.tick(now, ctx_.settings, capture_on_))
        set_capture(*on);
    write_unsaved();
}

void AutoCapture::use_captured(const CapturedWeight& c) {
    // The live text is saved only on the first pick. Picking another mass while one holds keeps
    // the text from before the first pick.
    if (!wctx_.captured_weight_in_use)
        live_text_ = reading_.text();
    wctx_.captured_weight_in_use = true;
    wctx_.captured_time = c.time;
    reading_.set_text(c.mass);
    emit captured_weight_changed(true);
}

void AutoCapture::return_to_live() {
    wctx_.captured_weight_in_use = false;
    if (live_text_) {
        reading_.set_text(*live_text_);
        live_text_.reset();
    }
    emit captured_weight_changed(false);
}

void AutoCapture::live_reading(const QString& display_text) {
    // While a picked mass holds the display, live frames are remembered for return_to_live but not
    // shown.
    if (wctx_.captured_weight_in_use)
        live_text_ = display_text;
}

bool AutoCapture::captured_weight_in_use() const {
    return wctx_.captured_weight_in_use;
}

} // namespace tx
