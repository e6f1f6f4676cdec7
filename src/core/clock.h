#pragma once

#include <QDateTime>

namespace tx {

// "Now" for every rule that depends on it; tests set their own.
class Clock {
public:
    virtual ~Clock() = default;
    virtual QDateTime now() const = 0;
};

class SystemClock : public Clock {
public:
    QDateTime now() const override { return QDateTime::currentDateTime(); }
};

class FixedClock : public Clock {
public:
    explicit FixedClock(QDateTime t = {}) : t_(std::move(t)) {}
    QDateTime now() const override { return t_; }
    void set(const QDateTime& t) { t_ = t; }
    void advance_secs(qint64 s) { t_ = t_.addSecs(s); }

private:
    QDateTime t_;
};

} // namespace tx
