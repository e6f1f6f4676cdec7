// A queue file of the remote log as a power cut, a disk fault or a hand edit
// may leave it.
// Invariant: opening and sending it never fails nor loops; every event read
// is whole (its line, written again, reads back to the same line); the saved
// position only moves on; and an event queued afterwards comes out intact as
// the last one.

#include "fuzz_support.h"
#include "servicelog/event_queue.h"

using namespace tx;
using namespace tx::servicelog;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString dir = fuzz::folder() + QStringLiteral("/dziennik");
    QDir(dir).removeRecursively();
    QDir().mkpath(dir);
    fuzz::put_file(QStringLiteral("dziennik/") + EventQueue::file_name(1), fuzz::bytes(data, size));

    EventQueue queue(dir, QStringLiteral("W1"));
    FUZZ_CHECK(queue.open());
    StationEvent last;
    last.kind = StationEvent::Kind::logout;
    last.at = QDateTime(QDate(2024, 3, 5), QTime(7, 4, 9), Qt::UTC);
    last.document = QStringLiteral("ostatnie");
    FUZZ_CHECK(queue.append(last));

    QueuedEvent newest;
    // Each batch moves the position on, so the reading ends; the bound only
    // turns a loop into a finding.
    for (int turn = 0;; ++turn) {
        FUZZ_CHECK(turn < 100000);
        const QueuePosition before = queue.position();
        const QueueBatch batch = queue.read_batch(7);
        FUZZ_CHECK(batch.end.file > before.file ||
                   (batch.end.file == before.file && batch.end.offset >= before.offset));
        if (batch.empty() && batch.end.file == before.file && batch.end.offset == before.offset)
            break;
        FUZZ_CHECK(batch.end.file != before.file || batch.end.offset > before.offset);
        for (const QueuedEvent& e : batch.events) {
            const QString line = format_queue_line(e);
            const auto again = parse_queue_line(line);
            FUZZ_CHECK(again.has_value());
            FUZZ_CHECK(format_queue_line(*again) == line);
            newest = e;
        }
        FUZZ_CHECK(queue.commit(batch));
    }
    FUZZ_CHECK(newest.document == QStringLiteral("ostatnie"));
    FUZZ_CHECK(newest.kind == StationEvent::Kind::logout);
    FUZZ_CHECK(queue.waiting() == 0);
    return 0;
}
