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
            lines << text->line(i).toString();
            const qsizetype start = text->line(i).data() - text->text().data();
            for (qsizetype pos = start; pos < text->line_end(i); ++pos)
                EXPECT_EQ(text->line_at(pos), i);
        }
        EXPECT_EQ(lines, read_lines(path).value());
    }
    EXPECT_FALSE(read_text_lines(w.ctx.data.file("missing.txt")));
}
