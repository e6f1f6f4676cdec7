#pragma once
// konfig_net.txt, the station's own network file in the working directory
// (beside konfig.ini): INI sections whose parts (the station, the weight
// service, the remote log, ...) each read their own. This reader keeps where
// each value stands, so that a part refusing a value can name the file, the
// line and the value; the part that is wrong stays off and the rest of the
// station starts as usual.
//
// The text is UTF-8 when the bytes are valid UTF-8, code page 1250 otherwise
// (as konfig.ini). Sections and keys are compared without regard to case; the
// first occurrence of a key in a section counts. A value is everything after
// the first "=" (so an ODBC connection string keeps its own "=" and ";"),
// trimmed of blanks; one pair of enclosing quotes is removed.

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace tx {

struct StationFileValue {
    QString value;
    int line = 0; // 1-based
};

class StationFile {
public:
    // The file's name in the working directory.
    static QString file_name() { return QStringLiteral("konfig_net.txt"); }
    static QString path_in(const QString& working_dir);

    // A missing file reads as an empty one (exists() false); an unreadable one
    // too, with read_error() set.
    static StationFile load(const QString& path);
    static StationFile parse(const QString& path, const QString& text);

    const QString& path() const { return path_; }
    bool exists() const { return exists_; }
    const QString& read_error() const { return read_error_; }
    // What a part reading its section tells when the file could not be read;
    // empty when it was.
    QString unreadable_text() const;

    std::optional<StationFileValue> find(const QString& section, const QString& key) const;
    QString value(const QString& section, const QString& key, const QString& fallback = {}) const;

    // The station's name: [stacja] nazwa, else the machine's host name.
    QString station_name() const;
    // A station whose name is not given is called by its computer's name.
    static QString name_or_computer(const QString& name);

    // The message of a part that refuses a value: names the file, the line and
    // the value, and says what was expected.
    QString bad_value_text(const QString& section, const QString& key, const QString& expected) const;

    // The file's text with `values` set in `section` (keys kept in place,
    // missing keys added at the section's end, a missing section added at the
    // end of the file); every other line stays as it was.
    QString with_values(const QString& section, const QList<std::pair<QString, QString>>& values) const;
    // Writes the file with `values` set in `section`, in one atomic
    // replacement, keeping its encoding (UTF-8 stays UTF-8). False when the
    // disk refused (the old file then stays as it was).
    [[nodiscard]] bool save_values(const QString& section, const QList<std::pair<QString, QString>>& values) const;

private:
    struct Line {
        QString text;    // as in the file, without its line end
        QString section; // the section the line stands in
        QString key;     // empty when the line holds no key
        QString value;
    };
    QString path_;
    bool exists_ = false;
    bool utf8_ = false;
    QString read_error_;
    QList<Line> lines_;
};

} // namespace tx
