// Indicator and card-reader bytes as a serial line delivers them.
// Invariant: whatever arrives, in whatever chunks, the frame assembler and the
// card frame cutter never hold more than their capacity, every frame handed on
// is within it, the display shows an empty text, "err" or a number that reads
// back, and the traffic log line of a frame stays one bounded line.

#include "core/text_util.h"
#include "fuzz_support.h"
#include "scale/card_reader.h"
#include "scale/frame.h"

using namespace tx;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    // The first byte chooses the chunk size, as a port hands over what came.
    const size_t chunk = 1 + data[0] % 64;
    const QByteArray input = fuzz::bytes(data + 1, size - 1);
    const bool in_mg = data[0] & 0x80;
    const int decimals = (data[0] >> 4) & 3;

    FrameAssembler frames(64);
    CardFrameCutter cards;
    const QDateTime now(QDate(2024, 3, 5), QTime(7, 4, 9), Qt::UTC);
    for (qsizetype at = 0; at < input.size(); at += qsizetype(chunk)) {
        const QByteArrayView piece = QByteArrayView(input).sliced(at, std::min<qsizetype>(chunk, input.size() - at));
        frames.feed(piece, [&](QByteArrayView frame) {
            FUZZ_CHECK(frame.size() <= frames.capacity());
            const QString text = frame_text(frame);
            const QString shown = frame_display_text(text, decimals, in_mg);
            FUZZ_CHECK(shown.isEmpty() || shown == u"err" || to_number(shown).has_value());
            const QString logged = printable_frame(text);
            FUZZ_CHECK(logged.size() <= max_logged_chars + 1);
            FUZZ_CHECK(!logged.contains(u'\n') && !logged.contains(u'\r'));
        });
        FUZZ_CHECK(frames.buffer().size() <= frames.capacity());
        if (const auto event = cards.feed(piece, now)) {
            FUZZ_CHECK(event->source >= CardEvent::None && event->source <= CardEvent::Material);
        }
        FUZZ_CHECK(cards.buffer().size() <= CardFrameCutter::capacity);
    }
    return 0;
}
