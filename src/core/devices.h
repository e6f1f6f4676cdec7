#pragma once
// Devices the program talks to, behind interfaces so tests can stand in.

#include <QObject>
#include <QString>
#include <QStringList>
#include <memory>

class QPrinter;

namespace tx {

class Printers {
public:
    virtual ~Printers() = default;
    // Names of the installed printers (the built-in PDF printer included).
    virtual QStringList installed() const = 0;
    virtual QString current() const = 0;
    virtual void set_current(const QString& name) = 0;
    // A printer ready for a job of that name on the named printer (the current
    // one when empty).
    virtual std::unique_ptr<QPrinter> make_printer(const QString& job_name, const QString& name = {}) = 0;
};

class Clipboard {
public:
    virtual ~Clipboard() = default;
    virtual void set_text(const QString& text) = 0;
    virtual QString text() const = 0;
};

class Sound {
public:
    virtual ~Sound() = default;
    virtual void beep() = 0;
    virtual void critical_stop() = 0;
};

// One serial line: 8 data bits, no parity, 1 stop bit, no flow control.
class SerialPort : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    // `com_name` is the program's name, "COM" + number.
    virtual bool open(const QString& com_name, int baud) = 0;
    virtual void close() = 0;
    virtual bool is_open() const = 0;
    virtual QByteArray read_all() = 0;
    // The number of bytes accepted, -1 on failure.
    virtual qint64 write(const QByteArray& bytes) = 0;

signals:
    // Bytes arrived; emitted on the user-interface thread.
    void received(qint64 count);
};

class SerialPortFactory {
public:
    virtual ~SerialPortFactory() = default;
    virtual std::unique_ptr<SerialPort> create() = 0;
};

} // namespace tx
