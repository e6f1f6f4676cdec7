// Two stations on one data folder, each a process of its own making initial
// and final weighings and catalogue edits as fast as it can.

#include "archive/zip_archive.h"
#include "core/data_file.h"
#include "core/data_lock.h"
#include "core/text_util.h"
#include "support/workspace.h"
#include "weighing/w_record.h"
#include "weighing/weighing_math.h"
#include "weighing/weighing_store.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QMap>
#include <QProcess>
#include <QRandomGenerator>
#include <QSet>
#include <QTemporaryDir>
#include <QThread>
#include <csignal>
#include <gtest/gtest.h>
#include <zip.h>

using namespace tx;

namespace {

struct Report {
    QStringList initial, final; // "document\tregistry"
    std::string errors;         // the messages, one a line
};

// The messages a station shows, but for the one of a vehicle that the other
// station finished first (the lists are then refreshed).
Report report_of(QProcess& p) {
    const QString gone = document_gone_text().replace(u'\r', u' ');
    Report r;
    for (const QByteArray& line : p.readAllStandardOutput().split('\n')) {
        const QString l = QString::fromUtf8(line);
        const QString rest = l.mid(2);
        if (l.startsWith(u"I\t"))
            r.initial << rest;
        else if (l.startsWith(u"F\t"))
            r.final << rest;
        else if (l.startsWith(u"E\t") && !rest.startsWith(gone))
            r.errors += rest.toStdString() + "\n";
    }
    return r;
}

void start(QProcess& p, const test::Workspace& w, const QString& name, int operations, int stale_ms,
           const QString& mode = {}) {
    QStringList args{w.ctx.data.folder, name, QString::number(operations),
                     QString::number(QRandomGenerator::global()->generate()), QString::number(stale_ms)};
    if (!mode.isEmpty())
        args << mode;
    p.start(QStringLiteral(TARVOMEX_STATION_DRIVER), args);
    ASSERT_TRUE(p.waitForStarted());
}

// Every weighing of the folder: "document\tregistry" -> the files holding it.
QMap<QString, QStringList> weighings_by_place(const test::Workspace& w, QStringList* unreadable) {
    QMap<QString, QStringList> places;
    const QStringList files = QDir(w.ctx.data.folder).entryList({"plac.txt", "20*.txt"}, QDir::Files);
    for (const QString& name : files)
        for (const QString& line : read_lines_or_empty(w.ctx.data.file(name))) {
            if (line.isEmpty())
                continue;
            if (const auto r = parse_w_record(line))
                places[r->weight_doc + u'\t' + r->registry] << name;
            else
                *unreadable << name + QStringLiteral(": ") + line;
        }
    return places;
}

double stock_of(const test::Workspace& w, const QString& material) {
    for (const QString& l : read_lines_or_empty(w.ctx.data.material))
        if (get_field(l, 0) == material)
            return to_number(get_field(l, 2)).value_or(-1e9);
    return -1e9;
}

double booked_in_months(const test::Workspace& w, const QString& material) {
    double sum = 0;
    for (const QString& name : QDir(w.ctx.data.folder).entryList({"20*.txt"}, QDir::Files))
        for (const QString& line : read_lines_or_empty(w.ctx.data.file(name)))
            if (const auto r = parse_w_record(line); r && r->material_name == material)
                sum += booked_stock_delta(*r);
    return sum;
}

// No number belongs to two weighings (a weighing is its number and vehicle).
void expect_unique_numbers(const QMap<QString, QStringList>& places) {
    QMap<QString, QString> owner;
    for (auto it = places.begin(); it != places.end(); ++it) {
        const QString doc = it.key().section(u'\t', 0, 0);
        const QString registry = it.key().section(u'\t', 1, 1);
        EXPECT_TRUE(!owner.contains(doc) || owner[doc] == registry)
            << doc.toStdString() << " belongs to " << owner[doc].toStdString() << " and "
            << registry.toStdString();
        owner[doc] = registry;
    }
}

// The weighings ("document\tregistry") in plac.txt and 202403.txt of an archive.
QSet<QString> weighings_in_archive(const QString& zip_path) {
    QSet<QString> out;
    zip_t* za = zip_open(QFile::encodeName(zip_path).constData(), ZIP_RDONLY, nullptr);
    if (!za)
        return out;
    for (const char* name : {"plac.txt", "202403.txt"}) {
        zip_stat_t st;
        zip_file_t* zf = zip_stat(za, name, 0, &st) == 0 ? zip_fopen(za, name, 0) : nullptr;
        if (!zf)
            continue;
        QByteArray bytes(qsizetype(st.size), Qt::Uninitialized);
        const bool read = zip_fread(zf, bytes.data(), st.size) == zip_int64_t(st.size);
        zip_fclose(zf);
        if (!read)
            continue;
        for (const QString& line : decode_1250(bytes).split(QStringLiteral("\r\n")))
            if (const auto r = parse_w_record(line))
                out.insert(r->weight_doc + u'\t' + r->registry);
    }
    zip_discard(za);
    return out;
}

// Waits while the stations' output keeps being read, so that none of them
// stalls on a full pipe.
void pause_reading_output(int ms) {
    QDeadlineTimer until(ms);
    while (!until.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(5);
    }
}

struct SharedFolder : ::testing::Test {
    test::Workspace w;
    SharedFolder() {
        w.write_data("material.txt", "Piasek\t1\t0\t0\t10.00\t23\t12.30\t1\t0\n"
                                     "Żwir\t2\t0\t0\t2.00\tzw.\t2.00\t2\t0\n");
        w.write_data("nast_dok.txt", "1\n2024-03-05\n");
    }
};

} // namespace

TEST_F(SharedFolder, TwoStationsAtOnceLoseNothingAndNeverShareANumber) {
    const int operations = 300;
    QProcess a, b;
    start(a, w, "A", operations, 6000);
    start(b, w, "B", operations, 6000);
    ASSERT_TRUE(a.waitForFinished(120000));
    ASSERT_TRUE(b.waitForFinished(120000));
    ASSERT_EQ(a.exitCode(), 0) << a.readAllStandardError().constData();
    ASSERT_EQ(b.exitCode(), 0) << b.readAllStandardError().constData();
    const Report ra = report_of(a), rb = report_of(b);
    EXPECT_EQ(ra.errors, "");
    EXPECT_EQ(rb.errors, "");

    QStringList unreadable;
    const auto places = weighings_by_place(w, &unreadable);
    EXPECT_EQ(unreadable, QStringList{});
    const QStringList initial = ra.initial + rb.initial;
    const QStringList finished = ra.final + rb.final;
    EXPECT_GT(initial.size(), operations / 2);
    EXPECT_GT(finished.size(), operations / 3);
    EXPECT_EQ(QSet<QString>(initial.begin(), initial.end()).size(), initial.size())
        << "a number issued twice";
    EXPECT_EQ(QSet<QString>(finished.begin(), finished.end()).size(), finished.size()) << "finished twice";
    // Each weighing is in exactly one place: finished ones in their month, the others on site.
    for (const QString& weighing : initial) {
        const QString expected = finished.contains(weighing) ? "202403.txt" : "plac.txt";
        EXPECT_EQ(places.value(weighing), QStringList{expected}) << weighing.toStdString();
    }
    EXPECT_EQ(places.size(), initial.size());
    expect_unique_numbers(places);
    EXPECT_DOUBLE_EQ(stock_of(w, "Piasek"), booked_in_months(w, "Piasek"));
    EXPECT_FALSE(QFile::exists(w.ctx.data.file(data_lock_file_name())));
}

// One station is killed at random moments, in the middle of its writes and
// while it holds the lock; the other goes on once the stale age has passed,
// and nothing it stored is lost or numbered twice.
TEST_F(SharedFolder, StationKilledAtRandomMomentsDoesNotStopTheOther) {
    const int stale_ms = 300;
    QProcess survivor;
    start(survivor, w, "A", 400, stale_ms);
    int killed_holding = 0; // kills that left the victim's lock behind
    for (int round = 0; round < 40 && survivor.state() == QProcess::Running; ++round) {
        QProcess victim;
        start(victim, w, QStringLiteral("B%1").arg(round), 0, stale_ms);
        QThread::msleep(50 + QRandomGenerator::global()->bounded(200));
        const qint64 pid = victim.processId();
        victim.kill();
        victim.waitForFinished();
        const QByteArray lock = w.read_bytes(w.ctx.data.file(data_lock_file_name()));
        if (lock.split(' ').value(1) == QByteArray::number(pid))
            ++killed_holding;
    }
    ASSERT_TRUE(survivor.waitForFinished(120000));
    ASSERT_EQ(survivor.exitCode(), 0);
    const Report r = report_of(survivor);
    EXPECT_EQ(r.errors, "");
    EXPECT_GE(killed_holding, 1);

    QStringList unreadable;
    const auto places = weighings_by_place(w, &unreadable);
    EXPECT_EQ(unreadable, QStringList{}) << "a torn line glued to the next one";
    for (const QString& weighing : r.initial)
        EXPECT_FALSE(places.value(weighing).isEmpty()) << weighing.toStdString();
    for (const QString& weighing : r.final)
        EXPECT_TRUE(places.value(weighing).contains("202403.txt")) << weighing.toStdString();
    expect_unique_numbers(places);
}

// A station stands still longer than the stale age (a paused machine, a
// stalled share) again and again, in the middle of its writes; the others take
// its lock over meanwhile. When it resumes it writes nothing under the lock it
// lost: no weighing of the others is dropped, no number is issued twice, and
// once the vehicles left on site are finished every stock booking is there
// exactly once.
TEST_F(SharedFolder, StationFrozenPastTheStaleAgeWritesNothingOnResume) {
    const int stale_ms = 1000;
    QProcess a, b, frozen;
    // All three run until told to end after their step in progress.
    start(a, w, "A", 0, stale_ms);
    start(b, w, "B", 0, stale_ms);
    start(frozen, w, "C", 0, stale_ms);
    for (int freeze = 0; freeze < 6; ++freeze) {
        pause_reading_output(50 + int(QRandomGenerator::global()->bounded(300)));
        ::kill(pid_t(frozen.processId()), SIGSTOP);
        pause_reading_output(2 * stale_ms + 200);
        ::kill(pid_t(frozen.processId()), SIGCONT);
    }
    for (QProcess* p : {&frozen, &a, &b}) {
        p->terminate();
        ASSERT_TRUE(p->waitForFinished(120000));
        EXPECT_EQ(p->exitStatus(), QProcess::NormalExit);
    }
    const Report ra = report_of(a), rb = report_of(b), rc = report_of(frozen);
    EXPECT_EQ(ra.errors, "");
    EXPECT_EQ(rb.errors, "");
    // Each visit is finished once: what a frozen station left half done is completed.
    QProcess sweeper;
    start(sweeper, w, "S", 0, stale_ms, "sweep");
    ASSERT_TRUE(sweeper.waitForFinished(120000));
    EXPECT_EQ(report_of(sweeper).errors, "");

    QStringList unreadable;
    const auto places = weighings_by_place(w, &unreadable);
    EXPECT_EQ(unreadable, QStringList{});
    for (const QString& weighing : ra.initial + rb.initial + rc.initial)
        EXPECT_EQ(places.value(weighing), QStringList{"202403.txt"}) << weighing.toStdString();
    expect_unique_numbers(places);
    EXPECT_DOUBLE_EQ(stock_of(w, "Piasek"), booked_in_months(w, "Piasek"));
    EXPECT_FALSE(QFile::exists(w.ctx.data.file(data_lock_file_name())));
}

// Archives taken while two stations weigh: each holds one state of the folder,
// so a weighing in one archive is in every later one, on site or finished,
// never missing from both files because it was finished between their reads.
TEST_F(SharedFolder, ArchivesTakenWhileStationsWeighEachHoldOneStateOfTheFolder) {
    QProcess a, b;
    start(a, w, "A", 300, 6000);
    start(b, w, "B", 300, 6000);
    const auto running = [&] {
        a.waitForFinished(0);
        b.waitForFinished(0);
        return a.state() != QProcess::NotRunning || b.state() != QProcess::NotRunning;
    };
    QTemporaryDir target;
    QSet<QString> seen;
    int archives = 0;
    while (running()) {
        const QString zip = target.filePath(QStringLiteral("arch%1.zip").arg(archives));
        const ArchiveResult r = write_archive(w.ctx.data.folder, zip);
        ASSERT_TRUE(r.ok()) << r.cause.toStdString();
        const QSet<QString> now = weighings_in_archive(zip);
        for (const QString& weighing : std::as_const(seen))
            EXPECT_TRUE(now.contains(weighing)) << weighing.toStdString() << " missing from archive " << archives;
        seen = now;
        ++archives;
        QFile::remove(zip);
    }
    EXPECT_GE(archives, 3);
    EXPECT_EQ(a.exitCode(), 0);
    EXPECT_EQ(b.exitCode(), 0);
    QStringList unreadable;
    const auto places = weighings_by_place(w, &unreadable);
    for (const QString& weighing : std::as_const(seen))
        EXPECT_TRUE(places.contains(weighing)) << weighing.toStdString();
}
