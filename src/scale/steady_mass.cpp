#include "scale/steady_mass.h"

#include "core/app_context.h"
#include "scale/scale_ports.h"
#include "scale/scale_reading.h"

#include <algorithm>

namespace tx {

void SteadyMass::feed(double kg, const QDateTime& at) {
    // A silent spell breaks the watch: nobody knows what the scale did meanwhile.
    if (!samples_.empty() && samples_.back().at.msecsTo(at) > live_ms)
        samples_.clear();
    samples_.push_back({at, kg});
    // Keep the reading in force when the two seconds began, and those after it.
    const QDateTime start = at.addMSecs(-steady_ms);
    while (samples_.size() > 1 && samples_[1].at <= start)
        samples_.pop_front();
}

SteadyMass::State SteadyMass::state(const QDateTime& now, double delta_kg) const {
    if (samples_.empty() || samples_.back().at.msecsTo(now) > live_ms)
        return State::no_reading;
    if (samples_.front().at.msecsTo(now) < steady_ms)
        return State::moving;
    const auto [low, high] = std::minmax_element(
        samples_.begin(), samples_.end(), [](const Sample& a, const Sample& b) { return a.kg < b.kg; });
    return high->kg - low->kg <= delta_kg ? State::steady : State::moving;
}

LiveMassWatch::LiveMassWatch(ScalePorts& ports, QObject* parent) : QObject(parent), ports_(ports) {
    connect(&ports, &ScalePorts::frame_shown, this, &LiveMassWatch::frame_shown);
}

void LiveMassWatch::frame_shown(const QString& text) {
    const ScaleReading& reading = ports_.reading();
    const auto mass = reading.mass();
    if (!ports_.display_from_device() || reading.simulated() || !mass) {
        steady_.reset();
        fed_text_.clear();
        return;
    }
    const AppSettings& s = ports_.context().settings;
    steady_.feed(s.Masa_w_Mg ? *mass * 1000 : *mass, ports_.context().clock->now());
    fed_text_ = text;
}

LiveMass LiveMassWatch::current() const {
    const ScaleReading& reading = ports_.reading();
    const auto mass = reading.mass();
    // Whatever replaced the last indicator frame on the display (a picked
    // mass, the simulation, no signal) is not a live reading.
    if (!mass || ports_.display_held() || reading.simulated() || !ports_.display_from_device() ||
        reading.text() != fed_text_)
        return {};
    AppContext& ctx = ports_.context();
    return {steady_.state(ctx.clock->now(), ctx.settings.Auto_waga_delta), *mass};
}

} // namespace tx
