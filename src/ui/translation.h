#pragma once
// The interface translation (tr_i_en.ini of the data folder). Every window
// lists its translatable texts beside its construction:
//
//     ui::WindowTexts(this, "Fweight").keys({"Caption", "BBok", "LVlast.Columns[0]", "BBtare_hint"});
//
// A key names a control by its object name inside the window; the key's form
// says which text of it ("Caption", "X", "X_hint", "X.Columns[i]", "X.Items[i]",
// see resolve_key). Keys that no control carries under that name are bound with
// add() to a getter and a setter. The text a control has when registered is its
// built-in (Polish) text: a key missing from the file restores it, so deleting
// the file turns the program back to Polish at the next application.

#include "core/ini_file.h"

#include <QDateTime>
#include <QLocale>
#include <QPointer>
#include <QStringList>
#include <functional>
#include <initializer_list>
#include <optional>
#include <vector>

class QWidget;

namespace tx::ui {

using TextGetter = std::function<QString()>;
using TextSetter = std::function<void(const QString&)>;

// Path, size and modification time of a file: the main window becomes active
// after every dialog, and the translation files are read again only when this
// changed.
class FileStamp {
public:
    // True on the first call, for another path, and when the file changed,
    // appeared or disappeared since the last call; false while the file is
    // there but cannot be opened.
    bool changed(const QString& path);

private:
    struct Stamp {
        QString path;
        bool exists = false;
        qint64 size = -1;
        QDateTime modified;
        bool operator==(const Stamp&) const = default;
    };
    std::optional<Stamp> last_;
};

// The process-wide table of (section, key, control) and the texts last read.
class InterfaceTexts {
public:
    static InterfaceTexts& instance();

    // Reads tr_i_en.ini when it changed and sets every registered text.
    void apply_file(const QString& tr_i_path);
    // Sets the texts of one window from the file last read.
    void apply_window(const QObject* window) const;
    // A text the window's code composes itself: the file's value, else `builtin`.
    QString text(const QString& section, const QString& key, const QString& builtin) const;
    // How many times a file was actually read (tests of the change check).
    int reads() const { return reads_; }
    // The program speaks the translation's language: the file was there when last read.
    bool translated() const { return translated_; }

    // "Section\tKey" of every key of the live windows, sorted, without repeats.
    QStringList known_keys() const;
    // Those of them that are the program's own (see WindowTexts::own_keys).
    QStringList own_keys() const;
    // Keys whose control was not found when registered: a fault of the window.
    QStringList unresolved_keys() const { return unresolved_; }

private:
    friend class WindowTexts;
    struct Entry {
        QString section;
        QString key;
        QPointer<const QObject> window;
        QString builtin;
        TextSetter set; // empty for a key the window's code reads through text()
        bool own = false;
    };
    void add(Entry entry);
    void set_entry(const Entry& e) const;
    void drop_dead_entries();

    std::vector<Entry> entries_;
    QStringList unresolved_;
    FileStamp stamp_;
    IniFile file_;
    int reads_ = 0;
    bool translated_ = false;
};

// The registration of one window's keys; the texts of the file last read are
// applied when the registration ends (windows built after the main window's
// last activation appear translated at once).
class WindowTexts {
public:
    WindowTexts(QWidget* window, const char* section);
    ~WindowTexts();
    WindowTexts(const WindowTexts&) = delete;
    WindowTexts& operator=(const WindowTexts&) = delete;

    // Keys whose control is found by its object name inside the window.
    WindowTexts& keys(std::initializer_list<const char*> keys);
    // The same for controls this program has beyond the translation files'
    // usual set (its own pages, panels and buttons): their keys stand in the
    // files beside the usual ones, in the same forms.
    WindowTexts& own_keys(std::initializer_list<const char*> keys);
    // A key naming a control of another object name (or of none).
    WindowTexts& bind(const char* key, QWidget* control);
    // A key bound to its own getter and setter (`own`: see own_keys).
    WindowTexts& add(const char* key, const TextGetter& get, const TextSetter& set, bool own = false);
    // A key the window's code reads through InterfaceTexts::text when it
    // composes the text (a caption switched between two texts at run time):
    // nothing is set, the key is only made known.
    WindowTexts& composed(const char* key, bool own = false);

    // A key of the translation files that this program has no control for: it
    // is known (the checker accepts it) and sets nothing.
    WindowTexts& without_control(const char* key, bool own = false);

private:
    void register_keys(std::initializer_list<const char*> keys, bool own);

    QWidget* window_;
    QString section_;
};

// The program's locale for what Qt writes itself (the calendar's month and day
// names): Polish, or English while a translation is in use.
QLocale program_locale();

// Finds the text a key names inside `window`: false when there is no such control.
bool resolve_key(QWidget* window, const QString& key, TextGetter& get, TextSetter& set);

} // namespace tx::ui
