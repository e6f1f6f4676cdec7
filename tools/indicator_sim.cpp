// Weighing indicator simulator: sends protocol-10 frames (STX, a six-character
// mass field, status characters, CR LF) to a serial device, or to a
// pseudo-terminal it creates itself, so the program can be shown and tested
// without a weighbridge.
//
//   indicator_sim --pty [--profile steady|truck|noise] [--mass 18000] [--rate 10]
//   indicator_sim --device /dev/ttyUSB0 --baud 9600 --profile truck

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
    double speed = 1; // the truck profile's clock runs this many times faster
    long step = 0;    // each truck of the truck profile this much heavier than the one before
    int baud = 9600;
    long count = 0; // frames to send; 0 = until interrupted
    unsigned seed = 1;
};

void usage() {
    std::fprintf(stderr, "usage: indicator_sim (--pty | --device PATH) [--profile steady|truck|noise]\n"
                         "                     [--mass KG] [--rate FRAMES_PER_S] [--speed F] [--step KG]\n"
                         "                     [--baud N] [--count N] [--seed N]\n"
                         "  steady  the same mass in every frame\n"
                         "  truck   empty scale, a truck of --mass driving on, standing, driving off, again\n"
                         "  noise   random bytes (a line with a wrong baud rate or a faulty cable)\n");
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
        } else if (a == "--seed" && (v = next())) {
            o.seed = unsigned(std::strtoul(v, nullptr, 10));
        } else {
            return false;
        }
    }
    if (o.pty == !o.device.empty())
        return false;
    if (o.profile != "steady" && o.profile != "truck" && o.profile != "noise")
        return false;
    return o.rate > 0 && o.rate <= 1000 && o.speed > 0 && o.speed <= 100;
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
    // A line nobody reads must not stall the indicator: frames are dropped then.
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);

    std::mt19937 rng(o.seed);
    const auto start = std::chrono::steady_clock::now();
    const auto period = std::chrono::duration<double>(1.0 / o.rate);
    auto next = start;
    long last = -1;
    for (long sent = 0; !stop_requested && (o.count == 0 || sent < o.count); ++sent) {
        const double t = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        std::string bytes;
        if (o.profile == "steady") {
            bytes = frame(o.mass, true);
        } else if (o.profile == "truck") {
            const long m = truck_mass(t * o.speed, o.mass, o.step, rng);
            bytes = frame(m, m == last);
            last = m;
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
    if (slave_fd >= 0)
        close(slave_fd);
    close(fd);
    return 0;
}
