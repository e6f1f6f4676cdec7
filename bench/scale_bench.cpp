// Throughput of the indicator path: cutting the byte stream into frames and
// turning each frame into the displayed mass, alone and through ScalePorts
// (traffic log, display, capture feed). An indicator at 9600 baud delivers at
// most 960 bytes a second; the figures show how far below one core that is.

#include "core/app_context.h"
#include "core/text_util.h"
#include "scale/frame.h"
#include "scale/scale_ports.h"
#include "scale/scale_reading.h"
#include "weighing/auto_capture.h"
#include "weighing/weighing_context.h"

#include <QCoreApplication>
#include <QRandomGenerator>
#include <benchmark/benchmark.h>

using namespace tx;

namespace {

QByteArray indicator_stream(int frames) {
    QByteArray s;
    for (int i = 0; i < frames; ++i)
        s += "\x02" + QByteArray::number(10000 + (i * 37) % 30000).rightJustified(6, ' ') + "kgST\r\n";
    return s;
}

// Feeds the stream in the small chunks a serial port delivers.
template <class Feed> void in_chunks(const QByteArray& stream, qsizetype chunk, Feed&& feed) {
    for (qsizetype at = 0; at < stream.size(); at += chunk)
        feed(QByteArrayView(stream).sliced(at, std::min(chunk, stream.size() - at)));
}

void BM_AssembleAndFormat(benchmark::State& state) {
    set_decimal_separator(u'.');
    const QByteArray stream = indicator_stream(1000);
    FrameAssembler assembler;
    qsizetype frames = 0;
    for (auto _ : state) {
        in_chunks(stream, state.range(0), [&](QByteArrayView chunk) {
            assembler.feed(chunk, [&](QByteArrayView frame) {
                QString shown = frame_display_text(frame_text(frame), 2, false);
                benchmark::DoNotOptimize(shown);
                ++frames;
            });
        });
    }
    state.SetItemsProcessed(frames);
    state.SetBytesProcessed(int64_t(state.iterations()) * stream.size());
}
BENCHMARK(BM_AssembleAndFormat)->Arg(16)->Arg(256);

void BM_AssembleNoise(benchmark::State& state) {
    QByteArray noise(64 * 1024, Qt::Uninitialized);
    QRandomGenerator rng(7);
    for (char& c : noise)
        c = char(rng.bounded(3, 256)); // never an STX: the buffer stays at its cap
    FrameAssembler assembler;
    for (auto _ : state)
        in_chunks(noise, 64, [&](QByteArrayView chunk) { assembler.feed(chunk, [](QByteArrayView) {}); });
    state.SetBytesProcessed(int64_t(state.iterations()) * noise.size());
}
BENCHMARK(BM_AssembleNoise);

// The traffic-log line of a noise frame at the assembler's cap: its cost is
// bounded by the logged length, not by the frame.
void BM_PrintableNoiseFrame(benchmark::State& state) {
    QByteArray frame(FrameAssembler::default_capacity, Qt::Uninitialized);
    QRandomGenerator rng(11);
    for (char& c : frame)
        c = char(rng.bounded(3, 256));
    const QString text = frame_text(frame);
    for (auto _ : state) {
        QString line = printable_frame(text);
        benchmark::DoNotOptimize(line);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PrintableNoiseFrame);

class IdlePort : public SerialPort {
public:
    bool open(const QString&, int) override { return true; }
    void close() override {}
    bool is_open() const override { return false; }
    QByteArray read_all() override { return {}; }
    qint64 write(const QByteArray& b) override { return b.size(); }
};

class IdlePorts : public SerialPortFactory {
public:
    std::unique_ptr<SerialPort> create() override { return std::make_unique<IdlePort>(); }
};

void BM_ScalePortsPipeline(benchmark::State& state) {
    set_decimal_separator(u'.');
    FixedClock clock(QDateTime(QDate(2024, 3, 5), QTime(7, 4, 9)));
    IdlePorts factory;
    AppContext ctx;
    ctx.clock = &clock;
    ctx.ports = &factory;
    ctx.settings.Masa_w_Mg = false;
    ctx.settings.Ilosc_miejsc_dziesietnych = 2;
    ScaleReading reading;
    WeighingContext wctx;
    AutoCapture capture(ctx, wctx, reading);
    ScalePorts ports(ctx, reading);
    ports.set_display_hold([&] { return capture.captured_weight_in_use(); });
    QObject::connect(&ports, &ScalePorts::frame_shown, [&](const QString& t) { capture.feed_capture(t); });
    const QByteArray stream = indicator_stream(1000);
    for (auto _ : state)
        in_chunks(stream, 16, [&](QByteArrayView chunk) { ports.assemble_frames(chunk); });
    state.SetItemsProcessed(int64_t(state.iterations()) * 1000);
    state.SetBytesProcessed(int64_t(state.iterations()) * stream.size());
}
BENCHMARK(BM_ScalePortsPipeline);

} // namespace
