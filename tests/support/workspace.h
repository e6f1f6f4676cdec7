#pragma once
// A temporary working directory with its data folder and a context over
// scripted devices, one per test.

#include "core/app_context.h"
#include "support/fake_serial_port.h"
#include "support/scripted_dialogs.h"
#include "ui/qt_devices.h"

#include <QByteArray>
#include <QTemporaryDir>
#include <memory>

namespace tx::test {

class Workspace {
public:
    Workspace();
    AppContext ctx;
    ScriptedDialogs dialogs;
    FakeClipboard clipboard;
    FakeSound sound;
    FakeSerialPortFactory ports;
    FixedClock clock{QDateTime(QDate(2024, 3, 5), QTime(7, 4, 9))};
    StationEvents events;
    std::unique_ptr<ui::QtPrinters> printers;

    QString dir() const { return tmp_.path(); }
    // Writes a data file from UTF-8 text (converted to code page 1250, "\n" to CR LF).
    void write_data(const QString& name, const QString& text) const;
    QByteArray read_bytes(const QString& path) const;
    // A data file as text (decoded from code page 1250), line ends kept.
    QString read_data(const QString& name) const;

private:
    QTemporaryDir tmp_;
};

} // namespace tx::test
