#pragma once
// A serial port double: bytes are injected by the test, writes are recorded,
// and chosen COM names refuse to open.

#include "core/devices.h"

#include <QSet>
#include <vector>

namespace tx::test {

class FakeSerialPort : public SerialPort {
public:
    QString name;
    int baud = 0;
    bool open_ = false;
    QByteArray pending;
    QByteArray written;
    std::vector<QByteArray> writes;
    int write_calls = 0;
    bool fail_writes = false;
    const QSet<QString>* refused = nullptr;

    bool open(const QString& com_name, int b) override {
        if (refused && refused->contains(com_name))
            return false;
        name = com_name;
        baud = b;
        open_ = true;
        return true;
    }
    // A closed line loses what it had not delivered, as a real port does.
    void close() override {
        open_ = false;
        pending.clear();
    }
    bool is_open() const override { return open_; }
    QByteArray read_all() override { return std::exchange(pending, {}); }
    qint64 write(const QByteArray& bytes) override {
        ++write_calls;
        if (fail_writes || !open_)
            return -1;
        written += bytes;
        writes.push_back(bytes);
        return bytes.size();
    }
    // Bytes arrive from the device. The receive event is raised even on a
    // closed port, as a late event of a line being closed may be.
    void inject(const QByteArray& bytes) {
        pending += bytes;
        emit received(pending.size());
    }
};

class FakeSerialPortFactory : public SerialPortFactory {
public:
    QSet<QString> refused;
    std::vector<FakeSerialPort*> made; // in creation order: scale 1, scale 2, printer, card reader, display
    std::unique_ptr<SerialPort> create() override {
        auto p = std::make_unique<FakeSerialPort>();
        p->refused = &refused;
        made.push_back(p.get());
        return p;
    }
};

} // namespace tx::test
