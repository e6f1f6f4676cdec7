/*
 * Tests how the weighing lists are filled and refreshed. The site list is a QTreeWidget loaded
 * from plac.txt. The finished list is a QTreeView over a model, filled from month files named like
 * 202403.txt, newest month first. Each test builds its data files, sets the workspace settings
 * (row limit, sort order, only today's, decimal places) and loads a list. It then reads the result
 * back through helpers that turn rows, columns, icons and the current row into plain values. The
 * refresh tests also load a second list from scratch after every file change and require the
 * refreshed rows to match it.
 */
#include "core/data_file.h"
#include "support/workspace.h"
#include "weighing/weighing_lists.h"

#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QTreeView>
#include <QTreeWidget>
#include <gtest/gtest.h>

using namespace tx;

namespace {

// Copies the hand-made data folder `name` of the fixtures into the workspace.
void copy_fixture(const test::Workspace& w, const QString& name) {
    // Every plain file of the named folder is copied under its own name into the workspace data
    // folder. An ASSERT inside a void helper only returns from the helper, so a failed copy is
    // reported but the calling test goes on.
    QDir src(QStringLiteral(TARVOMEX_FIXTURES_DIR "/weighing/") + name);
    for (const QString& f : src.entryList(QDir::Files))
        ASSERT_TRUE(QFile::copy(src.filePath(f), w.ctx.data.file(f))) << f.toStdString();
}

// One entry per column, including empty cells, so a row compares equal only when every column
// matches in position.
QStringList row_texts(const QTreeWidgetItem* item) {
    QStringList t;
    for (int c = 0; c < item->columnCount(); ++c)
        t << item->text(c);
    return t;
}

// Only top-level items are read, one text per row in display order.
QStringList column(const QTreeWidget& list, int col) {
    QStringList t;
    for (int i = 0; i < list.topLevelItemCount(); ++i)
        t << list.topLevelItem(i)->text(col);
    return t;
}

// What the finished list's view shows: a cell, a row, a column.
QString cell(const QTreeView& list, int row, int col, int role = Qt::DisplayRole) {
    // Reads through the model rather than the view, so any role can be asked. A numeric role such
    // as alignment comes back as its decimal text, and the alignment check turns that back into an
    // int.
    return list.model()->index(row, col).data(role).toString();
}
QStringList row_texts(const QTreeView& list, int row) {
    QStringList t;
    for (int c = 0; c < list.model()->columnCount(); ++c)
        t << cell(list, row, c);
    return t;
}
QStringList column(const QTreeView& list, int col) {
    QStringList t;
    for (int i = 0; i < list.model()->rowCount(); ++i)
        t << cell(list, i, col);
    return t;
}
// The picture sits in column 0 under the decoration role. A row without one gives a null QIcon,
// which the kind-0 check relies on.
QIcon icon(const QTreeView& list, int row) {
    return list.model()->index(row, 0).data(Qt::DecorationRole).value<QIcon>();
}
// -1 means the view has no current index, so comparing it with selected_last_row also checks that
// both agree when nothing is selected.
int current_row(const QTreeView& list) {
    return list.currentIndex().isValid() ? list.currentIndex().row() : -1;
}

// Builds one finished-weighing line. Only the document number and the two times vary between
// calls, so ordering and date filtering are the only things that differ between rows. The times
// are dereferenced without a check, so callers must pass text that parse_record_time accepts.
// Masses 12000 in, 4000 out, 8000 net and kind 2 are the same for every line.
QString finished_line(const QString& doc, const QString& time_in, const QString& time_out) {
    w_record r;
    r.registry = "WA1";
    r.weight_doc = doc;
    r.time_in = *parse_record_time(time_in);
    r.time_out = *parse_record_time(time_out);
    r.weight_in = 12000;
    r.weight_out = 4000;
    r.weight_net = 8000;
    r.kind = 2;
    return format_w_record(r, 0);
}

// Both count labels start at "(7)", a number no test loads, so a test can tell whether a load
// wrote the count at all.
struct Lists {
    QTreeWidget site;
    QTreeView last;
    QLabel site_count{"(7)"}, last_count{"(7)"};
    Lists() {
        setup_site_list_columns(&site);
        setup_last_list_columns(&last);
    }
};

} // namespace

TEST(WeighingLists, HandMadeJanuaryContinuesIntoDecemberAndStopsAtTheMalformedLine) {
    test::Workspace w;
    copy_fixture(w, "january");
    // The clock decides which month file is read first and which day counts as today.
    w.clock.set(QDateTime(QDate(2024, 1, 10), QTime(10, 0)));
    // A limit of 5 rows, so December only has to supply the two rows January does not.
    w.ctx.settings.Ilosc_wazen_zakonczonych = 5;
    Lists l;
    load_last_list(w.ctx, &l.last, &l.last_count);

    // January gives its three lines before the malformed one; December fills
    // the list with its last two records; November is not needed.
    EXPECT_EQ(column(l.last, last_col_doc),
              (QStringList{"dw-92/2023", "dw-93/2023", "dw-1/2024", "dw-2/2024", "dw-3/2024"}));
    // The label shows how many rows were shown, in brackets.
    EXPECT_EQ(l.last_count.text(), "(5)");
    EXPECT_EQ(
        row_texts(l.last, 2),
        (QStringList{"dw-1/2024", "WA12345", "2024-01-02, 08:00:00", "2024-01-02, 09:15:30", "12000", "4000",
                     "8000", QString::fromUtf8("Przedsiębiorstwo Łąka"), QString::fromUtf8("Żwir płukany"),
                     "61.50", "492.00", "Jan Kowalski", "pilne", "2024-01-02 09:20 ADMINISTRATOR"}));
    // The line of 33 fields: no prices, kind from its masses (issue).
    EXPECT_EQ(row_texts(l.last, 3),
              (QStringList{"dw-2/2024", "KR777", "2024-01-03, 10:00:00", "2024-01-03, 11:00:00", "5000",
                           "15000", "10000", "Budmar", "Piasek", "", "", "", "", ""}));
    EXPECT_EQ(last_list_model(&l.last)->row(3).rec.kind, kind_issue);
    // The model keeps each raw line next to its parsed record; tab field 1 of that line is the
    // document number.
    EXPECT_EQ(last_list_model(&l.last)->row(0).line.section('\t', 1, 1), "dw-92/2023");
    // Mass columns are right-aligned.
    EXPECT_EQ(cell(l.last, 3, last_col_weight_net, Qt::TextAlignmentRole).toInt(),
              int(Qt::AlignRight | Qt::AlignVCenter));

    // Icons by kind: 4, 2, 2, 1, 5.
    const int kinds[] = {4, 2, 2, 1, 5};
    // QIcon has no equality operator, so the icons are compared as 16-pixel images.
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(icon(l.last, i).pixmap(16).toImage(), weighing_kind_icon(kinds[i]).pixmap(16).toImage())
            << i;

    // With the default limit every month back to the 25th is read.
    w.ctx.settings.Ilosc_wazen_zakonczonych = 100;
    // With setting 3 the newest final weighing comes first, so the order reverses to dw-3/2024
    // down to dw-80/2023.
    w.ctx.settings.Sortowanie_tabeli_wazen_zakonczonych = 3;
    load_last_list(w.ctx, &l.last, &l.last_count);
    EXPECT_EQ(column(l.last, last_col_doc),
              (QStringList{"dw-3/2024", "dw-2/2024", "dw-1/2024", "dw-93/2023", "dw-92/2023", "dw-91/2023",
                           "dw-90/2023", "dw-80/2023"}));
    EXPECT_EQ(l.last_count.text(), "(8)");
    // Row 7 is the last of the eight rows.
    EXPECT_TRUE(icon(l.last, 7).isNull()); // kind 0 has no picture

    // Only today's: the single weighing of 2024-01-10.
    w.ctx.settings.Wazenia_zakonczone_tylko_dzisiejsze = true;
    load_last_list(w.ctx, &l.last, &l.last_count);
    EXPECT_EQ(column(l.last, last_col_doc), QStringList{"dw-3/2024"});
}

TEST(WeighingLists, SiteListShowsEveryColumnUntilTheMalformedLine) {
    test::Workspace w;
    copy_fixture(w, "january");
    Lists l;
    load_site_list(w.ctx, &l.site, &l.site_count);
    // Reading stops at the malformed line, so only the two lines before it become rows.
    ASSERT_EQ(l.site.topLevelItemCount(), 2);
    EXPECT_EQ(l.site_count.text(), "(2)");
    EXPECT_EQ(row_texts(l.site.topLevelItem(0)), (QStringList{"dw-7/2024", "KR1", "2024-01-09, 15:00:00",
                                                              "8000", "", "Piasek", "", "zw.", "", "", ""}));
    EXPECT_EQ(row_texts(l.site.topLevelItem(1)),
              (QStringList{"dw-6/2024", "WA12345", "2024-01-10, 06:40:00", "14500",
                           QString::fromUtf8("Przedsiębiorstwo Łąka"), QString::fromUtf8("Żwir płukany"),
                           "50.00", "23", "61.50", "Ewa Nowak", "do rampy"}));
    // The first row carries no kind icon.
    EXPECT_TRUE(l.site.topLevelItem(0)->icon(0).isNull());
    // Each item carries its parsed record, so the dialog can read the masses without parsing the
    // texts again.
    EXPECT_EQ(row_record(l.site.topLevelItem(1))->weight_in, 14500);

    // Setting 1 reverses the order. One decimal place turns "14500" into "14500.0".
    w.ctx.settings.Sortowanie_tabeli_wazen_poczatkowych = 1;
    w.ctx.settings.Ilosc_miejsc_dziesietnych = 1;
    load_site_list(w.ctx, &l.site, &l.site_count);
    EXPECT_EQ(column(l.site, site_col_doc), (QStringList{"dw-6/2024", "dw-7/2024"}));
    EXPECT_EQ(column(l.site, site_col_weight_in), (QStringList{"14500.0", "8000.0"}));

    // No plac.txt: an empty list.
    QFile::remove(w.ctx.data.plac);
    // A missing file is not an error: the list is emptied and the count becomes "(0)".
    load_site_list(w.ctx, &l.site, &l.site_count);
    EXPECT_EQ(l.site.topLevelItemCount(), 0);
    EXPECT_EQ(l.site_count.text(), "(0)");

    // plac.txt that cannot be read: the list is emptied, the count stays as it was.
    ASSERT_TRUE(
        QFile::copy(QStringLiteral(TARVOMEX_FIXTURES_DIR "/weighing/january/plac.txt"), w.ctx.data.plac));
    load_site_list(w.ctx, &l.site, &l.site_count);
    // Reloading from a fresh copy first sets the count to "(2)", so the unchanged count after the
    // failed read is meaningful.
    ASSERT_EQ(l.site_count.text(), "(2)");
    ASSERT_TRUE(QFile::remove(w.ctx.data.plac));
    // A directory at the file's path cannot be opened as a file, which makes the read fail.
    ASSERT_TRUE(QDir().mkpath(w.ctx.data.plac));
    load_site_list(w.ctx, &l.site, &l.site_count);
    EXPECT_EQ(l.site.topLevelItemCount(), 0);
    EXPECT_EQ(l.site_count.text(), "(2)");
}

TEST(WeighingLists, OlderLinesBeyondTheLimitAreSkipped) {
    test::Workspace w; // 2024-03-05
    QStringList march, february;
    for (int i = 1; i <= 80; ++i)
        march << finished_line(QString("m%1").arg(i), "2024-03-01, 06:00:00", "2024-03-01, 07:00:00");
    for (int i = 1; i <= 50; ++i)
        february << finished_line(QString("f%1").arg(i), "2024-02-01, 06:00:00", "2024-02-01, 07:00:00");
    ASSERT_TRUE(append_lines(w.ctx.data.file("202403.txt"), march));
    ASSERT_TRUE(append_lines(w.ctx.data.file("202402.txt"), february));
    ASSERT_TRUE(append_line(w.ctx.data.file("202401.txt"),
                            finished_line("j1", "2024-01-01, 06:00:00", "2024-01-01, 07:00:00")));

    // Arguments are the data folder, today, a limit of 100, no only-today filter, and sort setting
    // 0. March gives 80 rows and February the remaining 20, so January is never opened and
    // months_visited is 2. Rows come month by month in file order, March first, even though
    // February's times are earlier.
    LastRows r = collect_last_rows(w.ctx.data, QDate(2024, 3, 5), 100, false, 0);
    ASSERT_EQ(r.rows.size(), 100u);
    EXPECT_EQ(r.months_visited, 2);
    EXPECT_EQ(r.rows[79].texts[0], "m80");
    // 100 - 80 = 20 rows are needed from February's 50, so its last 20 lines f31 to f50 are taken.
    EXPECT_EQ(r.rows[80].texts[0], "f31"); // the first 30 of February are skipped
    EXPECT_EQ(r.rows[99].texts[0], "f50");
}

// The finished list reads month files from their end. The tail must hold
// exactly the lines read_lines gives, whatever line ends the file uses and
// wherever the blocks read backwards cut it.
TEST(WeighingLists, TailOfAMonthFileIsTheLastNonEmptyLinesOfTheWholeFile) {
    test::Workspace w;
    const QString path = w.ctx.data.file("202403.txt");
    auto write = [&](const QByteArray& bytes) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(f.write(bytes), bytes.size());
    };
    // Builds the reference from the whole file read forwards: all non-empty lines, then the last n
    // of them, or every one when n exceeds the count.
    auto last_nonempty = [&](int n) {
        QStringList all;
        for (const QString& l : read_lines_or_empty(path))
            if (!l.isEmpty())
                all << l;
        return all.mid(std::max<qsizetype>(0, all.size() - n));
    };
    // Lines of mixed length with empty lines, LF-only ends and Polish letters,
    // several hundred kilobytes so the backward blocks (64 KiB, then doubling)
    // cut lines and CR LF pairs; the pad shifts every cut by one byte.
    for (int pad = 0; pad < 3; ++pad) {
        // The file ends with no line end, with CR LF, or with LF alone.
        for (const char* end : {"", "\r\n", "\n"}) {
            // The pad line shifts every later byte, so the block borders fall one byte further on
            // each pass.
            QByteArray bytes(pad, 'x');
            bytes += "\r\n";
            for (int i = 0; i < 2500; ++i) {
                bytes += encode_1250(QString::fromUtf8("wiersz %1 Łąka ").arg(i));
                // Filler of 0 to 288 bytes (i % 97 * 3) varies the line lengths.
                bytes += QByteArray(i % 97 * 3, 'a' + i % 26);
                bytes += i % 11 == 0 ? "\n" : "\r\n";
                if (i % 13 == 0)
                    bytes += "\r\n"; // an empty line
            }
            bytes += "ostatni";
            bytes += end;
            write(bytes);
            // 2500 text lines plus "ostatni" give 2501 non-empty lines, and the pad line makes
            // 2502 when pad > 0. So 2502 reaches the start of the file, and 5000 asks for more
            // than it holds.
            for (int n : {1, 2, 100, 1000, 2300, 2502, 5000}) {
                auto tail = read_last_nonempty_lines(path, n);
                ASSERT_TRUE(tail.has_value());
                EXPECT_EQ(*tail, last_nonempty(n)) << "pad " << pad << " n " << n;
            }
        }
    }
    // An empty file gives an empty list. Only a missing file gives no value.
    write("");
    EXPECT_EQ(read_last_nonempty_lines(path, 5), QStringList{});
    write("\r\n\r\njeden\r\n\r\n");
    EXPECT_EQ(read_last_nonempty_lines(path, 5), QStringList{"jeden"});
    EXPECT_FALSE(read_last_nonempty_lines(w.ctx.data.file("brak.txt"), 5).has_value());
}

TEST(WeighingLists, OnlyTodaysWeighingsLookAtTheInitialWeighingDate) {
    test::Workspace w; // 2024-03-05
    ASSERT_TRUE(append_lines(w.ctx.data.file("202403.txt"),
                             {finished_line("yesterday-in", "2024-03-04, 22:00:00", "2024-03-05, 06:00:00"),
                              finished_line("today", "2024-03-05, 06:10:00", "2024-03-05, 06:40:00"),
                              "not a record at all"}));
    // Only-today is on. "yesterday-in" was finished today but began yesterday, so the initial
    // weighing date excludes it.
    LastRows r = collect_last_rows(w.ctx.data, QDate(2024, 3, 5), 100, true, 0);
    ASSERT_EQ(r.rows.size(), 1u);
    EXPECT_EQ(r.rows[0].texts[0], "today");
    // The limit is never filled, so every month back to the 25th is visited.
    EXPECT_EQ(r.months_visited, 25);
}

TEST(WeighingLists, SortSettingsAndTheNewestFinishedRow) {
    std::vector<WeighingRow> rows;
    // Initial and final times in different orders, so each setting gives its own order.
    const char* data[][3] = {{"A", "2024-03-01, 08:00:00", "2024-03-03, 08:00:00"},
                             {"B", "2024-03-02, 08:00:00", "2024-03-02, 09:00:00"},
                             {"C", "2024-02-28, 08:00:00", "2024-03-04, 08:00:00"}};
    test::Workspace w;
    QStringList lines;
    for (auto& d : data)
        lines << finished_line(d[0], d[1], d[2]);
    ASSERT_TRUE(append_lines(w.ctx.data.file("202403.txt"), lines));

    // Each setting gives its own order and its own newest row. Setting 0 sorts by initial time
    // ascending: C (02-28), A (03-01), B (03-02). Setting 1 sorts by initial time descending.
    // Setting 2 sorts by final time ascending: B (03-02), A (03-03), C (03-04). Setting 3 sorts by
    // final time descending. The newest row is therefore B for settings 0 and 1 (latest initial
    // time) and C for settings 2 and 3 (latest final time).
    struct Case {
        int setting;
        QStringList order;
        QString newest;
    } cases[] = {{0, {"C", "A", "B"}, "B"},
                 {1, {"B", "A", "C"}, "B"},
                 {2, {"B", "A", "C"}, "C"},
                 {3, {"C", "A", "B"}, "C"}};
    Lists l;
    for (const Case& c : cases) {
        w.ctx.settings.Sortowanie_tabeli_wazen_zakonczonych = c.setting;
        load_last_list(w.ctx, &l.last, &l.last_count);
        EXPECT_EQ(column(l.last, last_col_doc), c.order) << c.setting;
        // The newest row is returned and also made the view's current row, which the next two
        // checks confirm.
        const WeighingRow* newest = select_newest_last_row(&l.last, c.setting);
        ASSERT_NE(newest, nullptr);
        EXPECT_EQ(newest->texts[0], c.newest) << c.setting;
        EXPECT_EQ(cell(l.last, current_row(l.last), 0), c.newest);
        EXPECT_EQ(selected_last_row(&l.last), current_row(l.last));
    }

    // Re-sorting the shown rows keeps the current row current.
    sort_last_list(&l.last, 0);
    EXPECT_EQ(column(l.last, last_col_doc), (QStringList{"C", "A", "B"}));
    EXPECT_EQ(cell(l.last, current_row(l.last), 0), "C");
    EXPECT_EQ(selected_last_row(&l.last), current_row(l.last));

    // The selected row's fields come back as display texts, so the mass is compared as "4000".
    SelWRecord sel = sel_w_record_of(last_list_model(&l.last)->row(selected_last_row(&l.last)));
    EXPECT_EQ(sel.weight_doc, "C");
    EXPECT_EQ(sel.time_in, "2024-02-28, 08:00:00");
    EXPECT_EQ(sel.time_out, "2024-03-04, 08:00:00");
    EXPECT_EQ(sel.weight_out, "4000");
    EXPECT_EQ(sel.registry, "WA1");
}

TEST(WeighingLists, UnreadableMonthFileShowsWhatWasReadUnsortedAndUncounted) {
    test::Workspace w; // 2024-03-05
    ASSERT_TRUE(append_lines(w.ctx.data.file("202403.txt"),
                             {finished_line("late", "2024-03-03, 08:00:00", "2024-03-03, 09:00:00"),
                              finished_line("early", "2024-03-01, 08:00:00", "2024-03-01, 09:00:00")}));
    // A folder where February's file should be cannot be read as a file.
    ASSERT_TRUE(QDir().mkpath(w.ctx.data.file("202402.txt")));
    ASSERT_TRUE(append_line(w.ctx.data.file("202401.txt"),
                            finished_line("jan", "2024-01-01, 08:00:00", "2024-01-01, 09:00:00")));
    Lists l;
    load_last_list(w.ctx, &l.last, &l.last_count);
    // The March rows stay in file order although setting 0 would put "early" first, and the count
    // keeps its starting "(7)".
    EXPECT_EQ(column(l.last, last_col_doc), (QStringList{"late", "early"}));
    EXPECT_EQ(l.last_count.text(), "(7)");
}

TEST(WeighingLists, KindIconsAreDistinctPictures) {
    QList<QImage> seen;
    for (int kind = 1; kind <= 5; ++kind) {
        QIcon icon = weighing_kind_icon(kind);
        // Kinds 1 to 5 each have a picture, and no two pictures are the same. Kinds 0 and 6 have
        // none.
        ASSERT_FALSE(icon.isNull()) << kind;
        QImage img = icon.pixmap(16).toImage();
        EXPECT_FALSE(seen.contains(img)) << kind;
        seen << img;
    }
    EXPECT_TRUE(weighing_kind_icon(0).isNull());
    EXPECT_TRUE(weighing_kind_icon(6).isNull());
}

TEST(WeighingLists, ColumnsHaveTheirTitlesAndBaseWidths) {
    Lists l;
    ASSERT_EQ(l.site.columnCount(), int(site_column_count));
    ASSERT_EQ(l.last.model()->columnCount(), int(last_column_count));
    EXPECT_EQ(l.site.headerItem()->text(site_col_time_in), QString::fromUtf8("Ważenie pocz."));
    QAbstractItemModel* titles = l.last.model();
    EXPECT_EQ(titles->headerData(last_col_time_out, Qt::Horizontal).toString(),
              QString::fromUtf8("Ważenie końc."));
    EXPECT_EQ(titles->headerData(last_col_total_gross, Qt::Horizontal).toString(),
              QString::fromUtf8("Wartość b"));
    // A translation replaces a title through the header model.
    EXPECT_TRUE(titles->setHeaderData(last_col_doc, Qt::Horizontal, QStringLiteral("Doc no.")));
    EXPECT_EQ(l.last.header()->model()->headerData(last_col_doc, Qt::Horizontal).toString(), "Doc no.");
    // Base widths in pixels: 40 for the VAT column of the site list, 130 and 80 for the two
    // checked columns of the finished list.
    EXPECT_EQ(l.site.columnWidth(site_col_vat), 40);
    EXPECT_EQ(l.last.columnWidth(last_col_doc), 130);
    EXPECT_EQ(l.last.columnWidth(last_col_total_gross), 80);
}

// After a weighing the list is refreshed from the lines added to the month
// file. Whatever happened to the files meanwhile, the rows must be those a
// full load shows, in the same order.
TEST(WeighingLists, RefreshShowsWhatAFullLoadShows) {
    // Day and hour are zero-padded, and the final weighing is at 23:00 of the same day, so hour
    // orders rows by initial time and day orders them by final time.
    auto line = [](const QString& doc, int day, int hour) {
        const QString d =
            QString("2024-03-%1, %2:00:00").arg(day, 2, 10, QChar('0')).arg(hour, 2, 10, QChar('0'));
        return finished_line(doc, d, QString("2024-03-%1, 23:00:00").arg(day, 2, 10, QChar('0')));
    };
    auto february = [](const QString& doc) {
        return finished_line(doc, "2024-02-10, 08:00:00", "2024-02-10, 09:00:00");
    };
    const QString march = "202403.txt";
    struct Case {
        const char* what;
        std::function<void(test::Workspace&)> change;
    } cases[] = {
        {"one weighing added",
         [&](test::Workspace& w) { ASSERT_TRUE(append_line(w.ctx.data.file(march), line("n1", 2, 9))); }},
        {"more added than the list holds",
         [&](test::Workspace& w) {
             QStringList lines;
             for (int i = 0; i < 7; ++i)
                 lines << line(QString("n%1").arg(i), 1 + i % 4, 12 - i);
             ASSERT_TRUE(append_lines(w.ctx.data.file(march), lines));
         }},
        {"a shown line rewritten elsewhere",
         [&](test::Workspace& w) {
             QStringList lines = read_lines_or_empty(w.ctx.data.file(march));
             // Replaces the file's second line with a new document and new times, so a row already
             // shown no longer exists in the file.
             lines[1] = line("x2", 3, 5);
             ASSERT_TRUE(write_lines_atomic(w.ctx.data.file(march), lines));
             ASSERT_TRUE(append_line(w.ctx.data.file(march), line("n1", 2, 9)));
         }},
        {"an older month changed",
         [&](test::Workspace& w) {
             ASSERT_TRUE(append_line(w.ctx.data.file("202402.txt"), february("f9")));
             ASSERT_TRUE(append_line(w.ctx.data.file(march), line("n1", 2, 9)));
         }},
        {"a line that does not parse added",
         [&](test::Workspace& w) {
             // A line that does not parse comes before the valid new line in the appended part.
             ASSERT_TRUE(append_lines(w.ctx.data.file(march), {"zepsuty wiersz", line("n1", 2, 9)}));
         }},
        {"a new month began",
         [&](test::Workspace& w) { w.clock.set(QDateTime(QDate(2024, 4, 1), QTime(6, 0))); }},
        {"settings changed",
         [&](test::Workspace& w) {
             w.ctx.settings.Ilosc_wazen_zakonczonych = 6;
             ASSERT_TRUE(append_line(w.ctx.data.file(march), line("n1", 2, 9)));
         }},
    };
    for (int setting : {0, 3}) {
        for (const Case& c : cases) {
            // Each case starts from a fresh workspace with three February and three March lines,
            // so one case's changes never leak into another.
            test::Workspace w; // 2024-03-05
            w.ctx.settings.Ilosc_wazen_zakonczonych = 5;
            w.ctx.settings.Sortowanie_tabeli_wazen_zakonczonych = setting;
            ASSERT_TRUE(append_lines(w.ctx.data.file("202402.txt"),
                                     {february("f1"), february("f2"), february("f3")}));
            ASSERT_TRUE(
                append_lines(w.ctx.data.file(march), {line("m1", 4, 8), line("m2", 1, 8), line("m3", 3, 8)}));
            Lists refreshed, loaded;
            // The list is loaded before the change and refreshed after it. Then a second list is
            // loaded from scratch to serve as the expected result.
            load_last_list(w.ctx, &refreshed.last, &refreshed.last_count);
            c.change(w);
            refresh_last_list(w.ctx, &refreshed.last, &refreshed.last_count);
            load_last_list(w.ctx, &loaded.last, &loaded.last_count);
            SCOPED_TRACE(std::string(c.what) + " / setting " + std::to_string(setting));
            ASSERT_EQ(refreshed.last.model()->rowCount(), loaded.last.model()->rowCount());
            for (int r = 0; r < loaded.last.model()->rowCount(); ++r)
                EXPECT_EQ(row_texts(refreshed.last, r), row_texts(loaded.last, r)) << r;
            EXPECT_EQ(refreshed.last_count.text(), loaded.last_count.text());
            // A second weighing refreshes from where the first one left off.
            ASSERT_TRUE(append_line(w.ctx.data.file(march), line("z", 5, 6)));
            refresh_last_list(w.ctx, &refreshed.last, &refreshed.last_count);
            load_last_list(w.ctx, &loaded.last, &loaded.last_count);
            EXPECT_EQ(column(refreshed.last, last_col_doc), column(loaded.last, last_col_doc));
        }
    }
}

TEST(WeighingLists, RefreshAfterAWeighingKeepsTheSelectedRow) {
    test::Workspace w;
    ASSERT_TRUE(append_lines(w.ctx.data.file("202403.txt"),
                             {finished_line("a", "2024-03-01, 08:00:00", "2024-03-01, 09:00:00"),
                              finished_line("b", "2024-03-02, 08:00:00", "2024-03-02, 09:00:00")}));
    Lists l;
    load_last_list(w.ctx, &l.last, &l.last_count);
    // Row 1 is "b" under the default order by initial time ascending.
    select_last_row(&l.last, 1);
    ASSERT_TRUE(append_line(w.ctx.data.file("202403.txt"),
                            finished_line("new", "2024-02-28, 08:00:00", "2024-03-05, 07:00:00")));
    refresh_last_list(w.ctx, &l.last, &l.last_count);
    // The new line's initial time, 02-28, is the earliest, so it sorts first and pushes "b" down
    // to row 2.
    EXPECT_EQ(column(l.last, last_col_doc), (QStringList{"new", "a", "b"}));
    EXPECT_EQ(l.last_count.text(), "(3)");
    // The selection follows the row's data rather than its position.
    EXPECT_EQ(cell(l.last, selected_last_row(&l.last), 0), "b");
}
