/*
 * Reads INI-style text into a map whose keys join the lower-cased section and key, so lookups
 * ignore case. parse walks the text line by line and keeps the current section. It drops blank
 * lines and lines starting with ';', strips one pair of matching quotes and cuts values to
 * max_value_length characters. load reads a file through read_lines and yields an empty IniFile
 * when that fails. read_ini_value loads and parses the whole file for a single lookup.
 */
#include "app/ini_file.h"

#include "app/data_file.h"

namespace tx {

namespace {
constexpr int max_value_length = 2047;

// Only spaces and tabs are trimmed, not other whitespace; an all-blank input gives an empty
// string.
QString trim_blanks(QStringView s) {
    qsizetype b = 0, e = s.size();
    while (b < e && (s[b] == u' ' || s[b] == u'\t'))
        ++b;
    while (e > b && (s[e - 1] == u' ' || s[e - 1] == u'\t'))
        --e;
    return s.mid(b, e - b).toString();
}
} // namespace

QString IniFile::id(const QString& section, const QString& key) {
    // The U+001F separator keeps the two parts apart: section "ab" with key "c" and section "a"
    // with key "bc" give different ids.
    return section.toLower() + QChar(u'\x1f') + key.toLower();
}

IniFile IniFile::load(const QString& path) {
    auto lines = read_lines(path);
    return lines ? parse(lines->join(u'\n')) : IniFile{};
}

IniFile IniFile::parse(const QString& text) {
    IniFile ini;
    // Keys that come before any section line are stored under the empty section.
    QString section;
    for (QStringView raw : QStringView(text).split(u'\n')) {
        // A trailing CR is dropped before trimming, so CRLF text parses like LF text.
        QString line = trim_blanks(raw.endsWith(u'\r') ? raw.chopped(1) : raw);
        if (line.isEmpty() || line.startsWith(u';'))
            continue;
        // A section line runs to its last "]"; without one the line is not a
        // section line and is read like any other line.
        if (line.startsWith(u'[')) {
            // Text after the last "]" is ignored: "[Main] x" gives section "Main". close > 0 also
            // excludes a "]" in the first position, which the leading "[" already occupies.
            if (const qsizetype close = line.lastIndexOf(u']'); close > 0) {
                section = trim_blanks(QStringView(line).mid(1, close - 1));
                continue;
            }
        }
        qsizetype eq = line.indexOf(u'=');
        // Skips lines without '=' and lines starting with '=', whose key would be empty.
        if (eq <= 0)
            continue;
        QString key = trim_blanks(QStringView(line).left(eq));
        QString value = trim_blanks(QStringView(line).mid(eq + 1));
        // Only a matching pair is removed: 'x' gives x, while a value opened with '"' and closed
        // with '\'' stays as it is. A lone quote of length 1 is kept.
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
