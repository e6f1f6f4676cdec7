#include "core/data_file.h"
#include "core/text_lines.h"
#include "support/workspace.h"

#include <QFile>
#include <gtest/gtest.h>

using namespace tx;

// The one-buffer reading splits a file exactly as the line-list reading does,
// and finds the line of any position of the text.
TEST(TextLines, SplitLikeReadLinesAndLocatePositions) {
    test::Workspace w;
    const QString path = w.ctx.data.file("lines.txt");
    const QByteArray files[] = {"",
                                "a",
                                "a\r\n",
                                "a\nb",
                                "\r\n",
                                "a\r\n\r\nb\r\n",
                                "a\rb\n",
                                "\xA3\xF3"
                                "d\x9F\tx\r\ny",
                                "\n\n",
                                "a\r"};
    for (const QByteArray& bytes : files) {
        SCOPED_TRACE(bytes.toStdString());
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        f.close();
        const auto text = read_text_lines(path);
        ASSERT_TRUE(text);
        QStringList lines;
        for (qsizetype i = 0; i < text->size(); ++i) {
            lines << text->decoded_line(i);
            const qsizetype start = text->line(i).data() - text->bytes().data();
            for (qsizetype pos = start; pos < text->line_end(i); ++pos) {
                EXPECT_EQ(text->line_at(pos), i);
                for (qsizetype from = 0; from <= i; ++from)
                    EXPECT_EQ(text->line_at_from(pos, from), i);
            }
        }
        EXPECT_EQ(lines, read_lines(path).value());
    }
    EXPECT_FALSE(read_text_lines(w.ctx.data.file("missing.txt")));
}

// Reading a file again takes the memory of the copy let go when it fits,
// with room for lines appended since, and gives the lines of the file as it
// is now whichever memory it took.
TEST(TextLines, ReadingAgainTakesTheMemoryOfTheCopyLetGo) {
    test::Workspace w;
    const QString path = w.ctx.data.file("again.txt");
    auto write = [&](const QByteArray& bytes) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    };
    auto lines_of = [](const TextLines& t) {
        QStringList out;
        for (qsizetype i = 0; i < t.size(); ++i)
            out << t.decoded_line(i);
        return out;
    };
    const QByteArray line = "WA12345\tJan\tFirma \xA3\xF3"
                            "dzka\r\n";
    write(line.repeated(1000));

    struct Case {
        QByteArray file;
        bool same_memory;
    } cases[] = {
        {line.repeated(1000) + "KR1\tOla\r\n", true}, // another station appended a line
        {line.repeated(1000).replace("Jan", "Ewa"), true},
        {line.repeated(1100), false}, // no longer fits
        {line.repeated(10), false},   // would keep far more memory than it needs
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file.size());
        auto old = read_text_lines(path);
        ASSERT_TRUE(old);
        const char* memory = old->bytes().data();
        write(c.file);
        const auto again = read_text_lines(path, old->release());
        ASSERT_TRUE(again);
        EXPECT_EQ(again->bytes().data() == memory, c.same_memory);
        EXPECT_EQ(lines_of(*again), read_lines(path).value());
    }
}
