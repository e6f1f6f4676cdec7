#include "ui/qt_serial_port.h"

#include "core/ini_file.h"

#include <QDir>
#include <QFileInfo>

namespace tx::ui {

QString serial_device_for(const QString& working_dir, const QString& com_name) {
    const QString mapped = read_ini_value(QDir(working_dir).filePath(QStringLiteral("konfig.ini")),
                                          QStringLiteral("porty"), com_name, QString());
    if (!mapped.isEmpty())
        return mapped;
#ifdef Q_OS_WIN
    return com_name;
#else
    bool ok = false;
    const int n = com_name.mid(3).toInt(&ok);
    return QStringLiteral("/dev/ttyS") + QString::number(ok ? n - 1 : 0);
#endif
}

QtSerialPort::QtSerialPort(QString working_dir, QObject* parent)
    : SerialPort(parent), working_dir_(std::move(working_dir)) {
    connect(&port_, &QSerialPort::readyRead, this, [this] { emit received(port_.bytesAvailable()); });
    connect(&port_, &QSerialPort::errorOccurred, this, [this](QSerialPort::SerialPortError e) {
        // The device went away (unplugged adapter, closed pseudo-terminal). A
        // hung-up line stays readable but every read fails (a ReadError, or a
        // ResourceError where the system says so): left open, the port would
        // report the failure in a busy loop that takes the whole processor.
        if ((e == QSerialPort::ResourceError || e == QSerialPort::ReadError) && port_.isOpen())
            port_.close();
    });
}

QtSerialPort::~QtSerialPort() {
    close();
}

bool QtSerialPort::open(const QString& com_name, int baud) {
    close();
    const QString device = serial_device_for(working_dir_, com_name);
#ifndef Q_OS_WIN
    // A device file that is not there is not tried: opening takes a lock
    // file, with its write and sync, and a missing adapter is retried every
    // few seconds.
    if (!QFileInfo::exists(device))
        return false;
#endif
    port_.setPortName(device);
    port_.setBaudRate(baud);
    port_.setDataBits(QSerialPort::Data8);
    port_.setParity(QSerialPort::NoParity);
    port_.setStopBits(QSerialPort::OneStop);
    port_.setFlowControl(QSerialPort::NoFlowControl);
    if (!port_.open(QIODevice::ReadWrite))
        return false;
    // DTR and RTS stay inactive; lines without modem signals (adapters,
    // pseudo-terminals) refuse this, which does no harm.
    port_.setDataTerminalReady(false);
    port_.setRequestToSend(false);
    port_.clearError();
    return true;
}

void QtSerialPort::close() {
    if (port_.isOpen())
        port_.close();
}

bool QtSerialPort::is_open() const {
    return port_.isOpen();
}

QByteArray QtSerialPort::read_all() {
    // A receive event handled after the port closed has nothing left to read.
    if (!port_.isOpen())
        return {};
    return port_.readAll();
}

qint64 QtSerialPort::write(const QByteArray& bytes) {
    if (!port_.isOpen())
        return -1;
    if (bytes.isEmpty())
        return 0;
    const qint64 n = port_.write(bytes);
    if (n > 0)
        port_.flush();
    return n;
}

std::unique_ptr<SerialPort> QtSerialPortFactory::create() {
    return std::make_unique<QtSerialPort>(working_dir_);
}

} // namespace tx::ui
