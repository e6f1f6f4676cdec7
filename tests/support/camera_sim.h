#pragma once
// The camera simulator of tools/ as the tests run it: on a free port of
// 127.0.0.1, stopped when the test ends (also when it fails).

#include <QProcess>
#include <QSignalSpy>
#include <QString>
#include <QStringList>
#include <QTest>
#include <functional>

namespace tx::test {

class CameraSim {
public:
    // `args` after --port 0, such as {"--mode", "stall"}.
    explicit CameraSim(const QStringList& args = {}) {
#ifdef TARVOMEX_CAMERA_SIM
        process.start(QStringLiteral(TARVOMEX_CAMERA_SIM), QStringList{"--port", "0"} + args);
        if (process.waitForStarted() && process.waitForReadyRead(10000))
            base = QString::fromLocal8Bit(process.readLine()).trimmed();
#endif
    }
    ~CameraSim() { stop(); }
    CameraSim(const CameraSim&) = delete;
    CameraSim& operator=(const CameraSim&) = delete;

    void stop() {
        process.kill();
        process.waitForFinished(5000);
    }
    bool started() const { return !base.isEmpty(); }
    // The stream and snapshot addresses, with a login put in when given.
    QString mjpeg(const QString& login = {}) const { return url(QStringLiteral("mjpeg"), login); }
    QString snapshot(const QString& login = {}) const { return url(QStringLiteral("snapshot.jpg"), login); }

    QProcess process;
    QString base; // http://127.0.0.1:<port>/

private:
    QString url(const QString& path, const QString& login) const {
        QString u = base + path;
        if (!login.isEmpty())
            u.replace(QStringLiteral("http://"), QStringLiteral("http://") + login + u'@');
        return u;
    }
};

// Runs the event loop until `done` holds or `ms` pass; the result of `done`.
inline bool wait_until(const std::function<bool()>& done, int ms = 10000) {
    return QTest::qWaitFor(done, ms);
}

} // namespace tx::test
