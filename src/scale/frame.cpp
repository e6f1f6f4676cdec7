#include "scale/frame.h"

#include "core/text_util.h"

#include <algorithm>

namespace tx {

QString format_mass(const QString& text, int decimals, bool mass_in_mg) {
    QString kept;
    kept.reserve(text.size());
    for (QChar c : text) {
        const char16_t u = c.unicode();
        if ((u >= u',' && u <= u'.') || (u >= u'0' && u <= u'9'))
            kept += c;
    }
    if (kept.isEmpty())
        return {};
    const auto value = to_number(to_local_decimal(kept));
    if (!value)
        return QStringLiteral("err");
    const double mass = mass_in_mg ? *value / 1000.0 : *value;
    return comma_to_dot(format_fixed(mass, decimals));
}

QString frame_display_text(QStringView frame, int decimals, bool mass_in_mg) {
    QString shown = format_mass(mass_field(frame).toString(), decimals, mass_in_mg);
    if (shown == QLatin1String("err"))
        shown.clear();
    return shown;
}

QString printable_frame(QStringView frame) {
    while (!frame.isEmpty() && (frame.back() == u'\r' || frame.back() == u'\n'))
        frame.chop(1);
    QString out;
    out.reserve(std::min(frame.size(), max_logged_chars) + 4);
    for (QChar c : frame) {
        if (out.size() >= max_logged_chars) {
            out += u'…';
            break;
        }
        const char16_t u = c.unicode();
        if (u < 0x20 || (u >= 0x7F && u < 0xA0))
            out += QStringLiteral("<%1>").arg(int(u), 2, 16, QChar(u'0')).toUpper();
        else
            out += c;
    }
    return out;
}

void FrameAssembler::keep_tail(QByteArrayView tail) {
    if (tail.size() >= capacity_) {
        buffer_ = tail.last(capacity_).toByteArray();
        return;
    }
    const qsizetype overflow = buffer_.size() + tail.size() - capacity_;
    if (overflow > 0)
        buffer_.remove(0, overflow);
    buffer_.append(tail);
}

} // namespace tx
