#include "catalog/material_window.h"

#include "app/app_context.h"
#include "app/data_file.h"
#include "app/text_util.h"
#include "catalog/material_edit_window.h"
#include "catalog/observed_materials.h"
#include "catalog/operator_rights.h"
#include "print/table_listing.h"

#include <QApplication>
#include <QFileInfo>
#include <QHBoxLayout>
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

TFmaterial::TFmaterial(AppContext& ctx, QWidget* parent) : QDialog(parent), ctx_(ctx) {
    setObjectName(QStringLiteral("Fmaterial"));
    setWindowTitle(QStringLiteral(u"Baza materiałów"));
    setModal(true);
    resize(960, 560);

    BBadd = named(new QPushButton(QStringLiteral(u"Dodaj nowy materiał"), this), "BBadd");
    BBdelete = named(new QPushButton(QStringLiteral(u"Usuń materiał"), this), "BBdelete");
    BBedit = named(new QPushButton(QStringLiteral(u"Edytuj materiał"), this), "BBedit");
    SBcopy = named(new QToolButton(this), "SBcopy");
    SBcopy->setText(QStringLiteral("Kopiuj"));
    SBcopy->setToolTip(QStringLiteral(u"Kopiuj tabelę materiałów do schowka"));
    SBprint = named(new QToolButton(this), "SBprint");
    SBprint->setText(QStringLiteral("Drukuj"));
    SBprint->setToolTip(QStringLiteral(u"Drukuj tabelę materiałów"));
    Lsearch = named(new QLabel(QStringLiteral("Wyszukaj:"), this), "Lsearch");
    Esearch = named(new QLineEdit(this), "Esearch");
    Lsearch_enable = named(new QLabel(QStringLiteral(u"<wyszukiwanie włączone>"), this), "Lsearch_enable");
    Lsearch_enable->setTextFormat(Qt::PlainText);
    Lsearch_enable->hide();
    Lsearch->setBuddy(Esearch);

    LVmaterial = named(new QTreeWidget(this), "LVmaterial");
    LVmaterial->setRootIsDecorated(false);
    LVmaterial->setUniformRowHeights(true);
    LVmaterial->setAlternatingRowColors(true);
    LVmaterial->setSelectionMode(QAbstractItemView::SingleSelection);
    LVmaterial->setHeaderLabels({QStringLiteral("i"), QStringLiteral("O"), QStringLiteral("Kod"),
                                 QStringLiteral(u"Nazwa materiału"), QStringLiteral("Cena netto"),
                                 QStringLiteral("VAT"), QStringLiteral("Cena brutto"), QStringLiteral("Min."),
                                 QStringLiteral("Magazyn"), QStringLiteral("Kod czytn.")});
    const int widths[] = {26, 26, 70, 260, 80, 45, 80, 80, 90, 70};
    for (int i = 0; i < 10; ++i)
        LVmaterial->setColumnWidth(i, widths[i]);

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
    search->addWidget(Lsearch);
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
    col->addWidget(LVmaterial, 1);
    col->addLayout(bottom);

    Fmaterial_edit = new TFmaterial_edit(ctx_, this);

    connect(BBadd, &QPushButton::clicked, this, &TFmaterial::on_add);
    connect(BBedit, &QPushButton::clicked, this, &TFmaterial::on_edit);
    connect(BBdelete, &QPushButton::clicked, this, &TFmaterial::on_delete);
    connect(SBcopy, &QToolButton::clicked, this, &TFmaterial::on_copy);
    connect(SBprint, &QToolButton::clicked, this, &TFmaterial::on_print_clicked);
    connect(BBok, &QPushButton::clicked, this, &TFmaterial::on_pick);
    connect(BBcancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(BBclose, &QPushButton::clicked, this, &QDialog::reject);
    connect(LVmaterial, &QTreeWidget::itemDoubleClicked, this, &TFmaterial::on_pick);
    connect(Esearch, &QLineEdit::textEdited, this, &TFmaterial::on_search_edited);
}

TFmaterial::~TFmaterial() = default;

bool TFmaterial::open_for_management() {
    if (server_unreachable && server_unreachable()) {
        ctx_.dialogs->error(server_message);
        return false;
    }
    ctx_.picking = false;
    activate();
    return true;
}

void TFmaterial::open_for_picking() {
    ctx_.picking = true;
    activate();
}

void TFmaterial::activate() {
    management_ = !ctx_.picking;
    Fmaterial_edit->server_unreachable = server_unreachable;
    clear_search();
    load_list();
    BBok->setVisible(!management_);
    BBcancel->setVisible(!management_);
    BBclose->setVisible(management_);
    LVmaterial->setToolTip(management_ ? QString()
                                       : QStringLiteral(u"Kliknij dwukrotnie aby wybrać materiał"));
    apply_operator_rights();
    Esearch->setFocus();
}

void TFmaterial::apply_operator_rights() {
    if (!operator_rights(ctx_.operator_name, ctx_.settings).material_edit_enabled) {
        BBdelete->setEnabled(false);
        BBedit->setEnabled(false);
    }
}

void TFmaterial::done(int result) {
    QDialog::done(result);
    if (management_)
        ctx_.picking = true;
}

bool TFmaterial::search_active() const {
    return !Lsearch_enable->isHidden();
}

void TFmaterial::clear_search() {
    Esearch->clear();
    Lsearch_enable->hide();
}

void TFmaterial::load_list() {
    if (!QFileInfo::exists(ctx_.data.material)) {
        catalog_ = {};
        show_rows();
        ctx_.dialogs->warning(QStringLiteral("Nie znaleziono pliku z materiałami!"));
        return;
    }
    BusyCursor busy;
    catalog_ = load_material_catalog(ctx_.data.material).value_or(material_catalog{});
    show_rows();
}

void TFmaterial::show_rows() {
    rows_ = filter_materials(catalog_, search_active() ? Esearch->text() : QString());
    sort_materials_by_name(rows_);
    const int dec = ctx_.settings.Ilosc_miejsc_dziesietnych;
    LVmaterial->setUpdatesEnabled(false);
    LVmaterial->clear();
    QList<QTreeWidgetItem*> items;
    items.reserve(rows_.size());
    for (const m_record& r : rows_) {
        auto* item = new QTreeWidgetItem({QString(), r.observed ? QStringLiteral("T") : QStringLiteral("N"),
                                          r.code, r.name, format_fixed(r.price_net, 2), r.vat,
                                          format_fixed(r.price_gross, 2), format_fixed(r.norm, dec),
                                          format_fixed(r.stock, dec), QString::number(r.cr_pin)});
        if (int icon = material_stock_icon(r.stock, r.norm); icon >= 0)
            item->setIcon(0, material_stock_qicon(icon));
        items.push_back(item);
    }
    LVmaterial->addTopLevelItems(items);
    LVmaterial->setUpdatesEnabled(true);
    if (!rows_.isEmpty()) {
        select_row(0);
        LVmaterial->setFocus();
    }
}

int TFmaterial::selected_row() const {
    const auto sel = LVmaterial->selectedItems();
    return sel.isEmpty() ? -1 : LVmaterial->indexOfTopLevelItem(sel.first());
}

void TFmaterial::select_row(int row) {
    QTreeWidgetItem* item = LVmaterial->topLevelItem(row);
    if (!item)
        return;
    LVmaterial->setCurrentItem(item);
    item->setSelected(true);
    LVmaterial->scrollToItem(item);
}

std::optional<m_record> TFmaterial::picked() const {
    int row = selected_row();
    if (row < 0 || row >= rows_.size())
        return std::nullopt;
    return rows_[row];
}

void TFmaterial::select_by_name(const QString& name) {
    for (qsizetype i = 0; i < rows_.size(); ++i) {
        if (rows_[i].name == name) {
            select_row(int(i));
            LVmaterial->setFocus();
            return;
        }
    }
    ctx_.dialogs->error(QStringLiteral(u"Błąd!? Brak materiału."));
}

void TFmaterial::on_search_edited() {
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

void TFmaterial::on_add() {
    Fmaterial_edit->server_unreachable = server_unreachable;
    Fmaterial_edit->prepare_add(QString::number(next_material_code(ctx_.data.material)));
    if (!ctx_.dialogs->run_modal(*Fmaterial_edit))
        return;
    const m_record r = Fmaterial_edit->record();
    if (!add_material(ctx_.data.material, r, ctx_.settings.Ilosc_miejsc_dziesietnych)) {
        ctx_.dialogs->error(write_error_text());
        return;
    }
    clear_search();
    load_list();
    select_by_name(r.name);
}

void TFmaterial::on_edit() {
    const int row = selected_row();
    if (row < 0) {
        ctx_.dialogs->error(QStringLiteral(u"Nie wskazano materiału!"));
        return;
    }
    const m_record old = rows_[row];
    Fmaterial_edit->server_unreachable = server_unreachable;
    // The row was read from the file moments ago; should the line have gone
    // since, the dialog starts from what the row shows.
    Fmaterial_edit->prepare_edit(find_material(ctx_.data.material, old.code, old.name).value_or(old));
    if (!ctx_.dialogs->run_modal(*Fmaterial_edit))
        return;
    const m_record r = Fmaterial_edit->record();
    const bool stored =
        edit_material(ctx_.data.material, old.code, old.name, r, ctx_.settings.Ilosc_miejsc_dziesietnych);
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

void TFmaterial::on_delete() {
    const int row = selected_row();
    if (row < 0) {
        ctx_.dialogs->error(ctx_.msg(u"M_FMATERIAL_MATERIAL_NOT_SELECTED"));
        return;
    }
    const m_record victim = rows_[row];
    if (!ctx_.dialogs->ask_yes_no(ctx_.msg(u"M_FMATERIAL_CONFIRM_DELETE_MATERIAL") + u' ' + victim.code +
                                  QStringLiteral(" ?"))) {
        LVmaterial->setFocus();
        return;
    }
    if (!delete_material(ctx_.data.material, victim.code, victim.name))
        ctx_.dialogs->error(write_error_text());
    clear_search();
    load_list();
    if (!rows_.isEmpty())
        select_row(std::min(row, int(rows_.size()) - 1));
    LVmaterial->setFocus();
}

void TFmaterial::on_copy() {
    BusyCursor busy;
    ctx_.clipboard->set_text(materials_clipboard_text(rows_, ctx_.settings.Ilosc_miejsc_dziesietnych));
}

void TFmaterial::on_print_clicked() {
    // The table printout asks for the confirmation itself.
    if (on_print) {
        on_print(rows_);
        return;
    }
    QList<QStringList> shown;
    shown.reserve(LVmaterial->topLevelItemCount());
    for (int i = 0; i < LVmaterial->topLevelItemCount(); ++i) {
        QStringList cells;
        for (int c = 0; c < LVmaterial->columnCount(); ++c)
            cells << LVmaterial->topLevelItem(i)->text(c);
        shown << cells;
    }
    print_material_table(ctx_, windowTitle(), shown);
}

void TFmaterial::on_pick() {
    if (management_)
        return;
    if (selected_row() < 0) {
        ctx_.dialogs->error(ctx_.msg(u"M_FMATERIAL_MATERIAL_NOT_SELECTED"));
        return;
    }
    accept();
}

} // namespace tx
