#pragma once
// Serial ports through Qt SerialPort. "COM" + n is the program's name of a
// port; section [porty] of the working directory's konfig.ini maps it to a
// device (COM3=/dev/ttyUSB0). Without an entry it is the Windows device of that
// name, elsewhere /dev/ttyS<n-1>.

#include "core/devices.h"

#include <QSerialPort>

namespace tx::ui {

// The device path or name a COM name opens.
QString serial_device_for(const QString& working_dir, const QString& com_name);

class QtSerialPort : public SerialPort {
    Q_OBJECT
public:
    explicit QtSerialPort(QString working_dir, QObject* parent = nullptr);
    ~QtSerialPort() override;

    bool open(const QString& com_name, int baud) override;
    void close() override;
    bool is_open() const override;
    QByteArray read_all() override;
    qint64 write(const QByteArray& bytes) override;

    // The device the port was last opened on, and the reason of the last failure.
    QString device() const { return port_.portName(); }
    QString error_text() const { return port_.errorString(); }

private:
    QString working_dir_;
    QSerialPort port_;
};

class QtSerialPortFactory : public SerialPortFactory {
public:
    explicit QtSerialPortFactory(QString working_dir) : working_dir_(std::move(working_dir)) {}
    std::unique_ptr<SerialPort> create() override;

private:
    QString working_dir_;
};

} // namespace tx::ui
