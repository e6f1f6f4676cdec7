/*
 * Reads a station INI file and keeps every line as written, with the section it lies in and, where
 * it has one, its key and unquoted value. Values can then be looked up with their line number and
 * rewritten without losing comments, order or blank lines. load decodes the bytes through
 * decode_ini_text and records whether they held non-ASCII UTF-8. save_values rebuilds the whole
 * text through with_values and writes it back in that same encoding. Sections and keys compare
 * without regard to case.
 */
#include "core/station_file.h"

#include "core/data_file.h"
#include "core/text_util.h"
#include "core/ini_file.h"

#include <QDir>
#include <QFile>
#include <QSysInfo>

namespace tx {

namespace {

// Strips one pair of matching quotes only: 'abc' gives abc, while a value opened and closed by
// different quotes stays whole.
QString unquoted(QString value) {
    if (value.size() >= 2 && (value.front() == u'"' || value.front() == u'\'') && value.back() == value.front())
        return value.mid(1, value.size() - 2);
    return value;
}

// True only when some byte is 0x80 or above and decode_ini_text took the bytes as UTF-8; a pure
// ASCII file counts as code page 1250.
bool is_utf8_with_more_than_ascii(const QByteArray& bytes) {
    bool wide = false;
    for (char c : bytes)
        if (uchar(c) >= 0x80) {
            wide = true;
            break;
        }
    return wide && decode_ini_text(bytes) != decode_1250(bytes);
}

} // namespace

QString StationFile::path_in(const QString& working_dir) {
    return QDir(working_dir).filePath(file_name());
}

StationFile StationFile::load(const QString& path) {
    QFile f(path);
    // A missing file gives no lines and no read error, so a later save starts from an empty text.
    if (!f.exists()) {
        StationFile missing;
        missing.path_ = path;
        return missing;
    }
    // The system's reason is kept for unreadable_text, which stays empty in every other case.
    if (!f.open(QIODevice::ReadOnly)) {
        StationFile unreadable;
        unreadable.path_ = path;
        unreadable.read_error_ = f.errorString();
        return unreadable;
    }
    const QByteArray bytes = f.readAll();
    StationFile file = parse(path, decode_ini_text(bytes));
    file.exists_ = true;
    file.utf8_ = is_utf8_with_more_than_ascii(bytes);
    return file;
}

StationFile StationFile::parse(const QString& path, const QString& text) {
    StationFile file;
    file.path_ = path;
    file.exists_ = true;
    QString section;
    QStringList raw_lines = text.split(u'\n');
    // A final line end gives no line of its own.
    if (!raw_lines.isEmpty() && raw_lines.back().isEmpty())
        raw_lines.removeLast();
    for (QString raw : raw_lines) {
        if (raw.endsWith(u'\r'))
            raw.chop(1);
        Line line{raw, section, {}, {}};
        const QString trimmed = trim_blanks(raw);
        // A "[" with no later "]" is read as an ordinary line.
        if (trimmed.startsWith(u'[') && trimmed.lastIndexOf(u']') > 0) {
            section = trim_blanks(QStringView(trimmed).mid(1, trimmed.lastIndexOf(u']') - 1));
            line.section = section;
        } else if (!trimmed.startsWith(u';') && !trimmed.startsWith(u'#')) {
            const qsizetype eq = trimmed.indexOf(u'=');
            // A line without "=", or starting with it, keeps an empty key and is written back
            // unchanged.
            if (eq > 0) {
                line.key = trim_blanks(QStringView(trimmed).left(eq));
                line.value = unquoted(trim_blanks(QStringView(trimmed).mid(eq + 1)));
            }
        }
        file.lines_.append(std::move(line));
    }
    return file;
}

// The first matching line wins, so a repeated key is never found; the line number is one-based.
std::optional<StationFileValue> StationFile::find(const QString& section, const QString& key) const {
    for (qsizetype i = 0; i < lines_.size(); ++i) {
        const Line& l = lines_[i];
        if (!l.key.isEmpty() && l.section.compare(section, Qt::CaseInsensitive) == 0 &&
            l.key.compare(key, Qt::CaseInsensitive) == 0)
            return StationFileValue{l.value, int(i + 1)};
    }
    return std::nullopt;
}

QString StationFile::value(const QString& section, const QString& key, const QString& fallback) const {
    const auto v = find(section, key);
    return v ? v->value : fallback;
}

QString StationFile::unreadable_text() const {
    return read_error_.isEmpty() ? QString()
                                 : QStringLiteral("Nie można odczytać pliku %1: %2").arg(path_, read_error_);
}

// An empty or missing [stacja] nazwa falls back to the computer's host name.
QString StationFile::station_name() const {
    return name_or_computer(value(QStringLiteral("stacja"), QStringLiteral("nazwa")).trimmed());
}

QString StationFile::name_or_computer(const QString& name) {
    return name.isEmpty() ? QSysInfo::machineHostName() : name;
}

QString StationFile::bad_value_text(const QString& section, const QString& key, const QString& expected) const {
    const auto v = find(section, key);
    const QString where = QDir::toNativeSeparators(path_) +
                          (v ? QStringLiteral(", wiersz %1").arg(v->line) : QString());
    return QStringLiteral("Błędna wartość w pliku %1: [%2] %3=%4. %5")
        .arg(where, section, key, v ? v->value : QString(), expected);
}

// Present keys are replaced in place; the others go after the section's last key. For example,
// "[a]", "x=1", "", "[b]" with x=2 and y=3 gives "[a]", "x=2", "y=3", "", "[b]".
QString StationFile::with_values(const QString& section,
                                 const QList<std::pair<QString, QString>>& values) const {
    QStringList out;
    QList<bool> written(values.size(), false);
    auto add_missing = [&] {
        for (qsizetype i = 0; i < values.size(); ++i)
            if (!written[i]) {
                out << values[i].first + u'=' + values[i].second;
                written[i] = true;
            }
    };
    bool in_section = false;
    bool section_seen = false;
    qsizetype last_key_line = -1; // where the section's missing keys go
    for (const Line& l : lines_) {
        const bool here = l.section.compare(section, Qt::CaseInsensitive) == 0;
        if (in_section && !here) {
            // Missing keys go after the section's last key, before any blank
            // lines or comments that lead into the next section.
            QStringList tail = out.mid(last_key_line + 1);
            out = out.mid(0, last_key_line + 1);
            add_missing();
            out << tail;
        }
        in_section = here;
        section_seen = section_seen || here;
        if (here && !l.key.isEmpty()) {
            qsizetype i = 0;
            while (i < values.size() && values[i].first.compare(l.key, Qt::CaseInsensitive) != 0)
                ++i;
            if (i < values.size()) {
                if (written[i])
                    continue; // a repeated key would no longer count: it goes
                out << values[i].first + u'=' + values[i].second;
                written[i] = true;
                last_key_line = out.size() - 1;
                continue;
            }
        }
        out << l.text;
        // The section's own line, then each of its keys, mark where keys end.
        if (here && (!l.key.isEmpty() || last_key_line < 0))
            last_key_line = out.size() - 1;
    }
    // The section ran to the end of the file, so its missing keys are placed the same way there.
    if (in_section) {
        QStringList tail = out.mid(last_key_line + 1);
        out = out.mid(0, last_key_line + 1);
        add_missing();
        out << tail;
    }
    // An absent section is appended at the end, set off by a blank line unless the text already
    // ends in one.
    if (!section_seen) {
        if (!out.isEmpty() && !out.back().trimmed().isEmpty())
            out << QString();
        out << u'[' + section + u']';
        add_missing();
    }
    // Lines are joined with CRLF, and the text always ends with one.
    return out.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
}

// The file is written back in the encoding it was read in. The result is that of
// write_bytes_atomic.
bool StationFile::save_values(const QString& section, const QList<std::pair<QString, QString>>& values) const {
    const QString text = with_values(section, values);
    return write_bytes_atomic(path_, utf8_ ? text.toUtf8() : encode_1250(text));
}

} // namespace tx
