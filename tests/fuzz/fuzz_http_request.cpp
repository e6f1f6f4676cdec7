// What a client of the weight service sends, and what a follower receives.
// Invariant: whatever bytes arrive, in whatever chunks, the request reader
// never holds more than its bound, ends complete (GET, a path starting "/"
// that is valid text) or failed with a 4xx/5xx status and a reason, and a
// message that is not signed under the key is never taken.

#include "fuzz_support.h"
#include "network/http_request.h"
#include "network/weight_message.h"

using namespace tx;
using namespace tx::network;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    const size_t chunk = 1 + data[0] % 128;
    const QByteArray input = fuzz::bytes(data + 1, size - 1);
    HttpRequestReader reader;
    for (qsizetype at = 0; at < input.size(); at += qsizetype(chunk)) {
        const auto state =
            reader.feed(QByteArrayView(input).sliced(at, std::min<qsizetype>(chunk, input.size() - at)));
        if (state != HttpRequestReader::State::incomplete)
            break;
    }
    if (reader.state() == HttpRequestReader::State::complete) {
        FUZZ_CHECK(reader.request().method == "GET");
        FUZZ_CHECK(reader.request().path.startsWith(u'/'));
        FUZZ_CHECK(!reader.request().path.contains(QChar(0)));
    } else if (reader.state() == HttpRequestReader::State::failed) {
        FUZZ_CHECK(reader.error_status() >= 400 && reader.error_status() < 600);
        FUZZ_CHECK(!reader.error_text().isEmpty());
    } else {
        FUZZ_CHECK(input.size() <= HttpRequestReader::max_head_bytes + 3);
    }
    // The same bytes as a stream message: never taken without the key's signature.
    FUZZ_CHECK(!verified_message(input, "fuzz-key-0123456789"));
    return 0;
}
