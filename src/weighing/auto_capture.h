#pragma once
// Automatic capture of stable masses. The weight parser hands it every text it
// shows; while an operator-picked captured mass is on the display (the flag of
// the weighing context), live indicator frames must leave the display alone.

#include <QString>

namespace tx {

struct WeighingContext;

class AutoCapture {
public:
    explicit AutoCapture(WeighingContext& wctx) : wctx_(wctx) {}
    virtual ~AutoCapture() = default;

    // Called after every parsed indicator frame with the display text.
    virtual void feed_capture(const QString& display_text);

    // A mass picked from the captured list is on the display.
    bool captured_weight_in_use() const;

    // The text fed last (the stability detector that consumes the texts is
    // not built yet; keeping the last one lets callers see what it was given).
    const QString& last_fed() const { return last_fed_; }

private:
    WeighingContext& wctx_;
    QString last_fed_;
};

} // namespace tx
