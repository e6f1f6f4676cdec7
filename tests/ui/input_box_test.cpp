/*
 * Checks the length limit of the input box: typed text stops at the length given to prepare, text
 * the program passes in is shown whole, and a prepare without a length lets typing run on.
 */
#include "ui/input_box.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

using tx::ui::TFinput;

TEST(InputBox, TypingStopsAtTheStoredLength) {
    TFinput box;
    box.prepare(QStringLiteral("Tara"), QStringLiteral("Podaj nr rej.:"), QString(), false, 11);
    box.show();
    QApplication::setActiveWindow(&box);
    auto* edit = box.findChild<QLineEdit*>();
    ASSERT_NE(edit, nullptr);
    // Fourteen characters are typed and only the first 11 remain.
    QTest::keyClicks(edit, QStringLiteral("WPR12345ABCDEF"));
    EXPECT_EQ(box.text(), QStringLiteral("WPR12345ABC"));

    // A text the program puts in is shown whole; without a limit nothing stops typing.
    box.prepare(QStringLiteral("Tara"), QStringLiteral("Podaj nr rej.:"), QStringLiteral("ABCDEFGHIJKLMN"), false,
                11);
    EXPECT_EQ(box.text(), QStringLiteral("ABCDEFGHIJKLMN"));
    box.prepare(QStringLiteral("Masa"), QStringLiteral("Podaj masę:"), QString(), false);
    QTest::keyClicks(edit, QString(40, u'9'));
    EXPECT_EQ(box.text().size(), 40);
}
