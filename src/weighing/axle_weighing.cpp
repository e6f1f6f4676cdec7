/*
 * Turns axle frames into the axle list: axle_record takes the indicator's own axles, axle_reading
 * finds them in the running mass, and confirm_axle takes that mass by hand. A reading below
 * Min_masa_osi arms new_axle_; the next reading at or above it opens a row, and later readings
 * only raise that row to the axle's peak. used_, set by mark_used, makes the next record or an
 * empty-platform reading discard the list. Each row keeps its formatted load with the parsed value
 * and an overload flag judged when it was added or raised.
 */
#include "weighing/axle_weighing.h"

#include "core/app_settings.h"
#include "scale/frame.h"
#include "weighing/weighing_math.h"

namespace tx {

namespace {

const QString err_text = QStringLiteral("err");

bool is_usable(const QString& formatted) {
    return !formatted.isEmpty() && formatted != err_text;
}

// A formatted mass always uses "." and is a valid number.
double value_of(const QString& formatted) {
    return formatted.toDouble();
}

} // namespace

QString AxleWeighing::load_of(const QString& text) const {
    return format_mass(text, settings_.Ilosc_miejsc_dziesietnych, settings_.Masa_w_Mg);
}

bool AxleWeighing::overload(double value) const {
    return value > settings_.Maks_masa_osi;
}

void AxleWeighing::add(const QString& number, const QString& load) {
    const double v = value_of(load);
    axles_.append({number, load, v, overload(v)});
}

bool AxleWeighing::axle_record(const QString& number_text, const QString& load_text, const QDateTime& now) {
    // After the discard the record goes on to open the next vehicle's weighing.
    if (used_)
        discard();
    if (!accepts_axles())
        return false;
    const QString number = format_mass(number_text, 0, false);
    const QString load = load_of(load_text);
    if (!is_usable(number) || !is_usable(load))
        return false;
    state_ = State::InProgress;
    last_axle_time_ = now;
    add(number, load);
    return true;
}

bool AxleWeighing::axle_reading(const QString& load_text, const QDateTime& now) {
    const QString load = load_of(load_text);
    current_text_ = load;
    // Returns true so the panel redraws the now empty list.
    if (used_ && is_usable(load) && value_of(load) < settings_.Min_masa_osi) {
        discard(); // the weighed vehicle has left the platform
        return true;
    }
    if (!accepts_axles())
        return false;
    if (!is_usable(load)) {
        current_text_ = err_text;
        return false;
    }
    const double v = value_of(load);
    if (v < settings_.Min_masa_osi) {
        // The axle has left the platform.
        new_axle_ = true;
        return false;
    }
    last_axle_time_ = now;
    state_ = State::InProgress;
    // With manual confirmation a reading only refreshes the running mass and the idle timer;
    // confirm_axle adds the rows.
    if (settings_.Reczne_zatwierdzanie_osi)
        return false;
    if (new_axle_) {
        new_axle_ = false;
        // Rows are numbered by count: with two listed the new one is "3".
        add(QString::number(axles_.size() + 1), load);
        return true;
    }
    if (!axles_.isEmpty() && v > axles_.last().value) {
        // The row keeps the highest load of its axle.
        Axle& last = axles_.last();
        last.load = load;
        last.value = v;
        last.overload = overload(v);
        return true;
    }
    return false;
}

bool AxleWeighing::confirm_axle(const QDateTime& now) {
    if (!accepts_axles())
        return false;
    bool whole = false;
    // Only a running mass that parses as a whole number is taken; empty text, "err" or a decimal
    // point refuse it.
    current_text_.toLongLong(&whole);
    if (!whole)
        return false;
    new_axle_ = false;
    last_axle_time_ = now;
    add(QString::number(axles_.size() + 1), current_text_);
    return true;
}

bool AxleWeighing::finish() {
    if (state_ != State::InProgress)
        return false;
    state_ = State::Finished;
    return true;
}

bool AxleWeighing::finish_if_idle(const QDateTime& now) {
    if (state_ != State::InProgress || axles_.isEmpty() || !last_axle_time_.isValid())
        return false;
    // With a 30 s limit and the last axle at 10:00:00, 10:00:29 keeps waiting and 10:00:30 ends
    // the weighing.
    if (last_axle_time_.secsTo(now) < settings_.Maks_czas_miedzy_osiami)
        return false;
    state_ = State::Finished;
    return true;
}

void AxleWeighing::discard() {
    axles_.clear();
    state_ = State::Ready;
    new_axle_ = true;
    used_ = false;
    last_axle_time_ = {};
}

void AxleWeighing::mark_used() {
    if (state_ == State::Finished && !axles_.isEmpty())
        used_ = true;
}

std::optional<AxleSet> AxleWeighing::finished_set() const {
    if (state_ != State::Finished || axles_.isEmpty())
        return std::nullopt;
    // The limit is read at this call, not when the axles were measured.
    AxleSet set{settings_.Maks_masa_osi, {}};
    for (const Axle& a : axles_)
        set.masses << a.value;
    return set;
}

double AxleWeighing::sum() const {
    double total = 0;
    for (const Axle& a : axles_)
        total += a.value;
    return total;
}

QString AxleWeighing::sum_text() const {
    return axles_.isEmpty() ? QString() : mass_text(sum(), settings_.Ilosc_miejsc_dziesietnych);
}

} // namespace tx
