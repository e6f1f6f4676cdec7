#pragma once
// What /proc tells of another process: its resident memory and its
// processor time, for benchmarks that run the program or a station.

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QString>

namespace tx::bench {

// Resident memory in kB; 0 when the process is gone.
inline long long rss_kb(qint64 pid) {
    QFile f(QStringLiteral("/proc/%1/status").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    return 0;
}

// Processor time (user + system) in clock ticks; 0 when the process is gone.
inline long long cpu_ticks(qint64 pid) {
    QFile f(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray stat = f.readAll();
    const QList<QByteArray> fields = stat.sliced(stat.lastIndexOf(')') + 2).split(' ');
    return fields.value(11).toLongLong() + fields.value(12).toLongLong();
}

} // namespace tx::bench
