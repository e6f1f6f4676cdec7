/*
 * Lets the operator be chosen and the password checked at start, and lets operators be added,
 * deleted and given new passwords from the settings. The list widget is rebuilt from the
 * OperatorStore in the store's own order, so a list row number is used directly as a store row.
 * The same dialog serves both modes: set_management swaps the tool panel and the OK/Cancel pair
 * for a single closing OK. run_login tries the command-line parameters first and falls back to the
 * modal window, then records the operator and publishes a login event.
 */
#include "catalog/login_window.h"

#include "catalog/operator_rights.h"
#include "core/app_context.h"
#include "ui/named_widgets.h"
#include "ui/translation.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>

namespace tx {

namespace {

QToolButton* icon_tool(QWidget* parent, const char* name, QStyle::StandardPixmap icon, const QString& hint) {
    // Takes the icon from the parent's style, so the icons match the platform theme.
    auto* b = ui::named_tool(parent, name, {}, hint);
    b->setIcon(parent->style()->standardIcon(icon));
    return b;
}

} // namespace

TFlogin::TFlogin(AppContext& ctx, QWidget* parent) : QDialog(parent), ctx_(ctx), store_(ctx) {
    setObjectName(QStringLiteral("Flogin"));
    setWindowTitle(QStringLiteral("Wybierz operatora"));
    resize(320, 360);

    Ptop = new QWidget(this);
    Ptop->setObjectName(QStringLiteral("Ptop"));
    SBadd = icon_tool(Ptop, "SBadd", QStyle::SP_FileDialogNewFolder, QStringLiteral("dodaj operatora"));
    SBdelete = icon_tool(Ptop, "SBdelete", QStyle::SP_TrashIcon, QStringLiteral("usuń operatora (del)"));
    SBchange_password = icon_tool(Ptop, "SBchange_password", QStyle::SP_FileDialogDetailedView,
                                  QStringLiteral("zmień hasło"));
    auto* top = new QHBoxLayout(Ptop);
    top->setContentsMargins(0, 0, 0, 0);
    top->addWidget(SBadd);
    top->addWidget(SBdelete);
    top->addWidget(SBchange_password);
    top->addStretch();

    LVuser = new QTreeWidget(this);
    LVuser->setObjectName(QStringLiteral("LVuser"));
    LVuser->setColumnCount(1);
    LVuser->setHeaderLabels({QStringLiteral("Imię i nazwisko")});
    LVuser->setRootIsDecorated(false);
    LVuser->setSelectionMode(QAbstractItemView::SingleSelection);
    LVuser->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Lets eventFilter catch the Delete key on the list.
    LVuser->installEventFilter(this);

    BBok = ui::named_button(this, "BBok", QStringLiteral("OK"));
    BBcancel = ui::named_button(this, "BBcancel", QStringLiteral("Anuluj"));
    // Has the same caption as BBok but only accepts the dialog; set_management shows exactly one
    // of the two.
    BBclose = ui::named_button(this, "BBclose", QStringLiteral("OK"));
    auto* bottom = new QHBoxLayout;
    bottom->addStretch();
    bottom->addWidget(BBok);
    bottom->addWidget(BBcancel);
    bottom->addWidget(BBclose);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Ptop);
    layout->addWidget(LVuser);
    layout->addLayout(bottom);

    connect(BBok, &QPushButton::clicked, this, &TFlogin::on_ok);
    connect(BBcancel, &QPushButton::clicked, this, &TFlogin::on_cancel);
    connect(BBclose, &QPushButton::clicked, this, &QDialog::accept);
    connect(SBadd, &QToolButton::clicked, this, &TFlogin::on_add);
    connect(SBdelete, &QToolButton::clicked, this, &TFlogin::on_delete);
    connect(SBchange_password, &QToolButton::clicked, this, &TFlogin::on_change_password);
    connect(LVuser, &QTreeWidget::itemDoubleClicked, this, &TFlogin::on_ok);

    // Starts in login mode, with the tool panel hidden.
    set_management(false);
    ui::WindowTexts(this, "Flogin").keys({"Caption", "LVuser.Columns[0]", "BBok", "BBcancel"});
}

void TFlogin::set_management(bool management) {
    management_ = management;
    Ptop->setVisible(management);
    BBok->setVisible(!management);
    BBcancel->setVisible(!management);
    BBclose->setVisible(management);
    // The default button follows the mode, so Enter logs in or closes the dialog to match what is
    // shown.
    BBok->setDefault(!management);
    BBclose->setDefault(management);
}

// The list is read at each opening: operators added or removed at another
// station since are there.
void TFlogin::reload() {
    store_.load();
    fill_list();
}

void TFlogin::open_for_login() {
    reload();
    set_management(false);
    focus_first_row();
}

void TFlogin::open_for_management() {
    reload();
    set_management(true);
    focus_first_row();
}

void TFlogin::fill_list() {
    // Rows are appended in store order, which keeps a row's index equal to its store index. on_ok,
    // on_delete and on_change_password all rely on that.
    LVuser->clear();
    QList<QTreeWidgetItem*> items;
    items.reserve(store_.size());
    for (const OperatorEntry& e : store_.entries())
        items << new QTreeWidgetItem(QStringList{e.name});
    LVuser->addTopLevelItems(items);
}

int TFlogin::selected_row() const {
    const auto selected = LVuser->selectedItems();
    return selected.isEmpty() ? -1 : LVuser->indexOfTopLevelItem(selected.first());
}

void TFlogin::select_row(int row) {
    // topLevelItem gives null for any row out of range, including -1. A failed lookup such as
    // store_.find of a vanished name therefore just clears the selection.
    if (QTreeWidgetItem* item = LVuser->topLevelItem(row)) {
        LVuser->setCurrentItem(item);
        item->setSelected(true);
        LVuser->scrollToItem(item);
    } else {
        LVuser->clearSelection();
    }
}

void TFlogin::focus_list() {
    LVuser->setFocus(Qt::OtherFocusReason);
}

void TFlogin::focus_first_row() {
    select_row(0);
    focus_list();
}

void TFlogin::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Runs on every showing, so the first row is selected even when the dialog reappears after an
    // earlier choice.
    focus_first_row();
}

bool TFlogin::eventFilter(QObject* watched, QEvent* event) {
    // Delete acts only in management mode; the event is consumed so the list does not handle the
    // key too.
    if (watched == LVuser && event->type() == QEvent::KeyPress && management_ &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete) {
        on_delete();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

bool TFlogin::try_command_line_login(const QStringList& args) {
    // Anything but exactly a name and a password fails silently, and the window is used instead.
    if (args.size() != 2)
        return false;
    const int row = store_.find(args[0]);
    if (row < 0) {
        ctx_.dialogs->error(QStringLiteral("Błędny użytkownik: ") + args[0]);
        return false;
    }
    // The password must match exactly: the typed text is not clipped here as on_add clips it.
    if (store_.at(row).password != args[1]) {
        ctx_.dialogs->error(ctx_.msg(u"M_FLOGIN_WRONG_PASSWORD"));
        return false;
    }
    // The name as typed is the operator from now on, so a differently cased
    // "administrator" is an ordinary operator.
    logged_in_name_ = args[0];
    login_pending_ = false;
    return true;
}

void TFlogin::on_ok() {
    const int row = selected_row();
    if (row < 0) {
        ctx_.dialogs->error(ctx_.msg(u"M_FLOGIN_NONE_USER_SELECTED"));
        return;
    }
    // Once a login has succeeded, OK and a double-click just close the dialog without asking for a
    // password again.
    if (login_pending_) {
        const auto typed = ctx_.dialogs->input(ctx_.msg(u"M_FLOGIN_PASSWORD"),
                                               ctx_.msg(u"M_FLOGIN_ENTER_PASSWORD"), QString(), true);
        // A cancelled password box leaves the dialog open with no error.
        if (!typed)
            return;
        if (*typed != store_.at(row).password) {
            ctx_.dialogs->error(ctx_.msg(u"M_FLOGIN_WRONG_PASSWORD"));
            return;
        }
        logged_in_name_ = store_.at(row).name;
        login_pending_ = false;
    }
    accept();
}

void TFlogin::on_cancel() {
    reject();
}

void TFlogin::on_add() {
    const auto typed_name =
        ctx_.dialogs->input(ctx_.msg(u"M_FLOGIN_NEW_USER"), ctx_.msg(u"M_FLOGIN_ENTER_USER_NAME"), QString(),
                            false, operator_text_max);
    if (!typed_name)
        return;
    // The name is clipped before the check, so the blank and duplicate tests see the text that
    // would be stored.
    const QString name = OperatorStore::clip(*typed_name);
    switch (store_.check_new_name(name)) {
    case OperatorStore::NameCheck::Blank:
        ctx_.dialogs->error(ctx_.msg(u"M_FLOGIN_WRONG_USER_NAME"));
        return;
    case OperatorStore::NameCheck::Exists:
        ctx_.dialogs->error(ctx_.msg(u"M_FLOGIN_USER_ALREADY_EXISTS"));
        return;
    case OperatorStore::NameCheck::Ok:
        break;
    }
    const auto typed_password =
        ctx_.dialogs->input(ctx_.msg(u"M_FLOGIN_PASSWORD"), ctx_.msg(u"M_FLOGIN_ENTER_PASSWORD_NEW_USER"),
                            QString(), true, operator_text_max);
    if (!typed_password)
        return;
    const QString password = OperatorStore::clip(*typed_password);
    if (OperatorStore::is_blank(password)) {
        ctx_.dialogs->error(ctx_.msg(u"M_FLOGIN_PASSWORD_CANT_BE_EMPTY"));
        return;
    }
    int row = -1;
    // add reports the new entry's row through the pointer. If the row stays -1, select_row clears
    // the selection.
    store_.add(name, password, &row);
    fill_list();
    select_row(row);
    focus_list();
}

void TFlogin::on_change_password() {
    const int row = selected_row();
    if (row < 0) {
        ctx_.dialogs->error(ctx_.msg(u"M_FLOGIN_NONE_USER_SELECTED"));
        return;
    }
    const auto typed =
        ctx_.dialogs->input(ctx_.msg(u"M_FLOGIN_CHANGE_PASSWORD"), ctx_.msg(u"M_FLOGIN_ENTER_NEW_PASSWORD"),
                            QString(), true, operator_text_max);
    if (!typed)
        return;
    // The blank test runs on the clipped text, but set_password is given the text as typed.
    if (OperatorStore::is_blank(OperatorStore::clip(*typed))) {
        ctx_.dialogs->error(ctx_.msg(u"M_FLOGIN_PASSWORD_CANT_BE_EMPTY"));
        return;
    }
    // The name is kept before the change so the row can be found again by name once the list is
    // rebuilt.
    const QString name_before = store_.at(row).name;
    store_.set_password(name_before, *typed);
    fill_list();
    select_row(store_.find(name_before));
}

void TFlogin::on_delete() {
    const int row = selected_row();
    if (row < 0) {
        ctx_.dialogs->error(ctx_.msg(u"M_FLOGIN_NONE_USER_SELECTED"));
        return;
    }
    const QString name = store_.at(row).name;
    // The confirmation comes before the administrator check, so confirming the deletion of the
    // administrator ends in an error.
    if (!ctx_.dialogs->ask_yes_no(ctx_.msg(u"M_FLOGIN_CONFIRM_DELETE_USER") + QStringLiteral(" \"") + name +
                                  QStringLiteral("\"?"))) {
        focus_list();
        return;
    }
    if (is_administrator_name(name)) {
        ctx_.dialogs->error(ctx_.msg(u"M_FLOGIN_ADMIN_CANT_BE_DELETED"));
        focus_list();
        return;
    }
    store_.remove(name);
    fill_list();
    // Keeps the same row position, clamped to the new last row. For example, deleting row 4 of
    // five selects row 3. The size test avoids min with -1 once the list is empty.
    if (store_.size() > 0)
        select_row(std::min(row, store_.size() - 1));
    focus_list();
}

bool run_login(AppContext& ctx, TFlogin& form, const QStringList& args) {
    form.open_for_login();
    // A failed command-line login falls back to the window; cancelling the window returns false
    // and leaves ctx.operator_name unchanged.
    if (!form.try_command_line_login(args) && !ctx.dialogs->run_modal(form))
        return false;
    ctx.operator_name = form.logged_in_name();
    StationEvent login;
    login.kind = StationEvent::Kind::login;
    // Other parts of the program learn of the login only through this event, published after
    // operator_name is set.
    ctx.publish(login);
    return true;
}

} // namespace tx
