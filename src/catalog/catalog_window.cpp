#include "catalog/catalog_window.h"
#include "core/server_warning.h"

#include "catalog/catalog_widgets.h"
#include "core/app_context.h"
#include "core/data_file.h"
#include "core/text_util.h"
#include "ui/line_edits.h"
#include "ui/named_widgets.h"
#include "ui/plain_text.h"
#include "ui/translation.h"

#include <QComboBox>
#include <QApplication>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace tx {

using catalog_ui::BusyCursor;
using ui::named;

namespace {} // namespace

bool is_enter_in_field(const QWidget* dialog, const QKeyEvent* event) {
    if (event->key() != Qt::Key_Return && event->key() != Qt::Key_Enter)
        return false;
    QWidget* f = dialog->focusWidget();
    return qobject_cast<QLineEdit*>(f) || qobject_cast<QComboBox*>(f);
}

// ---- edit dialog ---------------------------------------------------------------

CatalogEditDialog::CatalogEditDialog(AppContext& ctx, QWidget* parent) : QDialog(parent), ctx_(ctx) {
    setModal(true);
}

bool CatalogEditDialog::refuse_while_unreachable() {
    if (!server_unreachable || !server_unreachable())
        return false;
    ctx_.dialogs->error(server_unreachable_text());
    return true;
}

void CatalogEditDialog::keyPressEvent(QKeyEvent* event) {
    if (is_enter_in_field(this, event)) {
        focusNextChild();
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

// ---- catalogue window ----------------------------------------------------------

CatalogWindow::CatalogWindow(AppContext& ctx, const CatalogWindowSetup& setup, QWidget* parent)
    : QDialog(parent), ctx_(ctx), setup_(setup) {
    setObjectName(QLatin1String(setup.object_name));
    setWindowTitle(setup.title);
    setModal(true);
    resize(setup.size);

    BBadd = named(new QPushButton(setup.add_caption, this), "BBadd");
    BBdelete = named(new QPushButton(setup.delete_caption, this), "BBdelete");
    BBedit = named(new QPushButton(setup.edit_caption, this), "BBedit");
    SBcopy = named(new QToolButton(this), "SBcopy");
    SBcopy->setText(QStringLiteral("Kopiuj"));
    SBcopy->setToolTip(setup.copy_tip);
    SBprint = named(new QToolButton(this), "SBprint");
    SBprint->setText(QStringLiteral("Drukuj"));
    SBprint->setToolTip(setup.print_tip);
    search_label_ = named(new QLabel(QStringLiteral("Wyszukaj:"), this), setup.search_label_name);
    Esearch = named(new QLineEdit(this), "Esearch");
    Lsearch_enable = named(new QLabel(QStringLiteral(u"<wyszukiwanie włączone>"), this), "Lsearch_enable");
    Lsearch_enable->setTextFormat(Qt::PlainText);
    Lsearch_enable->hide();
    search_label_->setBuddy(Esearch);

    list_ = named(new QTreeWidget(this), setup.list_name);
    list_->setRootIsDecorated(false);
    list_->setUniformRowHeights(true);
    list_->setAlternatingRowColors(true);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->setHeaderLabels(setup.column_captions);
    for (int i = 0; i < setup.column_widths.size(); ++i)
        list_->setColumnWidth(i, setup.column_widths[i]);

    BBok = named(new QPushButton(QStringLiteral("Wybierz"), this), "BBok");
    BBcancel = named(new QPushButton(QStringLiteral("Anuluj"), this), "BBcancel");
    BBclose = named(new QPushButton(QStringLiteral("Zamknij"), this), "BBclose");
    for (QPushButton* b : {BBadd, BBdelete, BBedit, BBok, BBcancel, BBclose})
        b->setAutoDefault(false);

    auto* top = new QHBoxLayout;
    top->addWidget(BBadd);
    top->addWidget(BBedit);
    top->addWidget(BBdelete);
    top->addSpacing(12);
    top->addWidget(SBcopy);
    top->addWidget(SBprint);
    top->addStretch();
    auto* search = new QHBoxLayout;
    search->addWidget(search_label_);
    search->addWidget(Esearch, 1);
    search->addWidget(Lsearch_enable);
    search->addStretch();
    auto* bottom = new QHBoxLayout;
    bottom->addStretch();
    bottom->addWidget(BBok);
    bottom->addWidget(BBcancel);
    bottom->addWidget(BBclose);
    auto* col = new QVBoxLayout(this);
    col->addLayout(top);
    col->addLayout(search);
    col->addWidget(list_, 1);
    col->addLayout(bottom);

    connect(BBadd, &QPushButton::clicked, this, &CatalogWindow::on_add);
    connect(BBedit, &QPushButton::clicked, this, &CatalogWindow::on_edit);
    connect(BBdelete, &QPushButton::clicked, this, &CatalogWindow::on_delete);
    connect(SBcopy, &QToolButton::clicked, this, &CatalogWindow::on_copy);
    connect(SBprint, &QToolButton::clicked, this, &CatalogWindow::on_print_clicked);
    connect(BBok, &QPushButton::clicked, this, &CatalogWindow::on_pick);
    connect(BBcancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(BBclose, &QPushButton::clicked, this, &QDialog::reject);
    connect(list_, &QTreeWidget::itemDoubleClicked, this, &CatalogWindow::on_pick);
    connect(Esearch, &QLineEdit::textEdited, this, &CatalogWindow::on_search_edited);
}

const QString& CatalogWindow::catalog_file() const {
    return ctx_.data.*setup_.file;
}

bool CatalogWindow::open_for_management() {
    if (server_unreachable && server_unreachable()) {
        ctx_.dialogs->error(server_unreachable_text());
        return false;
    }
    ctx_.picking = false;
    activate();
    return true;
}

void CatalogWindow::open_for_picking() {
    ctx_.picking = true;
    activate();
}

void CatalogWindow::activate() {
    management_ = !ctx_.picking;
    editor_->server_unreachable = server_unreachable;
    clear_search();
    load_list();
    BBok->setVisible(!management_);
    BBcancel->setVisible(!management_);
    BBclose->setVisible(management_);
    // The picking hint in the translation's words (key "<list>_hint").
    list_->setToolTip(management_ ? QString()
                                  : ui::plain_tip(ui::InterfaceTexts::instance().text(
                                        QString::fromLatin1(setup_.object_name),
                                        QString::fromLatin1(setup_.list_name) + QStringLiteral("_hint"),
                                        setup_.pick_tip)));
    apply_operator_rights();
    Esearch->setFocus();
}

void CatalogWindow::apply_operator_rights() {
    if (!(operator_rights(ctx_.operator_name, ctx_.settings).*setup_.edit_right)) {
        BBdelete->setEnabled(false);
        BBedit->setEnabled(false);
    }
}

void CatalogWindow::done(int result) {
    QDialog::done(result);
    // The flag says "picking" whenever the catalogue is not being managed.
    if (management_)
        ctx_.picking = true;
}

bool CatalogWindow::search_active() const {
    return !Lsearch_enable->isHidden();
}

void CatalogWindow::follow_file() {
    if (!isVisible())
        return;
    const int row = selected_row();
    const QString code = row >= 0 ? row_code(row) : QString();
    const QString name = row >= 0 ? row_name(row) : QString();
    read_catalog(QFileInfo::exists(catalog_file()));
    QWidget* focus = QApplication::focusWidget();
    show_rows();
    for (int i = 0; i < row_count(); ++i)
        if (row_code(i) == code && row_name(i) == name) {
            select_row(i);
            break;
        }
    if (focus)
        focus->setFocus();
}

void CatalogWindow::clear_search() {
    Esearch->clear();
    Lsearch_enable->hide();
}

void CatalogWindow::load_list() {
    if (!QFileInfo::exists(catalog_file())) {
        read_catalog(false);
        show_rows();
        ctx_.dialogs->warning(setup_.file_missing);
    } else {
        BusyCursor busy;
        read_catalog(true);
        show_rows();
    }
    if (row_count() > 0)
        list_->setFocus();
}

// Refilling the list leaves the focus where it is: the search refills it on
// every key while the operator goes on typing.
void CatalogWindow::show_rows() {
    const QList<QTreeWidgetItem*> items = make_rows(search_active() ? Esearch->text() : QString());
    list_->setUpdatesEnabled(false);
    list_->clear();
    list_->addTopLevelItems(items);
    list_->setUpdatesEnabled(true);
    if (row_count() > 0)
        select_row(0);
}

int CatalogWindow::selected_row() const {
    const auto sel = list_->selectedItems();
    return sel.isEmpty() ? -1 : list_->indexOfTopLevelItem(sel.first());
}

void CatalogWindow::select_row(int row) {
    QTreeWidgetItem* item = list_->topLevelItem(row);
    if (!item)
        return;
    list_->setCurrentItem(item);
    item->setSelected(true);
    list_->scrollToItem(item);
}

void CatalogWindow::select_by_name(const QString& name) {
    for (int i = 0; i < row_count(); ++i) {
        if (row_name(i) == name) {
            select_row(i);
            list_->setFocus();
            return;
        }
    }
    ctx_.dialogs->error(setup_.name_missing);
}

void CatalogWindow::on_search_edited() {
    // The field shows capitals, Polish ones included, like the lines it is compared with.
    const QString upper = upper_pl(Esearch->text());
    ui::replace_text_keeping_cursor(Esearch, upper);
    if (upper.size() > 2) {
        Lsearch_enable->show();
        show_rows();
    } else if (search_active()) {
        Lsearch_enable->hide();
        show_rows();
    }
}

void CatalogWindow::on_add() {
    editor_->server_unreachable = server_unreachable;
    prepare_new();
    if (!ctx_.dialogs->run_modal(*editor_))
        return;
    const QString name = entered_name();
    if (!add_entered()) {
        ctx_.dialogs->error(write_error_text());
        return;
    }
    clear_search();
    load_list();
    select_by_name(name);
}

void CatalogWindow::on_edit() {
    const int row = selected_row();
    if (row < 0) {
        ctx_.dialogs->error(setup_.edit_unselected);
        return;
    }
    const QString old_code = row_code(row);
    const QString old_name = row_name(row);
    // Another station may have deleted the line since the list was read: an
    // editor opened with empty fields would lose the operator's work. The
    // store checks again, on the file as it is then.
    if (!in_file(old_code, old_name)) {
        ctx_.dialogs->error(setup_.row_gone);
        load_list();
        return;
    }
    editor_->server_unreachable = server_unreachable;
    prepare_existing(row);
    if (!ctx_.dialogs->run_modal(*editor_))
        return;
    const QString name = entered_name();
    const EditOutcome outcome =
        store_entered_edit(old_code, old_name, [this](const QList<FieldClash>& c) { return settle(c); });
    switch (outcome) {
    case EditOutcome::gone:
        ctx_.dialogs->error(setup_.row_gone);
        load_list();
        return;
    case EditOutcome::failed:
        // A change that did not reach the disk must not look stored.
        ctx_.dialogs->error(write_error_text());
        break;
    case EditOutcome::stored:
    case EditOutcome::unchanged:
    case EditOutcome::cancelled:
        break;
    }
    clear_search();
    load_list();
    if (outcome == EditOutcome::stored) {
        select_by_name(name);
        return;
    }
    for (int i = 0; i < row_count(); ++i)
        if (row_code(i) == old_code && row_name(i) == old_name) {
            select_row(i);
            break;
        }
}

ClashChoice CatalogWindow::settle(const QList<FieldClash>& clashes) const {
    QString text = QStringLiteral("Podczas edycji te same pola zmieniono na innym stanowisku:");
    for (const FieldClash& c : clashes)
        text += u'\r' + setup_.field_captions.value(c.field, QStringLiteral("pole %1").arg(c.field + 1)) +
                QStringLiteral(": tam \u201E%1\u201D, tutaj \u201E%2\u201D").arg(c.theirs, c.mine);
    text += QStringLiteral("\rZapisać wartości wprowadzone tutaj? (Nie: zostają wartości z innego stanowiska, "
                           "a pozostałe zmiany są zapisywane; Anuluj: nic nie jest zapisywane.)");
    switch (ctx_.dialogs->ask_yes_no_cancel(text)) {
    case Answer::Yes:
        return ClashChoice::mine;
    case Answer::No:
        return ClashChoice::theirs;
    default:
        return ClashChoice::cancel;
    }
}

void CatalogWindow::on_delete() {
    const int row = selected_row();
    if (row < 0) {
        ctx_.dialogs->error(ctx_.msg(setup_.unselected_key));
        return;
    }
    const QString code = row_code(row);
    const QString name = row_name(row);
    if (!ctx_.dialogs->ask_yes_no(ctx_.msg(setup_.confirm_delete_key) + u' ' + code + QStringLiteral(" ?"))) {
        list_->setFocus();
        return;
    }
    if (!remove(code, name))
        ctx_.dialogs->error(write_error_text());
    clear_search();
    load_list();
    if (row_count() > 0)
        select_row(std::min(row, row_count() - 1));
    list_->setFocus();
}

void CatalogWindow::on_copy() {
    BusyCursor busy;
    ctx_.clipboard->set_text(clipboard_text());
}

void CatalogWindow::on_print_clicked() {
    print();
}

void CatalogWindow::on_pick() {
    if (management_)
        return;
    if (selected_row() < 0) {
        ctx_.dialogs->error(ctx_.msg(setup_.unselected_key));
        return;
    }
    accept();
}

} // namespace tx
