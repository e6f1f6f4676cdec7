#include "weighing/auto_capture.h"

#include "weighing/weighing_context.h"

namespace tx {

void AutoCapture::feed_capture(const QString& display_text) {
    last_fed_ = display_text;
}

bool AutoCapture::captured_weight_in_use() const {
    return wctx_.captured_weight_in_use;
}

} // namespace tx
