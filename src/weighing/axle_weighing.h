#pragma once
// Weighing a vehicle axle by axle. The axles come either as finished axle
// records from an indicator that measures axles itself, or as the running mass
// of an axle scale from which the axles are found here (or confirmed by the
// operator). The loads add up to the vehicle's mass; loads above the limit are
// overloads. No widgets: the main window shows what this holds.

#include "weighing/axle_file.h"

#include <QDateTime>
#include <QList>
#include <QString>

namespace tx {

struct AppSettings;

class AxleWeighing {
public:
    enum class State { Ready = 0, InProgress = 1, Finished = 2 };
    static constexpr int max_axles = 8;

    struct Axle {
        QString number; // as shown, no decimals
        QString load;   // mass form of the display unit
        double value = 0;
        bool overload = false;
    };

    explicit AxleWeighing(const AppSettings& settings) : settings_(settings) {}

    // A finished axle from the indicator, at `now`. True when a row was added.
    bool axle_record(const QString& number_text, const QString& load_text, const QDateTime& now);
    // The running mass of the axle scale, at `now`. True when the list changed.
    bool axle_reading(const QString& load_text, const QDateTime& now);
    // The operator confirms the running mass as the next axle, at `now`. True
    // when a row was added.
    bool confirm_axle(const QDateTime& now);
    // "Zakończ": false (nothing changed) when no weighing is in progress.
    bool finish();
    // Ends a weighing in progress with axles whose last axle is
    // Maks_czas_miedzy_osiami seconds old or older. True when it ended now.
    bool finish_if_idle(const QDateTime& now);
    // "Usuń ważenie": back to ready with an empty list.
    void discard();
    // A weighing took the finished sum. The next vehicle then starts a new
    // axle weighing by itself: with the running mass once the platform is
    // empty, with axle records at its first record.
    void mark_used();
    bool used() const { return used_; }

    State state() const { return state_; }
    const QList<Axle>& axles() const { return axles_; }
    // Whether axle frames may still change the list and the display.
    bool accepts_axles() const { return state_ != State::Finished && axles_.size() < max_axles; }
    // While axles are listed their sum is the vehicle's mass on the display:
    // neither a mass frame nor a silent indicator may replace it.
    bool holds_display() const { return !axles_.isEmpty(); }
    // The running-mass label: the formatted last reading, or "err".
    const QString& current_text() const { return current_text_; }
    // The sum of the loads in mass form; empty while the list is empty.
    QString sum_text() const;
    double sum() const;
    const QDateTime& last_axle_time() const { return last_axle_time_; }
    // What a weighing stores of a finished axle weighing: the loads and the
    // limit in force now. nullopt unless the axle weighing is finished.
    std::optional<AxleSet> finished_set() const;

private:
    QString load_of(const QString& text) const;
    void add(const QString& number, const QString& load);
    bool overload(double value) const;

    const AppSettings& settings_;
    State state_ = State::Ready;
    QList<Axle> axles_;
    QString current_text_;
    bool new_axle_ = true;
    bool used_ = false;
    QDateTime last_axle_time_;
};

} // namespace tx
