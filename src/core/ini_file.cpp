#include "core/ini_file.h"

#include "core/data_file.h"
#include "core/text_util.h"

#include <QFile>
#include <QStringDecoder>

namespace tx {

namespace {
constexpr int max_value_length = 2047;
} // namespace

QString IniFile::id(const QString& section, const QString& key) {
    return section.toLower() + QChar(u'\x1f') + key.toLower();
}

IniFile IniFile::load(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return IniFile{};
    return parse(decode_ini_text(f.readAll()));
}

QString decode_ini_text(const QByteArray& bytes) {
    // The program writes code page 1250; an installer editing the file on a
    // Linux machine writes UTF-8. Polish text in code page 1250 is never valid
    // UTF-8, so a file that decodes cleanly as UTF-8 is taken as such.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8(bytes.startsWith("\xEF\xBB\xBF") ? bytes.mid(3) : bytes);
    if (!utf8.hasError())
        return text;
    return decode_1250(bytes);
}

IniFile IniFile::parse(const QString& text) {
    IniFile ini;
    QString section;
    for (QStringView raw : QStringView(text).split(u'\n')) {
        QString line = trim_blanks(raw.endsWith(u'\r') ? raw.chopped(1) : raw);
        if (line.isEmpty() || line.startsWith(u';'))
            continue;
        // A section line runs to its last "]"; without one the line is not a
        // section line and is read like any other line.
        if (line.startsWith(u'[')) {
            if (const qsizetype close = line.lastIndexOf(u']'); close > 0) {
                section = trim_blanks(QStringView(line).mid(1, close - 1));
                continue;
            }
        }
        qsizetype eq = line.indexOf(u'=');
        if (eq <= 0)
            continue;
        QString key = trim_blanks(QStringView(line).left(eq));
        QString value = trim_blanks(QStringView(line).mid(eq + 1));
        if (value.size() >= 2 && (value.front() == u'"' || value.front() == u'\'') &&
            value.back() == value.front())
            value = value.mid(1, value.size() - 2);
        value.truncate(max_value_length);
        QString k = id(section, key);
        if (!ini.values_.contains(k)) // the first occurrence wins, as with the Windows reader
            ini.values_.insert(k, value);
    }
    return ini;
}

QString IniFile::value(const QString& section, const QString& key, const QString& fallback) const {
    auto it = values_.constFind(id(section, key));
    return it == values_.constEnd() ? fallback : *it;
}

bool IniFile::contains(const QString& section, const QString& key) const {
    return values_.contains(id(section, key));
}

QString read_ini_value(const QString& path, const QString& section, const QString& key,
                       const QString& fallback) {
    return IniFile::load(path).value(section, key, fallback);
}

} // namespace tx
