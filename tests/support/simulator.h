#pragma once
// The device simulators of tools/ as the end-to-end tests run them: each on
// its own pseudo-terminal, put behind one of the program's port numbers.

#include <QProcess>
#include <QString>
#include <QStringList>
#include <string>
#include <utility>
#include <vector>

namespace tx::test {

// A simulator started with --pty; `slave` is the terminal it named on its
// first line (empty when it did not start). Stopped when the test ends.
class Simulator {
public:
    Simulator(const QString& program, const QStringList& args);
    ~Simulator() { stop(); }
    Simulator(const Simulator&) = delete;
    Simulator& operator=(const Simulator&) = delete;

    // Ends it now (the display then keeps its last frame).
    void stop();
    // Lets a simulator started with --wait send its next frames.
    void next() { process.write("\n"); }
    // What it said on its standard error, for a failed start.
    std::string errors() { return process.readAllStandardError().toStdString(); }

    QProcess process;
    QString slave;
};

// Writes the [porty] section the serial-port factory of `folder` reads, so
// that COM<number> opens the given device.
void map_ports(const QString& folder, const std::vector<std::pair<int, QString>>& ports);

} // namespace tx::test
