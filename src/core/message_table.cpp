#include "core/message_table.h"

#include "core/ini_file.h"
#include "core/message_defaults.h"

namespace tx {

MessageTable::MessageTable() {
    texts_.reserve(qsizetype(message_defaults().size()));
    for (const MessageDefault& m : message_defaults())
        texts_.insert(QString::fromUtf8(m.key), QString::fromUtf8(m.text));
}

void MessageTable::load(const QString& tr_m_path) {
    // Each load starts from the Polish defaults, so a key removed from the file
    // since the last load shows its default again.
    const IniFile ini = IniFile::load(tr_m_path);
    for (const MessageDefault& m : message_defaults()) {
        const QString key = QString::fromUtf8(m.key);
        texts_[key] = ini.value(QString::fromUtf8(m.section), key, QString::fromUtf8(m.text));
    }
}

QString MessageTable::key_of(const QString& shown) const {
    QString best;
    qsizetype best_length = 0;
    for (auto it = texts_.cbegin(); it != texts_.cend(); ++it) {
        const QString& text = it.value();
        if (text.isEmpty() || text.size() < best_length || !shown.startsWith(text))
            continue;
        // Of equal texts the first key in order, so the answer never changes.
        if (text.size() == best_length && it.key() > best)
            continue;
        best = it.key();
        best_length = text.size();
    }
    return best;
}

QString MessageTable::text(QStringView key) const {
    auto it = texts_.constFind(key.toString());
    return it == texts_.constEnd() ? key.toString() : *it;
}

} // namespace tx
