// Axle lines read back from the files beside the weighings.

#include "core/data_file.h"
#include "weighing/axle_file.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace tx {
namespace {

// A damaged line is passed over and an earlier good one counts; an axle count
// beyond the loads the line holds, up to the largest int, is damage, not a
// reason to read past the line.
TEST(AxleFile, DamagedCountsArePassedOver) {
    const QString head = QStringLiteral("dw-1/2024\t2024-03-05, 07:04:09\t1\t8000\t");
    const char* const damaged_counts[] = {"2147483643", "2147483647", "2147483648", "-1", "3", "x", ""};
    QTemporaryDir dir;
    const QString file = dir.filePath("plac_osie.txt");
    QStringList lines{head + "2\t7000\t9000"};
    for (const char* count : damaged_counts)
        lines << head + QString::fromLatin1(count) + "\t7100\t9100";
    ASSERT_TRUE(write_lines_atomic(file, lines));

    const auto found = find_axles(file, "dw-1/2024", "2024-03-05, 07:04:09", AxleStep::first);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->limit, 8000);
    EXPECT_EQ(found->masses, (QList<double>{7000, 9000}));
}

} // namespace
} // namespace tx
