#pragma once
// The serial line of a device simulator: a new pseudo-terminal (its slave name
// printed on standard output for the program's konfig.ini) or an existing device,
// set to 8N1 without flow control or line editing at the given rate.

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <termios.h>
#include <unistd.h>

namespace sim {

inline speed_t speed_of(int baud) {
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
inline void make_raw(int fd, int baud) {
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

struct Line {
    int fd = -1;       // where the simulator writes
    int slave_fd = -1; // the pseudo-terminal's slave, held open (-1 for a device)
};

// Opens the line; on failure prints why and returns fd -1.
inline Line open_line(bool pty, const std::string& device, int baud) {
    Line line;
    if (!pty) {
        line.fd = open(device.c_str(), O_RDWR | O_NOCTTY);
        if (line.fd < 0) {
            std::fprintf(stderr, "%s: %s\n", device.c_str(), std::strerror(errno));
            return line;
        }
        make_raw(line.fd, baud);
        return line;
    }
    line.fd = posix_openpt(O_RDWR | O_NOCTTY);
    if (line.fd < 0 || grantpt(line.fd) != 0 || unlockpt(line.fd) != 0) {
        std::perror("posix_openpt");
        return Line{};
    }
    const char* slave = ptsname(line.fd);
    // Holding the slave open keeps the line up while the program reopens
    // its ports, and a raw slave passes the frames byte for byte.
    line.slave_fd = slave ? open(slave, O_RDWR | O_NOCTTY) : -1;
    if (line.slave_fd < 0) {
        std::perror("open slave");
        return Line{};
    }
    make_raw(line.slave_fd, baud);
    std::printf("%s\n", slave);
    std::fflush(stdout);
    return line;
}

} // namespace sim
