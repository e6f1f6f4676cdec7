/*
 * Builds the texts that scale frames give: the displayed mass, the axle fields and a printable log
 * line, and keeps the assembler's buffer bounded. A mass field is first reduced to digits, commas,
 * dots and minus signs. When the mass is not in milligrams, a plain whole number is copied digit
 * by digit. Anything else is parsed and formatted with the general helpers, after dividing by 1000
 * for milligrams.
 */
#include "scale/frame.h"

#include "core/text_util.h"

#include <QVarLengthArray>

#include <algorithm>
#include <optional>

namespace tx {

namespace {

// The display text of a plain whole number ("-" and digits only) of at most
// eight significant digits: its digits are copied, without a conversion to a
// number and back, into what the general formatting gives for it.
std::optional<QString> whole_mass_text(QStringView kept, int decimals) {
    // E.g. "-00120" with 2 decimals loses its leading zeros and gives "-120.00"; "-0" gives "0",
    // since zero is written without a sign.
    const bool negative = kept.startsWith(u'-');
    QStringView digits = negative ? kept.sliced(1) : kept;
    if (digits.isEmpty())
        return std::nullopt;
    for (QChar c : digits)
        if (c < u'0' || c > u'9')
            return std::nullopt;
    while (digits.size() > 1 && digits.front() == u'0')
        digits = digits.sliced(1);
    // More than eight digits goes through the general formatting instead.
    if (digits.size() > 8)
        return std::nullopt;
    const bool zero = digits == u"0";
    // A negative decimal count is treated as zero.
    decimals = std::max(0, decimals);
    QString out;
    out.reserve(digits.size() + decimals + 2);
    if (negative && !zero)
        out += u'-';
    out += digits;
    if (decimals > 0) {
        out += u'.';
        for (int i = 0; i < decimals; ++i)
            out += u'0';
    }
    return out;
}

QString format_mass_view(QStringView text, int decimals, bool mass_in_mg) {
    QVarLengthArray<QChar, 32> kept;
    for (QChar c : text) {
        const char16_t u = c.unicode();
        // Keeps the three code points from ',' to '.' (comma, minus, dot) and digits; letters,
        // units and spaces are dropped.
        if ((u >= u',' && u <= u'.') || (u >= u'0' && u <= u'9'))
            kept.append(c);
    }
    if (kept.isEmpty())
        return {};
    const QStringView kept_text(kept.constData(), kept.size());
    // Milligrams always need the division, so they skip the digit copy; e.g. "12500" becomes 12.5
    // before formatting.
    if (!mass_in_mg)
        if (auto whole = whole_mass_text(kept_text, decimals))
            return *whole;
    const auto value = to_number(to_local_decimal(kept_text.toString()));
    // A kept text that to_number rejects gives "err".
    if (!value)
        return QStringLiteral("err");
    const double mass = mass_in_mg ? *value / 1000.0 : *value;
    return comma_to_dot(format_fixed(mass, decimals));
}

} // namespace

QString format_mass(const QString& text, int decimals, bool mass_in_mg) {
    return format_mass_view(text, decimals, mass_in_mg);
}

QString frame_display_text(QStringView frame, int decimals, bool mass_in_mg) {
    QString shown = format_mass_view(mass_field(frame), decimals, mass_in_mg);
    // An unparsable mass shows as an empty display rather than "err".
    if (shown == QLatin1String("err"))
        shown.clear();
    return shown;
}

std::optional<AxleRecordFields> axle_record_fields(QStringView frame) {
    if (!frame.startsWith(QLatin1StringView(axle_record_tag)))
        return std::nullopt;
    // mid clamps to the frame's length, so a short record gives short or empty fields rather than
    // failing.
    return AxleRecordFields{frame.mid(5, 3).toString(), frame.mid(8, 40).toString()};
}

std::optional<QString> axle_mass_field(QStringView frame) {
    if (!frame.startsWith(QLatin1StringView(axle_mass_tag)))
        return std::nullopt;
    return frame.mid(5, 40).toString();
}

QString printable_frame(QStringView frame) {
    // Trailing line ends are dropped, so they neither count toward the limit nor show.
    while (!frame.isEmpty() && (frame.back() == u'\r' || frame.back() == u'\n'))
        frame.chop(1);
    QString out;
    out.reserve(std::min(frame.size(), max_logged_chars) + 4);
    for (QChar c : frame) {
        // The limit counts output characters, so each escaped byte uses four; the ellipsis marks a
        // cut.
        if (out.size() >= max_logged_chars) {
            out += u'…';
            break;
        }
        const char16_t u = c.unicode();
        // C0 controls, DEL and C1 controls show as two upper-case hex digits in angle brackets,
        // e.g. 0x1B as "<1B>".
        if (u < 0x20 || (u >= 0x7F && u < 0xA0))
            out += QStringLiteral("<%1>").arg(int(u), 2, 16, QChar(u'0')).toUpper();
        else
            out += c;
    }
    return out;
}

bool FrameAssembler::started_axle_frame() const {
    return buffer_.startsWith(axle_record_tag) || buffer_.startsWith(axle_mass_tag);
}

void FrameAssembler::keep_tail(QByteArrayView tail) {
    // A tail at least as long as the capacity replaces the buffer with its own last capacity_
    // bytes.
    if (tail.size() >= capacity_) {
        buffer_ = tail.last(capacity_).toByteArray();
        return;
    }
    // Otherwise the oldest bytes make room: with capacity 100, 90 bytes held and a 20-byte tail,
    // 10 are removed from the front.
    const qsizetype overflow = buffer_.size() + tail.size() - capacity_;
    if (overflow > 0)
        buffer_.remove(0, overflow);
    buffer_.append(tail);
}

} // namespace tx
