#include "app/reporting_dialogs.h"

#include "core/app_context.h"

namespace tx {

void ReportingDialogs::error(const QString& text) {
    // Told before the box is shown: the box waits for the operator.
    report(text);
    shown_.error(text);
}

void ReportingDialogs::warning(const QString& text) {
    report(text);
    shown_.warning(text);
}

void ReportingDialogs::report(const QString& text) const {
    StationEvent e;
    e.kind = StationEvent::Kind::error;
    e.key = ctx_.messages.key_of(text);
    e.details = text;
    ctx_.publish(e);
}

} // namespace tx
