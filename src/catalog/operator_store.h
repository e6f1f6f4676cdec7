#pragma once
// The operators and their passwords, kept in operator.txt as pairs of 128-byte
// lightly scrambled records (name, then password), one pair per operator.

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <functional>
#include <optional>
#include <QStringList>
#include <vector>

namespace tx {

struct AppContext;

constexpr int operator_record_size = 128;
constexpr int operator_text_max = 32;

// One text as its 128-byte record: 32 little-endian 32-bit cells, the first
// ones the code page 1250 codes of the characters mixed with the key, the
// rest FFFFFFFF. Only the first 32 characters are stored.
QByteArray scramble_operator_text(const QString& text);
// The text of one record (`record` must hold 128 bytes).
QString unscramble_operator_record(const QByteArray& record);

struct OperatorEntry {
    QString name;
    QString password;
};

class OperatorStore {
public:
    enum class NameCheck { Ok, Blank, Exists };

    // Reports load and save failures through ctx.dialogs with the texts of
    // ctx.messages.
    explicit OperatorStore(AppContext& ctx);

    // Reads operator.txt, creating it with the administrator when missing or
    // when it holds no whole operator; such a damaged file is first renamed to
    // operator_uszkodzony_<date>_<time>.txt in the data folder, and a message
    // says so. Reading takes no lock: a station starting while another holds
    // the folder still shows its login at once.
    void load();

    const std::vector<OperatorEntry>& entries() const { return entries_; }
    int size() const { return int(entries_.size()); }
    const OperatorEntry& at(int row) const { return entries_.at(std::size_t(row)); }
    // Row of a name compared without regard to letter case, or -1.
    int find(const QString& name) const;
    NameCheck check_new_name(const QString& name) const;

    // Each change reads operator.txt as it is now, under the data-folder lock,
    // makes itself there by the operator's name and writes the file back, so
    // operators added or changed at another station stay; the list is then the
    // file's. False (after the error box) when nothing was written. A name
    // another station has taken meanwhile is refused as existing; a change of
    // an operator another station deleted meanwhile says so.
    bool add(const QString& name, const QString& password, int* row = nullptr);
    bool set_password(const QString& name, const QString& password);
    bool remove(const QString& name);

    // The stored form of a typed text: its first 32 characters.
    static QString clip(const QString& text) { return text.left(operator_text_max); }
    // True when the text has no character other than a space.
    static bool is_blank(const QString& text);

    static QByteArray encode(const std::vector<OperatorEntry>& entries);
    // The complete pairs of a file's bytes (a trailing partial pair is ignored).
    static std::vector<OperatorEntry> decode(const QByteArray& bytes);

private:
    void sort();
    // `entries_` from the file's bytes; false when the file has no whole
    // operator (missing or damaged) and must be made anew.
    bool read_file(QStringList& messages);
    void create_locked(QStringList& messages);
    void show(const QStringList& messages) const;
    // Reads the file under the lock, applies `edit` to it and writes it back.
    // `edit` returns the refusal to show (empty: nothing to change), or nothing
    // to go on.
    bool change(const std::function<std::optional<QString>(std::vector<OperatorEntry>&)>& edit);
    QString set_aside_name(const QDateTime& now) const;
    QString damaged_text(qsizetype size, const QString& aside, bool recreated) const;
    QString write_error(int step) const;

    static QString gone_text(const QString& name);

    AppContext& ctx_;
    std::vector<OperatorEntry> entries_;
    qsizetype damaged_size_ = -1; // of a file read with no whole operator
};

} // namespace tx
