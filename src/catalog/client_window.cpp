#include "catalog/client_window.h"

#include "app/app_context.h"
#include "app/data_file.h"
#include "app/text_util.h"
#include "catalog/client_edit_window.h"
#include "catalog/operator_rights.h"
#include "print/table_listing.h"

#include <QApplication>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace tx {

namespace {

const QString server_message =
    QStringLiteral(u"Błąd! Brak połączenia z serwerem! Proszę spróbować ponownie za chwilę!");

// The wait cursor for the duration of a long list operation.
class BusyCursor {
public:
    BusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusyCursor() { QApplication::restoreOverrideCursor(); }
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;
};

template <class W> W* named(W* w, const char* name) {
    w->setObjectName(QLatin1String(name));
    return w;
}

} // namespace

TFclient::TFclient(AppContext& ctx, QWidget* parent) : QDialog(parent), ctx_(ctx) {
    setObjectName(QStringLiteral("Fclient"));
    setWindowTitle(QStringLiteral(u"Baza kontrahentów"));
    setModal(true);
    resize(900, 560);

    BBadd = named(new QPushButton(QStringLiteral("Dodaj nowego kontrahenta"), this), "BBadd");
    BBdelete = named(new QPushButton(QStringLiteral(u"Usuń wskazanego kontrahenta"), this), "BBdelete");
    BBedit = named(new QPushButton(QStringLiteral("Edytuj kontrahenta"), this), "BBedit");
    SBcopy = named(new QToolButton(this), "SBcopy");
    SBcopy->setText(QStringLiteral("Kopiuj"));
    SBcopy->setToolTip(QStringLiteral(u"Kopiuj tabelę kontrahentów do schowka"));
    SBprint = named(new QToolButton(this), "SBprint");
    SBprint->setText(QStringLiteral("Drukuj"));
    SBprint->setToolTip(QStringLiteral(u"Drukuj tabelę kontrahentów"));
    Lsearch_client = named(new QLabel(QStringLiteral("Wyszukaj:"), this), "Lsearch_client");
    Esearch = named(new QLineEdit(this), "Esearch");
    Lsearch_enable = named(new QLabel(QStringLiteral(u"<wyszukiwanie włączone>"), this), "Lsearch_enable");
    Lsearch_enable->setTextFormat(Qt::PlainText);
    Lsearch_enable->hide();
    Lsearch_client->setBuddy(Esearch);

    LVclient = named(new QTreeWidget(this), "LVclient");
    LVclient->setRootIsDecorated(false);
    LVclient->setUniformRowHeights(true);
    LVclient->setAlternatingRowColors(true);
    LVclient->setSelectionMode(QAbstractItemView::SingleSelection);
    LVclient->setHeaderLabels({QStringLiteral("Kod"), QStringLiteral(u"Skrót"),
                               QStringLiteral("Nazwa kontrahenta"), QStringLiteral("Adres"),
                               QStringLiteral("Tel./fax"), QStringLiteral("NIP"), QStringLiteral("Regon")});
    const int widths[] = {60, 110, 260, 220, 100, 100, 100};
    for (int i = 0; i < 7; ++i)
        LVclient->setColumnWidth(i, widths[i]);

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
    search->addWidget(Lsearch_client);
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
    col->addWidget(LVclient, 1);
    col->addLayout(bottom);

    Fclient_edit = new TFclient_edit(ctx_, this);

    connect(BBadd, &QPushButton::clicked, this, &TFclient::on_add);
    connect(BBedit, &QPushButton::clicked, this, &TFclient::on_edit);
    connect(BBdelete, &QPushButton::clicked, this, &TFclient::on_delete);
    connect(SBcopy, &QToolButton::clicked, this, &TFclient::on_copy);
    connect(SBprint, &QToolButton::clicked, this, &TFclient::on_print_clicked);
    connect(BBok, &QPushButton::clicked, this, &TFclient::on_pick);
    connect(BBcancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(BBclose, &QPushButton::clicked, this, &QDialog::reject);
    connect(LVclient, &QTreeWidget::itemDoubleClicked, this, &TFclient::on_pick);
    connect(Esearch, &QLineEdit::textEdited, this, &TFclient::on_search_edited);
}

TFclient::~TFclient() = default;

bool TFclient::open_for_management() {
    if (server_unreachable && server_unreachable()) {
        ctx_.dialogs->error(server_message);
        return false;
    }
    ctx_.picking = false;
    activate();
    return true;
}

void TFclient::open_for_picking() {
    ctx_.picking = true;
    activate();
}

void TFclient::activate() {
    management_ = !ctx_.picking;
    Fclient_edit->server_unreachable = server_unreachable;
    clear_search();
    load_list();
    BBok->setVisible(!management_);
    BBcancel->setVisible(!management_);
    BBclose->setVisible(management_);
    LVclient->setToolTip(management_ ? QString() : QStringLiteral(u"Kliknij dwukrotnie aby wybrać klienta"));
    apply_operator_rights();
    Esearch->setFocus();
}

void TFclient::apply_operator_rights() {
    if (!operator_rights(ctx_.operator_name, ctx_.settings).client_edit_enabled) {
        BBdelete->setEnabled(false);
        BBedit->setEnabled(false);
    }
}

void TFclient::done(int result) {
    QDialog::done(result);
    // The flag says "picking" whenever the catalogue is not being managed.
    if (management_)
        ctx_.picking = true;
}

bool TFclient::search_active() const {
    return !Lsearch_enable->isHidden();
}

void TFclient::clear_search() {
    Esearch->clear();
    Lsearch_enable->hide();
}

void TFclient::load_list() {
    if (!QFileInfo::exists(ctx_.data.klient)) {
        catalog_ = {};
        show_rows();
        ctx_.dialogs->warning(QStringLiteral("Nie znaleziono pliku z kontrahentami!"));
        return;
    }
    BusyCursor busy;
    catalog_ = load_client_catalog(ctx_.data.klient).value_or(client_catalog{});
    show_rows();
}

void TFclient::show_rows() {
    rows_ = filter_clients(catalog_, search_active() ? Esearch->text() : QString());
    sort_clients_by_name(rows_);
    LVclient->setUpdatesEnabled(false);
    LVclient->clear();
    QList<QTreeWidgetItem*> items;
    items.reserve(rows_.size());
    for (const client_record& r : rows_)
        items.push_back(
            new QTreeWidgetItem({r.code, r.short_name, r.name, r.address, r.tel, r.nip, r.regon}));
    LVclient->addTopLevelItems(items);
    LVclient->setUpdatesEnabled(true);
    if (!rows_.isEmpty()) {
        select_row(0);
        LVclient->setFocus();
    }
}

int TFclient::selected_row() const {
    const auto sel = LVclient->selectedItems();
    return sel.isEmpty() ? -1 : LVclient->indexOfTopLevelItem(sel.first());
}

void TFclient::select_row(int row) {
    QTreeWidgetItem* item = LVclient->topLevelItem(row);
    if (!item)
        return;
    LVclient->setCurrentItem(item);
    item->setSelected(true);
    LVclient->scrollToItem(item);
}

std::optional<client_record> TFclient::picked() const {
    int row = selected_row();
    if (row < 0 || row >= rows_.size())
        return std::nullopt;
    return rows_[row];
}

void TFclient::select_by_name(const QString& name) {
    for (qsizetype i = 0; i < rows_.size(); ++i) {
        if (rows_[i].name == name) {
            select_row(int(i));
            LVclient->setFocus();
            return;
        }
    }
    ctx_.dialogs->error(QStringLiteral(u"Błąd!? Brak kontrahenta."));
}

void TFclient::on_search_edited() {
    // The field shows capitals, Polish ones included, like the lines it is compared with.
    const int cursor = Esearch->cursorPosition();
    const QString upper = upper_pl(Esearch->text());
    if (upper != Esearch->text()) {
        Esearch->setText(upper);
        Esearch->setCursorPosition(cursor);
    }
    if (upper.size() > 2) {
        Lsearch_enable->show();
        show_rows();
    } else if (search_active()) {
        Lsearch_enable->hide();
        show_rows();
    }
}

void TFclient::on_add() {
    client_record fresh;
    fresh.code = QString::number(next_client_code(ctx_.data.klient));
    Fclient_edit->server_unreachable = server_unreachable;
    Fclient_edit->prepare(fresh);
    if (!ctx_.dialogs->run_modal(*Fclient_edit))
        return;
    const client_record r = Fclient_edit->record();
    if (!add_client(ctx_.data.klient, r)) {
        ctx_.dialogs->error(write_error_text());
        return;
    }
    clear_search();
    load_list();
    select_by_name(r.name);
}

void TFclient::on_edit() {
    const int row = selected_row();
    if (row < 0) {
        ctx_.dialogs->error(QStringLiteral("Nie wskazano kontrahenta!"));
        return;
    }
    const client_record old = rows_[row];
    Fclient_edit->server_unreachable = server_unreachable;
    Fclient_edit->prepare(find_client(ctx_.data.klient, old.code, old.name).value_or(client_record{}));
    if (!ctx_.dialogs->run_modal(*Fclient_edit))
        return;
    const client_record r = Fclient_edit->record();
    const bool stored = edit_client(ctx_.data.klient, old.code, old.name, r);
    // A change that did not reach the disk must not look stored.
    if (!stored)
        ctx_.dialogs->error(write_error_text());
    clear_search();
    load_list();
    if (stored)
        select_by_name(r.name);
    else
        for (qsizetype i = 0; i < rows_.size(); ++i)
            if (rows_[i].code == old.code && rows_[i].name == old.name) {
                select_row(int(i));
                break;
            }
}

void TFclient::on_delete() {
    const int row = selected_row();
    if (row < 0) {
        ctx_.dialogs->error(ctx_.msg(u"M_FCLIENT_CLIENT_NOT_SELECTED"));
        return;
    }
    const client_record victim = rows_[row];
    if (!ctx_.dialogs->ask_yes_no(ctx_.msg(u"M_FCLIENT_CONFIRM_DELETE_CLIENT") + u' ' + victim.code +
                                  QStringLiteral(" ?"))) {
        LVclient->setFocus();
        return;
    }
    if (!delete_client(ctx_.data.klient, victim.code, victim.name))
        ctx_.dialogs->error(write_error_text());
    clear_search();
    load_list();
    if (!rows_.isEmpty())
        select_row(std::min(row, int(rows_.size()) - 1));
    LVclient->setFocus();
}

void TFclient::on_copy() {
    BusyCursor busy;
    ctx_.clipboard->set_text(clients_clipboard_text(rows_));
}

void TFclient::on_print_clicked() {
    // The table printout asks for the confirmation itself.
    if (on_print) {
        on_print(rows_);
        return;
    }
    QStringList captions;
    for (int c = 0; c < LVclient->columnCount(); ++c)
        captions << LVclient->headerItem()->text(c);
    print_client_table(ctx_, windowTitle(), captions, rows_);
}

void TFclient::on_pick() {
    if (management_)
        return;
    if (selected_row() < 0) {
        ctx_.dialogs->error(ctx_.msg(u"M_FCLIENT_CLIENT_NOT_SELECTED"));
        return;
    }
    accept();
}

} // namespace tx
