/*
 * Checks EventQueue, the on-disk queue of station events, for order, resuming, file rollover,
 * damaged lines and a full disk. Events are appended and then read in batches from the committed
 * position. Only commit moves that position, so a batch read twice before a commit comes back
 * unchanged. Lines that fail their check are counted and set aside rather than sent. The fixture
 * gives each test an empty temporary folder and lists the queue files in name order.
 */
#include "servicelog/event_queue.h"

#include "core/data_file.h"
#include "support/disk_full.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace tx;
using namespace tx::servicelog;

namespace {

// Fixes time, operator, vehicle and mass, so only kind, document and details vary between calls.
StationEvent event(StationEvent::Kind kind, const QString& document, const QString& details = {}) {
    StationEvent e;
    e.kind = kind;
    e.at = QDateTime(QDate(2024, 3, 5), QTime(7, 4, 9), Qt::UTC);
    e.operator_name = QString::fromUtf8("Łukasz Żółć");
    e.document = document;
    e.vehicle = "KR12345";
    e.mass = 17000;
    e.details = details;
    return e;
}

QStringList documents(const QueueBatch& b) {
    QStringList out;
    for (const QueuedEvent& e : b.events)
        out << e.document;
    return out;
}

// Everything the queue holds, sent in batches of `size` as the sender does.
QStringList drain(EventQueue& q, int size) {
    QStringList out;
    for (;;) {
        const QueuePosition before = q.position();
        const QueueBatch b = q.read_batch(size);
        if (b.empty() && b.end.file == before.file && b.end.offset == before.offset)
            return out;
        out << documents(b);
        EXPECT_TRUE(q.commit(b));
    }
}

class QueueFixture : public ::testing::Test {
protected:
    QTemporaryDir tmp;
    QString folder() const { return tmp.filePath("dziennik"); }
    QStringList queue_files() const {
        // Only names matching kolejka_*.txt count, sorted by name, so a file ending in .torn or
        // odrzucone.txt is left out.
        return QDir(folder()).entryList({"kolejka_*.txt"}, QDir::Files, QDir::Name);
    }
};

} // namespace

TEST(QueueLine, KeepsEveryFieldAndRefusesADamagedLine) {
    StationEvent e = event(StationEvent::Kind::error, "", QString::fromUtf8("Błąd!\tDrugi wiersz\r\nc:\\dane"));
    e.key = "M_FMAIN_X";
    e.mass.reset();
    // The details hold a tab, CR LF and a backslash, and the mass is empty, to show that the line
    // keeps separators inside a field and keeps an absent mass absent.
    const QueuedEvent q = queued_event(e, QString::fromUtf8("Waga Północ"), 42, "id-1");
    const QString line = format_queue_line(q);
    EXPECT_FALSE(line.contains('\n'));
    // Twelve tabs mean exactly thirteen fields, none split by the tab inside the details.
    EXPECT_EQ(line.count('\t'), 12);
    // The round trip through encode_1250 and decode_1250 shows that the Polish text survives the
    // file's encoding.
    const auto back = parse_queue_line(decode_1250(encode_1250(line)));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->event_id, "id-1");
    EXPECT_EQ(back->seq, 42);
    EXPECT_EQ(back->kind, StationEvent::Kind::error);
    EXPECT_EQ(back->station, QString::fromUtf8("Waga Północ"));
    EXPECT_EQ(back->operator_name, QString::fromUtf8("Łukasz Żółć"));
    EXPECT_EQ(back->occurred_utc, e.at);
    EXPECT_EQ(back->local_time, e.at.toLocalTime());
    EXPECT_FALSE(back->mass);
    EXPECT_EQ(back->details, q.details);
    // The key has no field of its own: it travels inside details.
    EXPECT_TRUE(back->details.contains("M_FMAIN_X"));

    // A torn line, a changed character, a line without its check sum.
    EXPECT_FALSE(parse_queue_line(line.left(line.size() - 3)));
    QString changed = line;
    // Index 20 falls inside the line's fields, so the changed text no longer matches its check
    // sum.
    changed[20] = changed[20] == 'x' ? 'y' : 'x';
    EXPECT_FALSE(parse_queue_line(changed));
    EXPECT_FALSE(parse_queue_line(line.left(line.lastIndexOf('\t'))));
    EXPECT_FALSE(parse_queue_line(""));
}

TEST_F(QueueFixture, SendsInOrderAndResumesWhereItStopped) {
    {
        EventQueue q(folder(), "W1");
        ASSERT_TRUE(q.open());
        for (int i = 1; i <= 5; ++i)
            ASSERT_TRUE(q.append(event(StationEvent::Kind::weighing_stored, QString::number(i))));
        EXPECT_EQ(q.waiting(), 5);
        const QueueBatch first = q.read_batch(2);
        EXPECT_EQ(documents(first), (QStringList{"1", "2"}));
        // end.seq is the number of the last event in the batch, here the second.
        EXPECT_EQ(first.end.seq, 2);
        // Read again before the commit: the same batch (sent again after a lost answer).
        EXPECT_EQ(documents(q.read_batch(2)), (QStringList{"1", "2"}));
        ASSERT_TRUE(q.commit(first));
        EXPECT_EQ(q.waiting(), 3);
        EXPECT_EQ(documents(q.read_batch(2)), (QStringList{"3", "4"})); // not committed: a crash now
    }
    // A new queue on the same folder resumes from the last commit: events 3 and 4 were read but
    // never committed, so they are waiting again.
    EventQueue again(folder(), "W1");
    ASSERT_TRUE(again.open());
    EXPECT_EQ(again.waiting(), 3);
    ASSERT_TRUE(again.append(event(StationEvent::Kind::logout, "6")));
    const QueueBatch rest = again.read_batch(10);
    EXPECT_EQ(documents(rest), (QStringList{"3", "4", "5", "6"}));
    EXPECT_EQ(rest.events.back().seq, 6); // numbering goes on after a restart
    QStringList ids;
    for (const QueuedEvent& e : rest.events)
        ids << e.event_id;
    // Four distinct ids for four events: each appended event got its own id, including those read
    // before the restart.
    ids.removeDuplicates();
    EXPECT_EQ(ids.size(), 4);
}

TEST_F(QueueFixture, FullySentFilesAreRemovedAndTheNewestKept) {
    // The extra argument caps the file size; at 600 about two lines fit, so nine events spread
    // over at least three files.
    EventQueue q(folder(), "W1", {600}); // about two lines a file
    ASSERT_TRUE(q.open());
    QStringList expected;
    for (int i = 1; i <= 9; ++i) {
        ASSERT_TRUE(q.append(event(StationEvent::Kind::auto_capture, QString::number(i))));
        expected << QString::number(i);
    }
    EXPECT_GE(queue_files().size(), 3);
    // Batches of four cross file boundaries, and the order must still run from 1 to 9.
    EXPECT_EQ(drain(q, 4), expected);
    EXPECT_EQ(queue_files().size(), 1); // the one being written
    EXPECT_EQ(q.waiting(), 0);
    ASSERT_TRUE(q.append(event(StationEvent::Kind::auto_capture, "10")));
    EXPECT_EQ(drain(q, 4), QStringList{"10"});
}

TEST_F(QueueFixture, ATornLineAfterAPowerCutIsNeverSent) {
    {
        EventQueue q(folder(), "W1");
        ASSERT_TRUE(q.open());
        ASSERT_TRUE(q.append(event(StationEvent::Kind::login, "1")));
        ASSERT_TRUE(q.append(event(StationEvent::Kind::login, "2")));
    }
    // file_name(1) is the first queue file, the one that both lines went into.
    const QString file = folder() + "/" + EventQueue::file_name(1);
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    const QByteArray whole = f.readAll();
    // The power went while the third line was written: half of a copy of line 2.
    const QByteArray second = whole.mid(whole.indexOf('\n') + 1);
    f.write(second.left(second.size() / 2));
    f.close();

    EventQueue q(folder(), "W1");
    ASSERT_TRUE(q.open());
    // Opening leaves a .torn file for the damaged tail; the torn bytes are never sent, and event 3
    // follows event 2.
    EXPECT_TRUE(QFile::exists(file + ".torn"));
    ASSERT_TRUE(q.append(event(StationEvent::Kind::login, "3")));
    EXPECT_EQ(drain(q, 10), (QStringList{"1", "2", "3"}));
}

TEST_F(QueueFixture, ADamagedLineIsSetAsideAndTheRestSent) {
    {
        EventQueue q(folder(), "W1");
        ASSERT_TRUE(q.open());
        for (const char* d : {"1", "2", "3"})
            ASSERT_TRUE(q.append(event(StationEvent::Kind::login, d)));
    }
    const QString file = folder() + "/" + EventQueue::file_name(1);
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    QByteArray bytes = f.readAll();
    const qsizetype second = bytes.indexOf('\n') + 1;
    bytes[second + 10] = bytes[second + 10] == 'x' ? 'y' : 'x'; // a bit flipped on the disk
    f.seek(0);
    f.write(bytes);
    f.close();

    EventQueue q(folder(), "W1");
    ASSERT_TRUE(q.open());
    const QueueBatch b = q.read_batch(10);
    EXPECT_EQ(documents(b), (QStringList{"1", "3"}));
    // damaged counts the lines dropped from the batch; committing past them still empties the
    // queue, and the one bad line ends up in odrzucone.txt.
    EXPECT_EQ(b.damaged, 1);
    ASSERT_TRUE(q.commit(b));
    EXPECT_EQ(q.waiting(), 0);
    EXPECT_EQ(read_lines_or_empty(folder() + "/odrzucone.txt").size(), 1);
}

TEST_F(QueueFixture, AFullDiskKeepsEventsInMemoryInTheirOrder) {
    EventQueue q(folder(), "W1");
    ASSERT_TRUE(q.open());
    ASSERT_TRUE(q.append(event(StationEvent::Kind::login, "1")));
    {
        // The limit is the current file size plus 10 bytes, too little for another full line, so
        // the next writes fail.
        test::DiskFull full(QFileInfo(folder() + "/" + EventQueue::file_name(1)).size() + 10);
        EXPECT_FALSE(q.append(event(StationEvent::Kind::weighing_stored, "2")));
        EXPECT_FALSE(q.append(event(StationEvent::Kind::weighing_stored, "3")));
        EXPECT_EQ(q.pending_in_memory(), 2);
        // retry_pending fails too while the disk is still full, and both events stay in memory.
        EXPECT_FALSE(q.retry_pending());
    }
    // waiting counts events held in memory as well as those on disk: one line plus two pending.
    EXPECT_EQ(q.waiting(), 3);
    // The file holds no half line: what it has is sent.
    EXPECT_EQ(documents(q.read_batch(10)), QStringList{"1"});
    // With the disk free again the append succeeds and the memory is emptied, and the pending
    // events keep their place ahead of event 4.
    EXPECT_TRUE(q.append(event(StationEvent::Kind::logout, "4")));
    EXPECT_EQ(q.pending_in_memory(), 0);
    EXPECT_EQ(drain(q, 10), (QStringList{"1", "2", "3", "4"}));
}
