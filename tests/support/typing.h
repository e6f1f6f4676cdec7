#pragma once
// Typing as a person does: a key press and release per character, with the
// character's text, Polish letters included (QTest::keyClicks sends only
// Latin-1 characters).

#include <QString>
#include <QTest>
#include <QWidget>

namespace tx::test {

inline void type_text(QWidget* w, const QString& text) {
    for (QChar c : text) {
        const QChar upper = c.toUpper();
        const Qt::Key key = upper.unicode() < 0x80 ? Qt::Key(upper.unicode()) : Qt::Key_unknown;
        QTest::sendKeyEvent(QTest::Press, w, key, QString(c), Qt::NoModifier);
        QTest::sendKeyEvent(QTest::Release, w, key, QString(c), Qt::NoModifier);
    }
}

inline void erase_chars(QWidget* w, int count) {
    for (int i = 0; i < count; ++i)
        QTest::keyClick(w, Qt::Key_Backspace);
}

} // namespace tx::test
