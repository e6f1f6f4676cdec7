#pragma once
// The program's translatable message texts: Polish defaults under their keys,
// replaced by tr_m_en.ini where it supplies them.

#include <QHash>
#include <QString>

namespace tx {

class MessageTable {
public:
    // The built-in Polish texts.
    MessageTable();
    // Replaces the texts found in the file (missing file: defaults stay).
    void load(const QString& tr_m_path);
    // The text of a key. An unknown key is a programming error; it returns the
    // key itself so the fault is visible on screen instead of an empty box.
    QString text(QStringView key) const;
    QString operator()(QStringView key) const { return text(key); }
    int size() const { return int(texts_.size()); }
    // The key of a text as shown: the key whose text it is, else the key of
    // the longest text it begins with (a message with a name or a number
    // added); empty when none.
    QString key_of(const QString& shown) const;

private:
    QHash<QString, QString> texts_;
};

} // namespace tx
