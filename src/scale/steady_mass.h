#pragma once
// Whether the indicator's mass stands still. A weighing nobody watches (the
// driver's card at the scale) may take only a live indicator reading that has
// stayed within Auto_waga_delta for the last two seconds: a truck still
// rolling on, a mass from the simulation buttons, a typed test frame or a
// mass picked from the captured list never reaches such a document.

#include <QDateTime>
#include <QObject>
#include <QString>
#include <deque>

namespace tx {

class ScalePorts;

// The readings of the last two seconds and the one before them.
class SteadyMass {
public:
    static constexpr qint64 steady_ms = 2000;
    // An indicator sends several frames a second; a reading older than this
    // is no longer the mass on the scale.
    static constexpr qint64 live_ms = 1000;

    enum class State { no_reading, moving, steady };

    // One live indicator reading, in kilograms.
    void feed(double kg, const QDateTime& at);
    // The display no longer shows a live indicator reading.
    void reset() { samples_.clear(); }
    // Moving also while the readings cover less than the two seconds.
    State state(const QDateTime& now, double delta_kg) const;

private:
    struct Sample {
        QDateTime at;
        double kg;
    };
    std::deque<Sample> samples_;
};

// What a weighing without the operator may take from the display.
struct LiveMass {
    SteadyMass::State state = SteadyMass::State::no_reading;
    double mass = 0; // in the display's unit; meaningful when steady
};

// A SteadyMass fed from the scale ports: every indicator frame the display
// shows; anything else the display shows starts it afresh.
class LiveMassWatch : public QObject {
    Q_OBJECT
public:
    explicit LiveMassWatch(ScalePorts& ports, QObject* parent = nullptr);

    LiveMass current() const;

private:
    void frame_shown(const QString& text);

    ScalePorts& ports_;
    SteadyMass steady_;
    QString fed_text_; // the display text of the last reading fed
};

} // namespace tx
