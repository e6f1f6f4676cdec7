#pragma once
// Automatic capture of stable masses. The weight parser hands it every text it
// shows; while an operator-picked captured mass is on the display, live
// indicator frames must leave the display alone.

#include <QString>

namespace tx {

class AutoCapture {
public:
    virtual ~AutoCapture() = default;

    // Called after every parsed indicator frame with the display text.
    virtual void feed_capture(const QString& display_text);

    // A mass picked from the captured list is on the display.
    bool captured_weight_in_use() const { return captured_weight_in_use_; }
    void set_captured_weight_in_use(bool on) { captured_weight_in_use_ = on; }

    // The text fed last (the stability detector that consumes the texts is
    // not built yet; keeping the last one lets callers see what it was given).
    const QString& last_fed() const { return last_fed_; }

private:
    bool captured_weight_in_use_ = false;
    QString last_fed_;
};

} // namespace tx
