// Weighing indicator simulator: sends protocol-10 frames (STX, a six-character
// mass field, status characters, CR LF) to a serial device, or to a
// pseudo-terminal it creates itself, so the program can be shown and tested
// without a weighbridge.
//
//   indicator_sim --pty [--profile steady|truck|noise] [--mass 18000] [--rate 10]
//   indicator_sim --device /dev/ttyUSB0 --baud 9600 --profile truck
//   indicator_sim --pty --profile axles --axles 3 --mass 18000 [--axle-frames running|records]

#include <algorithm>
#include "sim_line.h"

#include <cerrno>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <random>
#include <string>
#include <termios.h>
#include <thread>
#include <unistd.h>

namespace {

volatile std::sig_atomic_t stop_requested = 0;
void on_signal(int) {
    stop_requested = 1;
}

struct Options {
    std::string device;
    bool pty = false;
    std::string profile = "steady";
    long mass = 18000;
    double rate = 10;
    double speed = 1;          // the truck profile's clock runs this many times faster
    long step = 0;             // each truck of the truck profile this much heavier than the one before
    int axles = 3;             // axles of the vehicle of the axles profile
    bool axle_records = false; // the axles profile sends axle records, not the running mass
    int baud = 9600;
    long count = 0; // frames to send; 0 = until interrupted
    unsigned seed = 1;
};

void usage() {
    std::fprintf(stderr, "usage: indicator_sim (--pty | --device PATH) [--profile steady|truck|noise|axles]\n"
                         "                     [--mass KG] [--rate FRAMES_PER_S] [--speed F] [--step KG]\n"
                         "                     [--baud N] [--count N] [--seed N]\n"
                         "                     [--axles N] [--axle-frames running|records]\n"
                         "  steady  the same mass in every frame\n"
                         "  truck   empty scale, a truck of --mass driving on, standing, driving off, again\n"
                         "  noise   random bytes (a line with a wrong baud rate or a faulty cable)\n"
                         "  axles   a vehicle of --axles axles and --mass in all rolling over an axle\n"
                         "          scale, as running axle masses (#OSB#) or axle records (#OSR#)\n");
}

bool parse(int argc, char** argv, Options& o) {
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        auto next = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
        const char* v = nullptr;
        if (a == "--pty") {
            o.pty = true;
        } else if (a == "--device" && (v = next())) {
            o.device = v;
        } else if (a == "--profile" && (v = next())) {
            o.profile = v;
        } else if (a == "--mass" && (v = next())) {
            o.mass = std::strtol(v, nullptr, 10);
        } else if (a == "--rate" && (v = next())) {
            o.rate = std::strtod(v, nullptr);
        } else if (a == "--step" && (v = next())) {
            o.step = std::strtol(v, nullptr, 10);
        } else if (a == "--speed" && (v = next())) {
            o.speed = std::strtod(v, nullptr);
        } else if (a == "--baud" && (v = next())) {
            o.baud = std::atoi(v);
        } else if (a == "--count" && (v = next())) {
            o.count = std::strtol(v, nullptr, 10);
        } else if (a == "--axles" && (v = next())) {
            o.axles = std::atoi(v);
        } else if (a == "--axle-frames" && (v = next())) {
            if (std::string(v) != "running" && std::string(v) != "records")
                return false;
            o.axle_records = std::string(v) == "records";
        } else if (a == "--seed" && (v = next())) {
            o.seed = unsigned(std::strtoul(v, nullptr, 10));
        } else {
            return false;
        }
    }
    if (o.pty == !o.device.empty())
        return false;
    if (o.profile != "steady" && o.profile != "truck" && o.profile != "noise" && o.profile != "axles")
        return false;
    return o.axles >= 1 && o.axles <= 99 && o.rate > 0 && o.rate <= 1000 && o.speed > 0 && o.speed <= 100;
}

// The mass of the truck profile at time t (seconds): 3 s empty, 4 s driving
// on, 8 s standing, 3 s driving off, and again; each truck `step` heavier
// than the one before.
long truck_mass(double t, long first, long step, std::mt19937& rng) {
    const double cycle = std::fmod(t, 18.0);
    const long full = first + step * long(t / 18.0);
    double m;
    bool moving = true;
    if (cycle < 3) {
        m = 0;
        moving = false;
    } else if (cycle < 7) {
        m = full * (cycle - 3) / 4;
    } else if (cycle < 15) {
        m = full;
        moving = false;
    } else {
        m = full * (18 - cycle) / 3;
    }
    // A moving truck rocks the scale; a standing one reads steadily. The
    // indicator shows 20 kg steps.
    long v = std::lround(m / 20) * 20;
    if (moving && v > 0)
        v += 20 * std::uniform_int_distribution<int>(-5, 5)(rng);
    return v < 0 ? 0 : v;
}

// The load of axle i (from 0) of a vehicle of `total` on `axles` axles: equal
// shares in 20 kg steps, the last axle taking the rest so the loads add up to
// the total.
long axle_load(int i, int axles, long total) {
    const long share = std::lround(double(total) / axles / 20) * 20;
    return i + 1 < axles ? share : total - share * (axles - 1);
}

// The axles profile at time t (seconds): each axle takes 3 s (1 s with the
// platform empty, 0.5 s rolling on, 1 s on the platform, 0.5 s rolling off),
// then 5 s without a vehicle, and the next vehicle. The running mass is the
// load on the platform; `axle` is the axle (from 0) of this moment, o.axles in
// the pause between vehicles, and `leaving` tells that it is rolling off.
long axle_scale_mass(double t, const Options& o, int& axle, bool& leaving) {
    const double cycle = std::fmod(t, 3.0 * o.axles + 5);
    axle = std::min(int(cycle / 3), o.axles);
    leaving = false;
    if (axle >= o.axles)
        return 0;
    const double in = std::fmod(cycle, 3.0);
    leaving = in >= 2.5;
    const long load = axle_load(axle, o.axles, o.mass);
    if (in < 1)
        return 0;
    if (in < 1.5)
        return std::lround(load * (in - 1) / 0.5 / 20) * 20;
    if (in < 2.5)
        return load;
    return std::lround(load * (3 - in) / 0.5 / 20) * 20;
}

std::string axle_mass_frame(long mass) {
    char text[32];
    std::snprintf(text, sizeof text, "\x02#OSB#%6ld\r\n", mass);
    return text;
}

std::string axle_record_frame(int number, long load) {
    char text[48];
    std::snprintf(text, sizeof text, "\x02#OSR#%03d%6ld kg\r\n", number, load);
    return text;
}

std::string frame(long mass, bool stable) {
    char field[16];
    std::snprintf(field, sizeof field, "%6ld", mass);
    return std::string("\x02") + std::string(field).substr(0, 6) + "kg" + (stable ? "ST" : "US") + "\r\n";
}

} // namespace

int main(int argc, char** argv) {
    Options o;
    if (!parse(argc, argv, o)) {
        usage();
        return 2;
    }
    std::signal(SIGINT, on_signal);
    std::signal(SIGTERM, on_signal);

    const sim::Line line = sim::open_line(o.pty, o.device, o.baud);
    if (line.fd < 0)
        return 1;
    const int fd = line.fd;
    // A line nobody reads must not stall the indicator: frames are dropped then.
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);

    std::mt19937 rng(o.seed);
    const auto start = std::chrono::steady_clock::now();
    const auto period = std::chrono::duration<double>(1.0 / o.rate);
    auto next = start;
    long last = -1;
    int recorded_axle = -1; // the axle of the axles profile whose record was sent
    for (long sent = 0; !stop_requested && (o.count == 0 || sent < o.count); ++sent) {
        const double t = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        std::string bytes;
        if (o.profile == "steady") {
            bytes = frame(o.mass, true);
        } else if (o.profile == "truck") {
            const long m = truck_mass(t * o.speed, o.mass, o.step, rng);
            bytes = frame(m, m == last);
            last = m;
        } else if (o.profile == "axles") {
            int axle = 0;
            bool leaving = false;
            const long m = axle_scale_mass(t * o.speed, o, axle, leaving);
            if (!o.axle_records) {
                bytes = axle_mass_frame(m);
            } else if (leaving && axle != recorded_axle) {
                // The axle rolls off: the indicator reports its load once.
                bytes = axle_record_frame(axle + 1, axle_load(axle, o.axles, o.mass));
                recorded_axle = axle;
            } else if (axle >= o.axles) {
                recorded_axle = -1;
            }
        } else {
            std::uniform_int_distribution<int> len(1, 24), byte(0, 255);
            bytes.resize(size_t(len(rng)));
            for (char& c : bytes)
                c = char(byte(rng));
        }
        if (write(fd, bytes.data(), bytes.size()) < 0 && errno != EAGAIN && errno != EIO) {
            std::perror("write");
            return 1;
        }
        // Whatever the program sends (queries) is read and dropped.
        char sink[256];
        while (read(fd, sink, sizeof sink) > 0) {
        }
        next += std::chrono::duration_cast<std::chrono::steady_clock::duration>(period);
        std::this_thread::sleep_until(next);
    }
    if (line.slave_fd >= 0)
        close(line.slave_fd);
    close(fd);
    return 0;
}
