/*
 * Registers each window's translatable texts and applies the translation file to them. WindowTexts
 * turns every key into a getter and setter pair through resolve_key, calls the getter once to
 * record the built-in text, and stores an entry in the process-wide InterfaceTexts. apply_file
 * reads the file again only when FileStamp reports a change, then sets every entry from the file's
 * value or its built-in text. Entries hold their window through QPointer, and an entry whose
 * window has been destroyed is dropped on the next add or apply.
 */
#include "ui/translation.h"
#include "ui/plain_text.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QRegularExpression>
#include <QStackedWidget>
#include <QTextDocument>
#include <QTabWidget>
#include <QWidget>
#include <algorithm>

namespace tx::ui {

bool FileStamp::changed(const QString& path) {
    const QFileInfo info(path);
    // A missing file is stamped with size -1 and no time, so its disappearance differs from any
    // stamp of an existing file.
    Stamp now{path, info.exists(), info.exists() ? info.size() : -1,
              info.exists() ? info.lastModified() : QDateTime()};
    if (last_ && *last_ == now)
        return false;
    // A file there but not to be opened now (another station writing it, say)
    // is not taken as read: the texts in use stay, and the next call tries again.
    if (now.exists && !QFile(path).open(QIODevice::ReadOnly))
        return false;
    // The stamp is kept only after the file has opened (or when it is absent), so a failed open
    // leaves `last_` as it was and the next call compares against it again.
    last_ = now;
    return true;
}

QLocale program_locale() {
    // The choice follows translated(), that is, whether the file existed when it was last read.
    return InterfaceTexts::instance().translated() ? QLocale(QLocale::English, QLocale::UnitedKingdom)
                                                   : QLocale(QLocale::Polish, QLocale::Poland);
}

InterfaceTexts& InterfaceTexts::instance() {
    static InterfaceTexts texts;
    return texts;
}

void InterfaceTexts::apply_file(const QString& tr_i_path) {
    if (stamp_.changed(tr_i_path)) {
        file_ = IniFile::load(tr_i_path);
        // translated_ follows the existence of the file at this read. It does not change between
        // reads.
        translated_ = QFileInfo::exists(tr_i_path);
        ++reads_;
    }
    // Texts are set on every call, whether or not the file changed. A setter whose text is
    // unchanged can return early, as TitledTableModel::setHeaderData does.
    drop_dead_entries();
    for (const Entry& e : entries_)
        set_entry(e);
}

void InterfaceTexts::apply_window(const QObject* window) const {
    // Only the entries of the given window are set; this is called as its registration ends.
    for (const Entry& e : entries_)
        if (e.window == window)
            set_entry(e);
}

QString InterfaceTexts::text(const QString& section, const QString& key, const QString& builtin) const {
    // The file's value is used, and the built-in text when the key is missing.
    return file_.value(section, key, builtin);
}

QStringList InterfaceTexts::known_keys() const {
    QStringList keys;
    for (const Entry& e : entries_)
        if (e.window)
            keys.append(e.section + u'\t' + e.key);
    // Sorting gives a stable order. The same key registered by two live instances of one window
    // appears once after removeDuplicates.
    keys.sort();
    keys.removeDuplicates();
    return keys;
}

QStringList InterfaceTexts::own_keys() const {
    QStringList keys;
    for (const Entry& e : entries_)
        if (e.window && e.own)
            keys.append(e.section + u'\t' + e.key);
    keys.sort();
    keys.removeDuplicates();
    return keys;
}

void InterfaceTexts::add(Entry entry) {
    // Pruning on every add keeps the table from growing as windows are opened and closed.
    drop_dead_entries();
    entries_.push_back(std::move(entry));
}

void InterfaceTexts::set_entry(const Entry& e) const {
    // Entries made by composed or without_control have no setter and change nothing.
    if (e.window && e.set)
        e.set(file_.value(e.section, e.key, e.builtin));
}

void InterfaceTexts::drop_dead_entries() {
    std::erase_if(entries_, [](const Entry& e) { return !e.window; });
}

namespace {

// The control of that name inside the window, not looking into the window's
// own dialogs (they register their keys under their own sections).
QWidget* find_control(QWidget* window, const QString& name) {
    // The search goes breadth-first, level by level, so the match nearest the window wins. A child
    // that is itself a window is skipped along with everything below it.
    QList<QWidget*> level{window};
    while (!level.isEmpty()) {
        QList<QWidget*> next;
        for (QWidget* w : level)
            for (QObject* o : w->children())
                if (auto* c = qobject_cast<QWidget*>(o); c && !c->isWindow()) {
                    if (c->objectName() == name)
                        return c;
                    next.append(c);
                }
        level = next;
    }
    return nullptr;
}

// The tab widget whose page the control is, with the page's index.
QTabWidget* tab_of_page(QWidget* page, int& index) {
    // A QTabWidget keeps its pages in an internal QStackedWidget, so a page's parent is the stack
    // and the stack's parent is the tab widget. Otherwise the index stays -1.
    auto* stack = qobject_cast<QStackedWidget*>(page->parentWidget());
    auto* tabs = stack ? qobject_cast<QTabWidget*>(stack->parentWidget()) : nullptr;
    index = tabs ? tabs->indexOf(page) : -1;
    return index >= 0 ? tabs : nullptr;
}

bool resolve_column(QWidget* control, int i, TextGetter& get, TextSetter& set) {
    auto* view = qobject_cast<QAbstractItemView*>(control);
    if (!view || !view->model() || i >= view->model()->columnCount())
        return false;
    // The model is asked each time: a view may be given another model later.
    QPointer<QAbstractItemView> v(view);
    // The QPointer lets the closures outlive the view. Once it is deleted, the getter returns an
    // empty text and the setter does nothing.
    get = [v, i] { return v ? v->model()->headerData(i, Qt::Horizontal).toString() : QString(); };
    set = [v, i](const QString& t) {
        if (v)
            v->model()->setHeaderData(i, Qt::Horizontal, t);
    };
    return true;
}

bool resolve_item(QWidget* control, int i, TextGetter& get, TextSetter& set) {
    if (auto* combo = qobject_cast<QComboBox*>(control)) {
        if (i >= combo->count())
            return false;
        QPointer<QComboBox> c(combo);
        get = [c, i] { return c ? c->itemText(i) : QString(); };
        set = [c, i](const QString& t) {
            if (c)
                c->setItemText(i, t);
        };
        return true;
    }
    // A radio group: its buttons in the order they were made.
    const auto buttons = control->findChildren<QAbstractButton*>(Qt::FindDirectChildrenOnly);
    if (i >= buttons.size())
        return false;
    QPointer<QAbstractButton> b(buttons[i]);
    get = [b] { return b ? b->text() : QString(); };
    set = [b](const QString& t) {
        if (b)
            b->setText(t);
    };
    return true;
}

bool resolve_caption(QWidget* control, TextGetter& get, TextSetter& set) {
    QPointer<QWidget> c(control);
    int page = -1;
    if (QTabWidget* tabs = tab_of_page(control, page)) {
        QPointer<QTabWidget> t(tabs);
        // The page's index is looked up on each call, so the tab's position is found again even
        // after tabs have been moved or inserted.
        get = [t, c] { return t && c ? t->tabText(t->indexOf(c)) : QString(); };
        set = [t, c](const QString& s) {
            if (t && c)
                t->setTabText(t->indexOf(c), s);
        };
    } else if (qobject_cast<QLabel*>(control)) {
        get = [c] { return c ? static_cast<QLabel*>(c.data())->text() : QString(); };
        set = [c](const QString& s) {
            if (!c)
                return;
            // The plain format is set before the text, so a translated text is never taken for
            // rich text.
            static_cast<QLabel*>(c.data())->setTextFormat(Qt::PlainText);
            static_cast<QLabel*>(c.data())->setText(s);
        };
    } else if (qobject_cast<QAbstractButton*>(control)) {
        get = [c] { return c ? static_cast<QAbstractButton*>(c.data())->text() : QString(); };
        set = [c](const QString& s) {
            if (c)
                static_cast<QAbstractButton*>(c.data())->setText(s);
        };
    } else if (qobject_cast<QGroupBox*>(control)) {
        get = [c] { return c ? static_cast<QGroupBox*>(c.data())->title() : QString(); };
        set = [c](const QString& s) {
            if (c)
                static_cast<QGroupBox*>(c.data())->setTitle(s);
        };
    } else {
        return false;
    }
    return true;
}

} // namespace

bool resolve_key(QWidget* window, const QString& key, TextGetter& get, TextSetter& set) {
    QPointer<QWidget> w(window);
    if (key == u"Caption") {
        get = [w] { return w ? w->windowTitle() : QString(); };
        set = [w](const QString& t) {
            if (w)
                w->setWindowTitle(t);
        };
        return true;
    }
    // A key such as "LVlast.Columns[0]" captures the object name "LVlast", the kind "Columns" and
    // the index 0.
    static const QRegularExpression indexed(QStringLiteral(R"(^(\w+)\.(Columns|Items)\[(\d+)\]$)"));
    if (const auto m = indexed.match(key); m.hasMatch()) {
        QWidget* control = find_control(window, m.captured(1));
        const int i = m.captured(3).toInt();
        if (!control)
            return false;
        return m.captured(2) == u"Columns" ? resolve_column(control, i, get, set)
                                           : resolve_item(control, i, get, set);
    }
    if (key.endsWith(u"_hint")) {
        // "BBtare_hint" names the control "BBtare": chopped(5) removes the suffix.
        QPointer<QWidget> c(find_control(window, key.chopped(5)));
        if (!c)
            return false;
        get = [c] { return c ? c->toolTip() : QString(); };
        set = [c](const QString& t) {
            if (c)
                c->setToolTip(plain_tip(t));
        };
        return true;
    }
    // Any other key is an object name whose caption is chosen by the control's type in
    // resolve_caption.
    QWidget* control = find_control(window, key);
    return control && resolve_caption(control, get, set);
}

WindowTexts::WindowTexts(QWidget* window, const char* section)
    : window_(window), section_(QString::fromLatin1(section)) {}

WindowTexts::~WindowTexts() {
    // A translated text is shown as typed: a label or a tip that took it for
    // rich text would load the pictures it names (and a file such as
    // /dev/zero never ends).
    if (window_)
        for (QLabel* label : window_->findChildren<QLabel*>())
            if (label->textFormat() == Qt::AutoText)
                label->setTextFormat(Qt::PlainText);
    // A WindowTexts used as a temporary in a chained call is destroyed at the end of that
    // statement, so the window gets its texts once, after all its keys are registered.
    InterfaceTexts::instance().apply_window(window_);
}

QString plain_tip(const QString& text) {
    // Text that Qt would treat as rich text is converted into markup that shows the characters as
    // typed. Other text passes unchanged.
    return Qt::mightBeRichText(text) ? Qt::convertFromPlainText(text, Qt::WhiteSpaceNormal) : text;
}

WindowTexts& WindowTexts::keys(std::initializer_list<const char*> keys) {
    register_keys(keys, false);
    return *this;
}

WindowTexts& WindowTexts::own_keys(std::initializer_list<const char*> keys) {
    register_keys(keys, true);
    return *this;
}

void WindowTexts::register_keys(std::initializer_list<const char*> keys, bool own) {
    for (const char* k : keys) {
        const QString key = QString::fromLatin1(k);
        TextGetter get;
        TextSetter set;
        // get() runs once here, and what it returns becomes the entry's built-in text.
        if (resolve_key(window_, key, get, set))
            InterfaceTexts::instance().add({section_, key, window_, get(), set, own});
        else
            InterfaceTexts::instance().unresolved_.append(section_ + u'\t' + key);
    }
}

WindowTexts& WindowTexts::bind(const char* key, QWidget* control) {
    TextGetter get;
    TextSetter set;
    // bind resolves only the caption forms, so a control of any other kind, or a null control,
    // ends as unresolved.
    if (control && resolve_caption(control, get, set))
        InterfaceTexts::instance().add({section_, QString::fromLatin1(key), window_, get(), set});
    else
        InterfaceTexts::instance().unresolved_.append(section_ + u'\t' + QString::fromLatin1(key));
    return *this;
}

WindowTexts& WindowTexts::add(const char* key, const TextGetter& get, const TextSetter& set, bool own) {
    InterfaceTexts::instance().add({section_, QString::fromLatin1(key), window_, get(), set, own});
    return *this;
}

WindowTexts& WindowTexts::composed(const char* key, bool own) {
    return without_control(key, own);
}

WindowTexts& WindowTexts::without_control(const char* key, bool own) {
    // The entry has an empty built-in text and no setter. It only makes the key known to
    // known_keys and own_keys.
    InterfaceTexts::instance().add({section_, QString::fromLatin1(key), window_, QString(), {}, own});
    return *this;
}

} // namespace tx::ui
