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

speed_t speed_of(int baud) {
    switch (baud) {
    case 1200:
        return B1200;
    case 2400:
        return B2400;
    case 4800:
        return B4800;
    case 19200:
        return B19200;
    case 38400:
        return B38400;
    case 57600:
        return B57600;
    case 115200:
        return B115200;
    default:
        return B9600;
    }
}

// 8 data bits, no parity, 1 stop bit, no flow control, no line editing.
void make_raw(int fd, int baud) {
    termios tio{};
    if (tcgetattr(fd, &tio) != 0)
        return;
    cfmakeraw(&tio);
    tio.c_cflag |= CLOCAL | CREAD;
    tio.c_cflag &= ~(CSTOPB | PARENB | CRTSCTS);
    cfsetispeed(&tio, speed_of(baud));
    cfsetospeed(&tio, speed_of(baud));
    tcsetattr(fd, TCSANOW, &tio);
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

    int fd = -1;
    int slave_fd = -1;
    if (o.pty) {
        fd = posix_openpt(O_RDWR | O_NOCTTY);
        if (fd < 0 || grantpt(fd) != 0 || unlockpt(fd) != 0) {
            std::perror("posix_openpt");
            return 1;
        }
        const char* slave = ptsname(fd);
        // Holding the slave open keeps the line up while the program reopens
        // its ports, and a raw slave passes the frames byte for byte.
        slave_fd = slave ? open(slave, O_RDWR | O_NOCTTY) : -1;
        if (slave_fd < 0) {
            std::perror("open slave");
            return 1;
        }
        make_raw(slave_fd, o.baud);
        std::printf("%s\n", slave);
        std::fflush(stdout);
    } else {
        fd = open(o.device.c_str(), O_RDWR | O_NOCTTY);
        if (fd < 0) {
            std::fprintf(stderr, "%s: %s\n", o.device.c_str(), std::strerror(errno));
            return 1;
        }
        make_raw(fd, o.baud);
    }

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
    if (slave_fd >= 0)
        close(slave_fd);
    close(fd);
    return 0;
}
