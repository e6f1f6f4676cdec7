// Card reader simulator: sends the frames of the vehicle card reader and the
// drivers' material keypad (SOH, a 5-character header ending in "A1" for a
// card or "A2" for the keypad, STX, the data, ETX) to a serial device, or to
// a pseudo-terminal it creates itself. The steps run in the order given.
//
//   card_reader_sim --pty --delay 2 --card 1234 --delay 5 --key 55
//   card_reader_sim --device /dev/ttyUSB1 --baud 9600 --card 1234
//
//   --card N      a card frame with the card number N
//   --key N       a keypad frame with the material number N
//   --delay S     waits S seconds (fractions allowed)
//   --malformed   a frame of a header and STX without data (the program must ignore it)
//   --wait        waits for a line on the standard input (a test paces the simulator)
// With --pty the line stays open after the last step until the simulator is
// stopped, so the program never sees the device vanish.

#include "sim_line.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <termios.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

volatile std::sig_atomic_t stop_requested = 0;
void on_signal(int) {
    stop_requested = 1;
}

struct Step {
    enum Kind { Card, Key, Delay, Malformed, Wait } kind;
    std::string value;
};

struct Options {
    std::string device;
    bool pty = false;
    int baud = 9600;
    std::vector<Step> steps;
};

void usage() {
    std::fprintf(stderr,
                 "usage: card_reader_sim (--pty | --device PATH) [--baud N]\n"
                 "                       [--card N | --key N | --delay S | --malformed | --wait]...\n");
}

bool parse(int argc, char** argv, Options& o) {
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        auto next = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
        const char* v = nullptr;
        if (a == "--pty") {
            o.pty = true;
        } else if (a == "--device" && (v = next())) {
            o.device = v;
        } else if (a == "--baud" && (v = next())) {
            o.baud = std::atoi(v);
        } else if (a == "--card" && (v = next())) {
            o.steps.push_back({Step::Card, v});
        } else if (a == "--key" && (v = next())) {
            o.steps.push_back({Step::Key, v});
        } else if (a == "--delay" && (v = next()) && std::strtod(v, nullptr) >= 0) {
            o.steps.push_back({Step::Delay, v});
        } else if (a == "--malformed") {
            o.steps.push_back({Step::Malformed, {}});
        } else if (a == "--wait") {
            o.steps.push_back({Step::Wait, {}});
        } else {
            return false;
        }
    }
    return o.pty != !o.device.empty();
}

std::string frame(const char* source, const std::string& data) {
    return std::string("\x01") + "s00" + source + "\x02" + data + "\x03";
}

bool send(int fd, const std::string& bytes) {
    if (write(fd, bytes.data(), bytes.size()) == ssize_t(bytes.size()))
        return true;
    std::perror("write");
    return false;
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

    for (const Step& s : o.steps) {
        if (stop_requested)
            break;
        bool ok = true;
        switch (s.kind) {
        case Step::Card:
            ok = send(fd, frame("A1", s.value));
            break;
        case Step::Key:
            ok = send(fd, frame("A2", s.value));
            break;
        case Step::Malformed:
            ok = send(fd, frame("A1", ""));
            break;
        case Step::Delay:
            std::this_thread::sleep_for(std::chrono::duration<double>(std::strtod(s.value.c_str(), nullptr)));
            break;
        case Step::Wait: {
            char line[64];
            if (!std::fgets(line, sizeof line, stdin))
                stop_requested = 1;
            break;
        }
        }
        if (!ok)
            return 1;
    }
    // A pseudo-terminal stays up until the simulator is stopped.
    while (o.pty && !stop_requested)
        pause();
    if (line.slave_fd >= 0)
        close(line.slave_fd);
    close(fd);
    return 0;
}
