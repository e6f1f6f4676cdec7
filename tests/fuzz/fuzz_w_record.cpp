// Weighing lines of plac.txt and the month files.
// Invariant: a line the program reads, once written from its record, reads
// back to the same record: parse -> format -> parse -> format gives the line
// written the first time, and that line survives code page 1250 on disk.

#include "core/data_file.h"
#include "core/text_lines.h"
#include "fuzz_support.h"
#include "weighing/w_record.h"

using namespace tx;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString text = decode_1250(fuzz::bytes(data, size));
    for (const QStringView line : QStringView(text).split(u'\n')) {
        const auto read = parse_w_record(line.endsWith(u'\r') ? line.chopped(1) : line);
        if (!read)
            continue;
        for (int decimals = 0; decimals <= 3; ++decimals) {
            const QString written = format_w_record(*read, decimals);
            FUZZ_CHECK(!written.contains(u'\n') && !written.contains(u'\r'));
            FUZZ_CHECK(decode_1250(encode_1250(written)) == written);
            const auto again = parse_w_record(written);
            FUZZ_CHECK(again.has_value());
            FUZZ_CHECK(format_w_record(*again, decimals) == written);
        }
    }
    return 0;
}
