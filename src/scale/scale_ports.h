#pragma once
// The five serial port roles (two indicators, the remote display, the thermal
// printer and the card reader), the query cycle of scale 1, the frame buffer,
// the choice between the scales, the manual test inputs and the traffic logs.
// No widgets: the main window shows what this class reports.

#include "scale/frame.h"
#include "scale/traffic_log.h"

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <array>
#include <functional>
#include <memory>

namespace tx {

struct AppContext;
class ScaleReading;
class SerialPort;

enum class PortRole { Scale1 = 0, Scale2, Printer, CardReader, Display };

class ScalePorts : public QObject {
    Q_OBJECT
public:
    static constexpr int query_interval_ms = 9;
    static constexpr int answer_timeout_ticks = 200;
    static constexpr int reopen_interval_ticks = 3000 / query_interval_ms;
    // The longest sleep between two looks at the ports (a port whose adapter
    // was pulled closes itself and is noticed at the next look).
    static constexpr int poll_interval_ticks = 300 / query_interval_ms;
    // The longest sleep while no port is open (silence still makes a reading
    // stale, and a missing port is still tried again).
    static constexpr int idle_interval_ticks = 1000 / query_interval_ms;
    // Status panels (below 10 `StatusBar`, from 10 `StatusBar2` at index - 10).
    static constexpr int panel_scale1 = 1, panel_scale2 = 3, panel_printer = 5, panel_card_reader = 11;
    // Which log a line belongs to.
    enum Log { ScaleLog = 0, CardLog = 1 };

    struct QueryState {
        long long ticks = 0;
        int phase = 0; // 0 idle, 1 query sent and waiting, 101 an answer arrived
        long long last_change = 0;
        int next_kind = 1; // 1 reading, 6 tare, 7 zero, 10 start
    };

    ScalePorts(AppContext& ctx, ScaleReading& reading, QObject* parent = nullptr);
    ~ScalePorts() override;

    AppContext& context() { return ctx_; }
    ScaleReading& reading() { return reading_; }
    SerialPort& port(PortRole role) const { return *ports_[size_t(role)]; }
    bool is_connected(PortRole role) const;

    // --- opening and closing -------------------------------------------------
    // Opens "COM" + number at the rate and reports in the role's status panel.
    bool open_device_port(PortRole role, int number, int baud);
    // Opens every role that is not switched off, in the order scale 1, scale 2,
    // printer, card reader, display.
    void open_all_ports();
    void close_all_ports();
    // Says again in the status panels what each role's port is, in the words
    // of the message table (after a translation came or went).
    void show_port_states();
    // Whether a second scale is configured (the scale selector is shown then).
    bool second_scale_configured() const;

    // --- frames ---------------------------------------------------------------
    // Bytes received from the selected scale: cut into frames and parsed.
    void assemble_frames(QByteArrayView bytes);
    // While `held` answers true (a mass picked from the captured list is on the
    // display), frames are logged but leave the display alone.
    void set_display_hold(std::function<bool()> held) { display_held_ = std::move(held); }
    bool display_held() const { return display_held_(); }
    // The display shows what an indicator sent (not a typed or simulated mass).
    bool display_from_device() const { return display_from_device_; }
    // One indicator frame: logged, then shown unless the display is held.
    void parse_frame(const QString& frame);
    const FrameAssembler& frame_buffer() const { return assembler_; }

    // --- a weight that another station reads --------------------------------
    // The display follows another station's indicator over the network: the
    // scale ports stay closed and scale 1's status panel names the source.
    void set_network_source(const QString& description);
    bool network_source() const { return !network_source_.isEmpty(); }
    // A reading of the other station: logged like a frame and shown like an
    // indicator's mass (`display_text` is already in this station's unit and
    // decimals; the empty text and the no-signal text as they are).
    void take_network_reading(const QString& display_text, const QString& logged);
    // The other station's weight is gone: the fault is logged and the display
    // shows no signal.
    void network_reading_lost(const QString& reason);

    // --- query cycle of scale 1 -----------------------------------------------
    // The cycle counts in ticks of query_interval_ms, as the indicators'
    // timing rules are written; the timer wakes only when the next tick that
    // does something is due, and the ticks slept through are counted then
    // (and before each frame is taken).
    QTimer& query_timer() { return timer_; }
    void start_query_timer();
    // "pauza": switches the query timer off and on.
    void toggle_query_timer();
    const QueryState& query_state() const { return query_; }
    // The kind of the next query (tare 6, zero 7 from the weighing buttons, 10 from "start").
    void set_next_query_kind(int kind) { query_.next_kind = kind; }
    // One tick of the cycle (tests step the cycle with it).
    void query_tick();

    // --- scale selector -------------------------------------------------------
    int selected_scale() const { return selected_scale_; }
    void select_scale(int scale);

    // --- manual inputs --------------------------------------------------------
    double simulated_mass() const { return simulated_mass_; }
    // Shows the simulated mass as the start-up reading (the indicator may take over).
    void show_simulated_mass();
    // A simulation button: changes the simulated mass and shows it.
    void step_simulated_mass(double delta);
    // The typed test frame; an empty text does nothing.
    void parse_typed_frame(const QString& text);

    // --- traffic logs ---------------------------------------------------------
    void log_traffic(const QString& mark, const QString& text);
    void log_card_traffic(const QString& mark, const QString& text);
    const TrafficLog& scale_log() const { return scale_log_; }
    const TrafficLog& card_log() const { return card_log_; }
    // Asks for a file name and writes both logs under their headings.
    void save_logs();

signals:
    void panel_text(int panel_index, const QString& text);
    void log_line(int log, const QString& line);
    void log_cleared(int log);
    void scale_selector_visible(bool visible);
    void selected_scale_changed(int scale);
    // The card reader port announced bytes; its reader takes them from port(CardReader).
    void card_reader_received(qint64 count);
    // A port was opened: every frame buffer (the card reader's too) starts empty.
    void frame_buffers_reset();
    // A parsed frame put this text on the display (the capture detector listens).
    void frame_shown(const QString& display_text);
    // Axle frames (see frame.h): they never touch the display themselves;
    // whoever weighs by axles takes them. Not held by a picked captured mass.
    void axle_record_received(const QString& number_text, const QString& load_text);
    void axle_mass_received(const QString& load_text);
    // What the display would show now if it were not held: a frame's mass or
    // the no-signal text of a silent indicator. Whoever holds the display
    // shows this when it lets go, never the mass from before the hold.
    void held_reading(const QString& display_text);
    // The indicator that was read has fallen silent (or its line is gone).
    void indicator_silent();

private:
    // Manual: a typed test frame; Simulation: the simulation buttons.
    enum class Source { Device, Manual, Simulation };
    void receive_from_scale(int scale, qint64 count);
    // `time` is the formatted time of the frame (frame_time()); without it the
    // clock is read.
    void parse(const QString& frame, Source source, const QString& time);
    void parse(const QString& frame, Source source);
    // The traffic log's time of the frames of the current query tick: the
    // clock is read and formatted once per tick, or once per tick interval
    // while the query cycle is stopped, not once per frame.
    const QString& frame_time();
    void forward_to_display(const QByteArray& bytes);
    void send_query(int kind);
    void show_no_signal();
    // Puts a display text from an indicator, a typed frame or the simulation on the display.
    void show_reading(const QString& text, Source source);
    static int panel_of(PortRole role);
    void report_no_connection(PortRole role, int number, int baud);
    void report_open(PortRole role, int number, int baud);
    void notice_lost_ports();
    // Every few seconds, opens again the ports whose line went away or did
    // not open: an adapter plugged back in on the same path works again
    // without the settings dialog.
    void reopen_missing_ports();
    void timer_woke();
    void catch_up_ticks();
    void run_due_ticks();
    long long ticks_until_next_event() const;

    AppContext& ctx_;
    ScaleReading& reading_;
    std::function<bool()> display_held_ = [] { return false; };
    std::array<std::unique_ptr<SerialPort>, 5> ports_;
    FrameAssembler assembler_;
    QueryState query_;
    QTimer timer_;
    QElapsedTimer tick_clock_;
    long long ticks_counted_ = 0; // ticks of tick_clock_ already run
    QString frame_time_;
    QElapsedTimer frame_time_age_;
    TrafficLog scale_log_;
    TrafficLog card_log_;
    int selected_scale_ = 1;
    bool display_toggle_ = false;
    double simulated_mass_ = 0;
    // The display holds what the indicator sent (or the start-up reading), not
    // a mass the operator typed or simulated: only then may silence replace it.
    bool display_from_device_ = true;
    // Scale 1's port was opened and not closed by the program since.
    bool scale1_in_use_ = false;
    // The line each role was opened on (number 0: not open by the program).
    struct OpenedAs {
        int number = 0;
        int baud = 0;
    };
    std::array<OpenedAs, 5> opened_{};
    // Where the weight comes from when another station reads it; empty for the ports.
    QString network_source_;
    // The line each role is to be opened on again (number 0: none): lost
    // under the open port, or refused when it was opened.
    std::array<OpenedAs, 5> missing_{};
    int ticks_to_reopen_ = reopen_interval_ticks;
    // Timer ticks since the last frame reached the parser, whichever port is open.
    long long silent_ticks_ = 0;
};

} // namespace tx
