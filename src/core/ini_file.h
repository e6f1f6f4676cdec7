#pragma once
// Windows-style INI files in code page 1250: sections and keys compared without
// regard to case, the value after the first "=" trimmed of blanks and stripped
// of one pair of enclosing quotes, at most 2047 characters.

#include <QHash>
#include <QString>

namespace tx {

class IniFile {
public:
    IniFile() = default;
    // Reads the whole file once; a missing file gives an empty one.
    static IniFile load(const QString& path);
    static IniFile parse(const QString& text);

    // The value, or `fallback` when the section or key is missing. A key that
    // is present with an empty value gives an empty text.
    QString value(const QString& section, const QString& key, const QString& fallback = {}) const;
    bool contains(const QString& section, const QString& key) const;

private:
    static QString id(const QString& section, const QString& key);
    QHash<QString, QString> values_;
};

// The text of an INI file: UTF-8 when the bytes are valid UTF-8 (a byte-order
// mark is dropped), code page 1250 otherwise.
QString decode_ini_text(const QByteArray& bytes);

QString read_ini_value(const QString& path, const QString& section, const QString& key,
                       const QString& fallback);

} // namespace tx
