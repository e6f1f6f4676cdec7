#include "weighing/auto_capture.h"

namespace tx {

void AutoCapture::feed_capture(const QString& display_text) {
    last_fed_ = display_text;
}

} // namespace tx
