/*
 * Starts a device simulator on a pseudo-terminal, reads the terminal name it prints first, and
 * writes the konfig.ini port map that points COM numbers at such terminals.
 */
#include "support/simulator.h"

#include <QFile>

namespace tx::test {

Simulator::Simulator(const QString& program, const QStringList& args) {
    process.start(program, QStringList{QStringLiteral("--pty")} + args);
    // Waits up to ten seconds for the first line; otherwise `slave` stays empty.
    if (process.waitForStarted() && process.waitForReadyRead(10000))
        slave = QString::fromLocal8Bit(process.readLine()).trimmed();
}

void Simulator::stop() {
    process.terminate();
    process.waitForFinished(5000);
}

void map_ports(const QString& folder, const std::vector<std::pair<int, QString>>& ports) {
    // With CRLF line ends, {3, "/dev/pts/4"} gives "COM3=/dev/pts/4".
    QByteArray text = "[porty]\r\n";
    for (const auto& [number, device] : ports)
        text += "COM" + QByteArray::number(number) + '=' + device.toLocal8Bit() + "\r\n";
    QFile ini(folder + QStringLiteral("/konfig.ini"));
    // WriteOnly replaces any earlier file; if it cannot open, nothing is written and no error is
    // reported.
    if (ini.open(QIODevice::WriteOnly))
        ini.write(text);
}

} // namespace tx::test
