#include "scale/scale_ports.h"

#include "core/app_context.h"
#include "core/data_file.h"
#include "core/text_util.h"
#include "scale/port_rules.h"
#include "scale/scale_reading.h"

#include <algorithm>
#include <utility>

namespace tx {

ScalePorts::ScalePorts(AppContext& ctx, ScaleReading& reading, QObject* parent)
    : QObject(parent), ctx_(ctx), reading_(reading) {
    for (auto& p : ports_)
        p = ctx_.ports->create();
    connect(&port(PortRole::Scale1), &SerialPort::received, this,
            [this](qint64 count) { receive_from_scale(1, count); });
    connect(&port(PortRole::Scale2), &SerialPort::received, this,
            [this](qint64 count) { receive_from_scale(2, count); });
    connect(&port(PortRole::CardReader), &SerialPort::received, this, &ScalePorts::card_reader_received);

    timer_.setParent(this);
    timer_.setObjectName(QStringLiteral("TimerComPort"));
    timer_.setSingleShot(true);
    timer_.setTimerType(Qt::PreciseTimer);
    connect(&timer_, &QTimer::timeout, this, &ScalePorts::timer_woke);

    connect(&scale_log_, &TrafficLog::line_added, this,
            [this](const QString& l) { emit log_line(ScaleLog, l); });
    connect(&scale_log_, &TrafficLog::cleared, this, [this] { emit log_cleared(ScaleLog); });
    connect(&card_log_, &TrafficLog::line_added, this,
            [this](const QString& l) { emit log_line(CardLog, l); });
    connect(&card_log_, &TrafficLog::cleared, this, [this] { emit log_cleared(CardLog); });
}

ScalePorts::~ScalePorts() {
    timer_.stop();
    close_all_ports();
}

bool ScalePorts::is_connected(PortRole role) const {
    return port(role).is_open();
}

int ScalePorts::panel_of(PortRole role) {
    switch (role) {
    case PortRole::Scale1:
        return panel_scale1;
    case PortRole::Scale2:
        return panel_scale2;
    case PortRole::Printer:
        return panel_printer;
    case PortRole::CardReader:
        return panel_card_reader;
    case PortRole::Display:
        break;
    }
    return -1;
}

// --- opening and closing ---------------------------------------------------------

bool ScalePorts::open_device_port(PortRole role, int number, int baud) {
    SerialPort& p = port(role);
    p.close();
    const bool ok = p.open(com_name(number), baud) && p.is_open();
    if (role == PortRole::Scale1)
        scale1_in_use_ = ok;
    opened_[size_t(role)] = ok ? OpenedAs{number, baud} : OpenedAs{};
    missing_[size_t(role)] = ok ? OpenedAs{} : OpenedAs{number, baud};
    if (ok) {
        report_open(role, number, baud);
        assembler_.clear();
        emit frame_buffers_reset();
        // A cycle asleep while no port was open takes up the new port at once.
        if (timer_.isActive())
            timer_.start(query_interval_ms);
    } else {
        report_no_connection(role, number, baud);
    }
    return ok;
}

void ScalePorts::report_open(PortRole role, int number, int baud) {
    const int panel = panel_of(role);
    if (panel >= 0)
        emit panel_text(panel, com_name(number) + QStringLiteral(", ") +
                                   baud_to_text(baud_from_text(QString::number(baud))) + QStringLiteral("bps"));
}

void ScalePorts::show_port_states() {
    for (size_t i = 0; i < opened_.size(); ++i) {
        if (opened_[i].number != 0)
            report_open(PortRole(i), opened_[i].number, opened_[i].baud);
        else if (missing_[i].number != 0)
            report_no_connection(PortRole(i), missing_[i].number, missing_[i].baud);
    }
    if (network_source() || ctx_.settings.Numer_portu2 == port_switched_off)
        emit panel_text(panel_scale2, ctx_.msg(u"M_FMAIN_NONE_WEIGHT2"));
    if (ctx_.settings.Numer_portu_drukarki == port_switched_off)
        emit panel_text(panel_printer, ctx_.msg(u"M_FMAIN_NONE_THERMAL_PRINTER"));
}

void ScalePorts::report_no_connection(PortRole role, int number, int baud) {
    const int panel = panel_of(role);
    if (panel >= 0)
        emit panel_text(panel, ctx_.msg(u"M_FMAIN_NO_COM_CONNECTION") + QStringLiteral(" (") +
                                   com_name(number) + QStringLiteral(", ") + QString::number(baud) +
                                   QStringLiteral("bps)"));
}

void ScalePorts::notice_lost_ports() {
    for (size_t i = 0; i < opened_.size(); ++i) {
        OpenedAs& was = opened_[i];
        if (was.number == 0 || ports_[i]->is_open())
            continue;
        // The device went away under the open port (the port closes itself
        // then): the panel says so instead of naming a line that is gone.
        const OpenedAs lost = std::exchange(was, OpenedAs{});
        missing_[i] = lost;
        report_no_connection(PortRole(i), lost.number, lost.baud);
    }
}

void ScalePorts::reopen_missing_ports() {
    if (--ticks_to_reopen_ > 0)
        return;
    ticks_to_reopen_ = reopen_interval_ticks;
    for (size_t i = 0; i < missing_.size(); ++i) {
        const OpenedAs line = missing_[i];
        // A failed try only says again what the panel says already.
        if (line.number != 0 && !ports_[i]->is_open())
            open_device_port(PortRole(i), line.number, line.baud);
    }
}

void ScalePorts::open_all_ports() {
    const AppSettings& s = ctx_.settings;
    missing_.fill(OpenedAs{}); // a role switched off is not tried again
    if (network_source())
        emit panel_text(panel_scale1, network_source_);
    else
        open_device_port(PortRole::Scale1, s.Numer_portu, s.Predkosc_transmisji);
    if (network_source())
        emit panel_text(panel_scale2, ctx_.msg(u"M_FMAIN_NONE_WEIGHT2"));
    else if (s.Numer_portu2 != port_switched_off)
        open_device_port(PortRole::Scale2, s.Numer_portu2, s.Predkosc_transmisji2);
    else
        emit panel_text(panel_scale2, ctx_.msg(u"M_FMAIN_NONE_WEIGHT2"));
    if (s.Numer_portu_drukarki != port_switched_off)
        open_device_port(PortRole::Printer, s.Numer_portu_drukarki, s.Predkosc_transmisji_drukarki);
    else
        emit panel_text(panel_printer, ctx_.msg(u"M_FMAIN_NONE_THERMAL_PRINTER"));
    if (s.Numer_portu_czytnika_kart != port_switched_off)
        open_device_port(PortRole::CardReader, s.Numer_portu_czytnika_kart,
                         s.Predkosc_transmisji_czytnika_kart);
    if (s.Numer_portu_wyswietlacz != port_switched_off)
        open_device_port(PortRole::Display, s.Numer_portu_wyswietlacz, s.Predkosc_transmisji_wyswietlacz);

    // Scale 2 switched off in the settings: only scale 1 can be read.
    if (!second_scale_configured() && selected_scale_ != 1)
        select_scale(1);
    emit scale_selector_visible(second_scale_configured());
}

void ScalePorts::close_all_ports() {
    scale1_in_use_ = false;
    opened_.fill(OpenedAs{});
    missing_.fill(OpenedAs{});
    for (auto& p : ports_)
        if (p->is_open())
            p->close();
}

bool ScalePorts::second_scale_configured() const {
    return !network_source() && ctx_.settings.Numer_portu2 != port_switched_off;
}

// --- frames -----------------------------------------------------------------------

void ScalePorts::receive_from_scale(int scale, qint64 count) {
    if (count <= 0)
        return;
    SerialPort& p = port(scale == 1 ? PortRole::Scale1 : PortRole::Scale2);
    // An event that arrives while the port is being closed (the settings
    // reopen the ports, the device vanished) belongs to no open line: a stale
    // chunk must neither show a mass nor reach the remote display.
    if (!p.is_open())
        return;
    // The scale that is not selected is still drained: its bytes must neither
    // pile up in the port nor appear as a stale mass when it is selected again.
    const QByteArray bytes = p.read_all();
    if (scale != selected_scale_ || bytes.isEmpty())
        return;
    assemble_frames(bytes);
    if (scale == 1)
        forward_to_display(bytes);
}

void ScalePorts::assemble_frames(QByteArrayView bytes) {
    assembler_.feed(bytes,
                    [this](QByteArrayView frame) { parse(frame_text(frame), Source::Device, frame_time()); });
}

const QString& ScalePorts::frame_time() {
    if (frame_time_.isNull() || !frame_time_age_.isValid() ||
        frame_time_age_.elapsed() >= query_interval_ms) {
        frame_time_ = TrafficLog::time_text(ctx_.clock->now());
        frame_time_age_.start();
    }
    return frame_time_;
}

void ScalePorts::parse_frame(const QString& frame) {
    parse(frame, Source::Device);
}

void ScalePorts::parse(const QString& frame, Source source) {
    parse(frame, source, TrafficLog::time_text(ctx_.clock->now()));
}

void ScalePorts::parse(const QString& frame, Source source, const QString& time) {
    catch_up_ticks();
    query_.phase = 101;
    query_.last_change = query_.ticks;
    silent_ticks_ = 0;
    const QString logged = printable_frame(frame);
    scale_log_.add(time, mark_received, logged);
    if (ctx_.settings.log)
        log_to_file(ctx_.data, ctx_.clock->now(), 0, logged);
    if (const auto axle = axle_record_fields(frame)) {
        emit axle_record_received(axle->number, axle->load);
        return;
    }
    if (const auto mass = axle_mass_field(frame)) {
        emit axle_mass_received(*mass);
        return;
    }
    if (frame.isEmpty())
        return;
    show_reading(frame_display_text(frame, ctx_.settings.Ilosc_miejsc_dziesietnych, ctx_.settings.Masa_w_Mg),
                 source);
}

void ScalePorts::show_reading(const QString& text, Source source) {
    display_from_device_ = source == Source::Device;
    if (display_held_()) {
        emit held_reading(text);
        return;
    }
    reading_.set_text(text, source == Source::Simulation);
    emit frame_shown(reading_.text());
}

void ScalePorts::forward_to_display(const QByteArray& bytes) {
    display_toggle_ = !display_toggle_;
    SerialPort& display = port(PortRole::Display);
    if (display_toggle_ && display.is_open())
        (void)display.write(bytes); // a lost repeat on the driver's display is harmless
}

// --- a weight that another station reads --------------------------------------------

void ScalePorts::set_network_source(const QString& description) {
    network_source_ = description;
}

void ScalePorts::take_network_reading(const QString& display_text, const QString& logged) {
    catch_up_ticks();
    silent_ticks_ = 0;
    scale_log_.add(frame_time(), mark_received, logged);
    if (display_text == no_signal_text) {
        show_no_signal();
        return;
    }
    show_reading(display_text, Source::Device);
}

void ScalePorts::network_reading_lost(const QString& reason) {
    log_traffic(mark_fault, reason);
    show_no_signal();
}

// --- query cycle --------------------------------------------------------------------

void ScalePorts::start_query_timer() {
    tick_clock_.start();
    ticks_counted_ = 0;
    timer_.start(query_interval_ms);
}

void ScalePorts::toggle_query_timer() {
    if (timer_.isActive())
        timer_.stop();
    else
        start_query_timer();
}

void ScalePorts::timer_woke() {
    run_due_ticks();
    timer_.start(int(ticks_until_next_event() * query_interval_ms));
}

// Before a frame is taken, the ticks until it count: only while the timer
// runs (stopped by "pauza", or by a test stepping the cycle itself, no tick
// passes).
void ScalePorts::catch_up_ticks() {
    if (timer_.isActive())
        run_due_ticks();
}

// Runs the ticks due since the last ones run.
void ScalePorts::run_due_ticks() {
    const long long due = tick_clock_.elapsed() / query_interval_ms;
    // After a suspended computer the cycle resumes where it would be, not
    // with hours of ticks one by one.
    constexpr long long most = 10 * answer_timeout_ticks;
    if (due - ticks_counted_ > most)
        ticks_counted_ = due - most;
    for (; ticks_counted_ < due; ++ticks_counted_)
        query_tick();
}

// How many ticks the timer may sleep: until the cycle's next phase change,
// the silence after which the reading goes stale, the next try to reopen a
// port, or the next look at the ports, whichever comes first.
long long ScalePorts::ticks_until_next_event() const {
    // With no port open there is nothing to look at between the other events.
    const bool any_open = std::any_of(opened_.begin(), opened_.end(), [](const OpenedAs& o) { return o.number != 0; });
    long long next = any_open ? poll_interval_ticks : idle_interval_ticks;
    if (std::any_of(missing_.begin(), missing_.end(), [](const OpenedAs& m) { return m.number != 0; }))
        next = std::min<long long>(next, ticks_to_reopen_);
    if (!network_source()) {
        const long long delay = ctx_.settings.Czas_reakcji_opoznienie;
        if (!ports_[size_t(PortRole::Scale1)]->is_open()) {
            const long long stale_in = delay + answer_timeout_ticks + 1 - silent_ticks_;
            if (stale_in > 0)
                next = std::min(next, stale_in);
        } else {
            const long long since = query_.ticks - query_.last_change;
            next = std::min(next, query_.phase == 1 ? answer_timeout_ticks + 1 - since : delay - since);
        }
    }
    return std::max(1LL, next);
}

void ScalePorts::query_tick() {
    frame_time_.clear();
    ++silent_ticks_;
    notice_lost_ports();
    reopen_missing_ports();
    // The other station's weight times out by itself (network_reading_lost).
    if (network_source())
        return;
    if (!port(PortRole::Scale1).is_open()) {
        // No query cycle without the scale 1 port, but the reading must not
        // outlive its source: scale 1 lost while read (an unplugged adapter
        // closes the port) shows no signal at once; a reading no frame has
        // refreshed for as long as the query cycle waits (scale 1 never opened,
        // scale 2 silent) goes stale too.
        const bool lost = scale1_in_use_ && selected_scale_ == 1;
        if (lost || silent_ticks_ > ctx_.settings.Czas_reakcji_opoznienie + answer_timeout_ticks)
            show_no_signal();
        return;
    }
    ++query_.ticks;
    const long long since = query_.ticks - query_.last_change;
    if (query_.phase == 1 && since > answer_timeout_ticks) {
        if (selected_scale_ == 1)
            log_traffic(mark_fault, QStringLiteral("timeout"));
        assembler_.time_out();
        query_.phase = 0;
        // The time-out is a phase change: the next query waits the full delay.
        query_.last_change = query_.ticks;
        show_no_signal();
        return;
    }
    if (query_.phase != 1 && since >= ctx_.settings.Czas_reakcji_opoznienie)
        send_query(query_.next_kind);
}

void ScalePorts::send_query(int /*kind: protocol 10 asks nothing, every kind is the empty text*/) {
    const QByteArray query;
    const qint64 written = port(PortRole::Scale1).write(query);
    if (written == query.size()) {
        log_traffic(mark_sent, QString::fromLatin1(query));
        query_.phase = 1;
        query_.last_change = query_.ticks;
        query_.next_kind = 1;
    } else {
        log_traffic(mark_fault, QStringLiteral("błąd wysyłania danych: ") + QString::fromLatin1(query));
    }
}

void ScalePorts::show_no_signal() {
    // A mass the operator typed or simulated stays: only an indicator
    // reading goes stale when the indicator falls silent. A held display
    // (a picked capture) stays too, but its holder learns that the live
    // reading is gone.
    if (!display_from_device_)
        return;
    emit indicator_silent();
    const QString text = ctx_.settings.Wyswietl_0_gdy_brak_polaczenia
                             ? format_fixed(0, ctx_.settings.Ilosc_miejsc_dziesietnych)
                             : no_signal_text;
    if (display_held_())
        emit held_reading(text);
    else
        reading_.set_text(text);
}

// --- scale selector -------------------------------------------------------------------

void ScalePorts::select_scale(int scale) {
    selected_scale_ = scale == 2 ? 2 : 1;
    assembler_.clear();
    emit selected_scale_changed(selected_scale_);
}

// --- manual inputs ---------------------------------------------------------------------

void ScalePorts::show_simulated_mass() {
    parse(comma_to_dot(format_fixed(simulated_mass_, ctx_.settings.Ilosc_miejsc_dziesietnych)),
          Source::Device);
}

void ScalePorts::step_simulated_mass(double delta) {
    simulated_mass_ += delta;
    parse(comma_to_dot(format_fixed(simulated_mass_, ctx_.settings.Ilosc_miejsc_dziesietnych)),
          Source::Simulation);
}

void ScalePorts::parse_typed_frame(const QString& text) {
    if (!text.isEmpty())
        parse(text, Source::Manual);
}

// --- traffic logs -----------------------------------------------------------------------

void ScalePorts::log_traffic(const QString& mark, const QString& text) {
    scale_log_.add(ctx_.clock->now(), mark, text);
}

void ScalePorts::log_card_traffic(const QString& mark, const QString& text) {
    card_log_.add(ctx_.clock->now(), mark, text);
}

void ScalePorts::save_logs() {
    const QString file = ctx_.dialogs->save_file_name(QStringLiteral("Zapisz plik transmisji RS232"),
                                                      ctx_.working_dir, QStringLiteral("rs232_log.txt"),
                                                      QStringLiteral("Pliki tekstowe (*.txt)"),
                                                      OverwriteQuestion::in_dialog);
    if (file.isEmpty())
        return;
    if (!write_lines_atomic(file, saved_traffic_lines(scale_log_.lines(), card_log_.lines())))
        ctx_.dialogs->error(write_error_text());
}

} // namespace tx
