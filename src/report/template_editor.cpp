/*
 * Runs the report-template editor dialog: text fields for the template, and two catalogue lists
 * for clients and materials. Each list is shown through a ChoiceModel over a ChoiceList, which
 * holds both the entries and which of them are ticked. Callers call start_new or start_edit before
 * showing. Every show then reloads the catalogues from the data files, reapplies a saved
 * template's choice when editing, and resets the models. Ticking goes through the model into the
 * list and refreshes the counters. confirm validates with check_template and, on failure, points
 * at the offending field or row; chosen_template reads the result.
 */
#include "report/template_editor.h"

#include "catalog/client_store.h"
#include "catalog/material_store.h"
#include "core/app_context.h"
#include "core/data_file.h"
#include "core/text_util.h"
#include "core/dialogs.h"
#include "ui/line_edits.h"
#include "ui/named_widgets.h"
#include "ui/row_lists.h"
#include "ui/titled_table_model.h"
#include "ui/translation.h"

#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeView>
#include <QVBoxLayout>
#include <algorithm>
#include <functional>
#include <tuple>

namespace tx {

using namespace report;
using ui::named;
using ui::named_button_no_autodefault;
using ui::named_label;

namespace {

// upper_lines is indexed in step with records, so each entry pairs a record with the line at the
// same position. The stable sort keeps file order among clients whose names compare equal under
// client_name_less.
std::vector<ChoiceList::Entry> client_entries(const client_catalog& c) {
    std::vector<ChoiceList::Entry> entries;
    entries.reserve(size_t(c.records.size()));
    for (qsizetype i = 0; i < c.records.size(); ++i)
        entries.push_back({c.records[i].short_name, c.records[i].name, c.upper_lines[i]});
    std::stable_sort(entries.begin(), entries.end(),
                     [](const auto& a, const auto& b) { return client_name_less(a.name, b.name); });
    return entries;
}

// Materials are ordered by code, which is the entry's caption, without regard to case. Stable
// sorting keeps file order among codes that differ only in case.
std::vector<ChoiceList::Entry> material_entries(const material_catalog& c) {
    std::vector<ChoiceList::Entry> entries;
    entries.reserve(size_t(c.records.size()));
    for (qsizetype i = 0; i < c.records.size(); ++i)
        entries.push_back({c.records[i].code, c.records[i].name, c.upper_lines[i]});
    std::stable_sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) {
        return a.caption.compare(b.caption, Qt::CaseInsensitive) < 0;
    });
    return entries;
}

QLineEdit* text_edit(QWidget* parent, const char* name) {
    auto* e = named(new QLineEdit(parent), name);
    // Each template text field is capped at template_text_cap characters.
    e->setMaxLength(template_text_cap);
    return e;
}

} // namespace

// A catalogue list with check boxes: the rows a ChoiceList shows, ticked when
// their caption is chosen.
class TFreport2_layout::ChoiceModel : public ui::TitledTableModel {
public:
    // `ticked` is called after every check box change; the dialog passes update_counters.
    ChoiceModel(ChoiceList& list, QStringList titles, std::function<void()> ticked, QObject* parent)
        : ui::TitledTableModel(std::move(titles), parent), list_(list), ticked_(std::move(ticked)) {}
    // Any change to which or how many entries the list shows must run inside refill. The view then
    // drops its rows before the change and re-reads row_count after it.
    void refill(const std::function<void()>& change) {
        beginResetModel();
        change();
        endResetModel();
    }
    int rowCount(const QModelIndex& parent = {}) const override {
        // Rows are the entries the list currently shows, which a search may narrow. The table is
        // flat, so a valid parent has no children.
        return parent.isValid() ? 0 : list_.row_count();
    }
    int columnCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : 2; }
    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid())
            return {};
        const ChoiceList::Entry& e = list_.row(index.row());
        // Column 0 shows the caption (short name or code) with its tick, and column 1 the full
        // name. The tick state is read from the list each time, not stored in the model.
        if (role == Qt::DisplayRole)
            return index.column() == 0 ? e.caption : e.name;
        if (role == Qt::CheckStateRole && index.column() == 0)
            return list_.ticked(index.row()) ? Qt::Checked : Qt::Unchecked;
        return {};
    }
    Qt::ItemFlags flags(const QModelIndex& index) const override {
        Qt::ItemFlags f = QAbstractTableModel::flags(index);
        if (index.column() == 0)
            f |= Qt::ItemIsUserCheckable;
        return f;
    }
    bool setData(const QModelIndex& index, const QVariant& value, int role) override {
        if (!index.isValid() || role != Qt::CheckStateRole)
            return false;
        // The row is passed to the list as an index into the shown rows. The change is then
        // signalled for this one cell and the counters are refreshed through `ticked_`.
        list_.set_ticked(index.row(), value.toInt() == Qt::Checked);
        emit dataChanged(index, index, {Qt::CheckStateRole});
        ticked_();
        return true;
    }

private:
    ChoiceList& list_;
    std::function<void()> ticked_;
};

TFreport2_layout::TFreport2_layout(AppContext& ctx, QWidget* parent) : QDialog(parent), ctx_(ctx) {
    setObjectName(QStringLiteral("Freport2_layout"));
    setWindowTitle(QStringLiteral("Edycja szablonu raportu"));

    auto* texts = new QGridLayout;
    Ename = text_edit(this, "Ename");
    Edesc = text_edit(this, "Edesc");
    Eheader1 = text_edit(this, "Eheader1");
    Eheader2 = text_edit(this, "Eheader2");
    const std::tuple<QLineEdit*, const char*, QString> fields[] = {
        {Ename, "Lname", QStringLiteral("Nazwa szablonu:")},
        {Edesc, "Ldesc", QStringLiteral("Opis raportu:")},
        {Eheader1, "Lheader1", QStringLiteral("Nagłówek raportu linia 1:")},
        {Eheader2, "Lheader2", QStringLiteral("Nagłówek raportu linia 2:")}};
    int row = 0;
    for (const auto& [edit, label, caption] : fields) {
        texts->addWidget(named_label(this, label, caption), row, 0);
        texts->addWidget(edit, row++, 1);
        // The filter lets Enter move focus in these four fields only; the search fields are not
        // filtered.
        edit->installEventFilter(this);
    }

    auto* lists = new QHBoxLayout;
    // build_list fills the members passed by reference. Esearch_cli, LVclient, client_model_ and
    // the others therefore exist before the connections below use them.
    lists->addWidget(build_list("Esearch_cli", Esearch_cli, "Lsearch_cli_enable", Lsearch_cli_enable,
                                "LVclient", LVclient, "Lcount_lvclient", Lcount_lvclient, clients_,
                                client_model_, QStringLiteral("Skrót"), QStringLiteral("Nazwa kontrahenta")));
    lists->addWidget(build_list("Esearch_mat", Esearch_mat, "Lsearch_mat_enable", Lsearch_mat_enable,
                                "LVmaterial", LVmaterial, "Lcount_lvmaterial", Lcount_lvmaterial, materials_,
                                material_model_, QStringLiteral("Kod"), QStringLiteral("Nazwa materiału")));

    BBok = named_button_no_autodefault(this, "BBok", QStringLiteral("OK"));
    BBcancel = named_button_no_autodefault(this, "BBcancel", QStringLiteral("Anuluj"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(BBok);
    buttons->addWidget(BBcancel);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(texts);
    layout->addLayout(lists, 1);
    layout->addLayout(buttons);

    connect(BBok, &QPushButton::clicked, this, &TFreport2_layout::confirm);
    connect(BBcancel, &QPushButton::clicked, this, &QDialog::reject);
    // textEdited is emitted only for user edits, not for programmatic text changes such as the
    // upper-case rewrite inside searched.
    connect(Esearch_cli, &QLineEdit::textEdited, this,
            [this] { searched(Esearch_cli, Lsearch_cli_enable, client_model_, clients_); });
    connect(Esearch_mat, &QLineEdit::textEdited, this,
            [this] { searched(Esearch_mat, Lsearch_mat_enable, material_model_, materials_); });
    resize(900, 600);
    ui::WindowTexts(this, "Freport2_layout")
        .own_keys({"Caption", "Lname", "Ldesc", "Lheader1", "Lheader2", "LVclient_search", "LVclient_ticked",
                   "Lsearch_cli_enable", "LVclient.Columns[0]", "LVclient.Columns[1]", "LVmaterial_search",
                   "LVmaterial_ticked", "Lsearch_mat_enable", "LVmaterial.Columns[0]", "LVmaterial.Columns[1]",
                   "BBok", "BBcancel"});
}

TFreport2_layout::~TFreport2_layout() = default;

// The labels for the search field and the counter are named from view_name plus "_search" and
// "_ticked". This matches keys such as "LVclient_search" passed to WindowTexts in the constructor.
// The model is parented to the dialog, not to box.
QWidget* TFreport2_layout::build_list(const char* search_name, QLineEdit*& search, const char* label_name,
                                      QLabel*& label, const char* view_name, QTreeView*& view,
                                      const char* count_name, QLabel*& count, ChoiceList& list,
                                      ChoiceModel*& model, const QString& caption_title,
                                      const QString& name_title) {
    auto* box = new QWidget(this);
    search = named(new QLineEdit(box), search_name);
    label = named_label(box, label_name, QStringLiteral("<wyszukiwanie włączone>"));
    // Hidden until a search is active; searched sets its visibility from the result of
    // list.search.
    label->setVisible(false);
    view = named(new QTreeView(box), view_name);
    model = new ChoiceModel(
        list, {caption_title, name_title}, [this] { update_counters(); }, this);
    view->setModel(model);
    ui::make_row_list(view);
    view->setColumnWidth(0, 120);
    count = named_label(box, count_name, QStringLiteral("0"));

    auto* search_row = new QHBoxLayout;
    search_row->addWidget(named_label(box, (view_name + QByteArray("_search")).constData(), QStringLiteral("Wyszukaj:")));
    search_row->addWidget(search, 1);
    search_row->addWidget(label);
    auto* count_row = new QHBoxLayout;
    count_row->addWidget(
        named_label(box, (view_name + QByteArray("_ticked")).constData(), QStringLiteral("Liczba zaznaczonych:")));
    count_row->addWidget(count);
    count_row->addStretch(1);
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(search_row);
    layout->addWidget(view, 1);
    layout->addLayout(count_row);
    return box;
}

void TFreport2_layout::start_new() {
    // Resetting the palette undoes the grey background that start_edit gives Ename.
    Ename->setReadOnly(false);
    Ename->setPalette(QPalette());
    for (QLineEdit* e : {Ename, Edesc, Eheader1, Eheader2})
        e->clear();
}

void TFreport2_layout::start_edit(const QString& name, const QString& description) {
    // Ename's read-only state is what load later uses to tell editing from a new template. The
    // header lines are cleared here because load_template fills them from the template file when
    // the dialog shows.
    Ename->setReadOnly(true);
    QPalette grey = Ename->palette();
    grey.setColor(QPalette::Base, grey.color(QPalette::Window));
    Ename->setPalette(grey);
    Ename->setText(name);
    Edesc->setText(description);
    Eheader1->clear();
    Eheader2->clear();
}

void TFreport2_layout::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Loading on every show keeps the lists in step with the data files between openings of the
    // same dialog object.
    load();
}

// Each opening starts from the catalogues as they are now and, for an existing
// template, the choice saved in szablon.txt.
void TFreport2_layout::load() {
    for (QLineEdit* s : {Esearch_cli, Esearch_mat})
        s->clear();
    Lsearch_cli_enable->setVisible(false);
    Lsearch_mat_enable->setVisible(false);
    Ename->setFocus();
    load_catalogues();
    // A read-only name means start_edit was called, so the saved template is read. For a new
    // template the choice stays as load_catalogues left it: empty.
    if (Ename->isReadOnly())
        load_template();
    // Entries are replaced and the saved choice is applied before the models are reset. The empty
    // refill calls therefore only make the views re-read the new entries.
    client_model_->refill([] {});
    material_model_->refill([] {});
    select_row(LVclient, 0);
    select_row(LVmaterial, 0);
    Ename->setFocus();
    update_counters();
}

void TFreport2_layout::load_catalogues() {
    // The choice is cleared before new entries are set, so nothing ticked in an earlier opening
    // carries over.
    clients_.clear_choice();
    materials_.clear_choice();
    const auto clients = load_client_catalog(ctx_.data.klient);
    // A missing file only triggers a warning; that list is then empty and the dialog still opens.
    if (!clients)
        ctx_.dialogs->warning(QStringLiteral("Nie znaleziono pliku z kontrahentami!"));
    clients_.set_entries(clients ? client_entries(*clients) : std::vector<ChoiceList::Entry>{});
    const auto materials = load_material_catalog(ctx_.data.material);
    if (!materials)
        ctx_.dialogs->warning(QStringLiteral("Nie znaleziono pliku z materiałami!"));
    materials_.set_entries(materials ? material_entries(*materials) : std::vector<ChoiceList::Entry>{});
}

void TFreport2_layout::load_template() {
    const auto lines = read_lines(ctx_.data.szablon);
    // If the file cannot be read or holds no template of this name, the fields keep what
    // start_edit set.
    const auto t = lines ? find_template(*lines, Ename->text()) : std::nullopt;
    if (!t)
        return;
    Edesc->setText(t->description);
    Eheader1->setText(t->header1);
    Eheader2->setText(t->header2);
    // Saved codes are applied through choose_if_listed against the entries that were just loaded.
    for (const TemplateItem& m : t->materials)
        materials_.choose_if_listed(m.code);
    for (const TemplateItem& c : t->clients)
        clients_.choose_if_listed(c.code);
}

void TFreport2_layout::searched(QLineEdit* search, QLabel* label, ChoiceModel* model, ChoiceList& list) {
    // The search text is forced to upper case in the field itself, keeping the cursor position,
    // and is matched in that form.
    const QString upper = upper_pl(search->text());
    ui::replace_text_keeping_cursor(search, upper);
    // With two characters or fewer and no search running yet, nothing happens. Typing "K" and then
    // "KO" leaves the full list, and "KOW" starts a search. Deleting back to "KO" then searches
    // again, because a search is now running.
    if (upper.size() <= 2 && !label->isVisible() && !list.searching())
        return;
    // The label takes whatever list.search returns. The search runs inside refill so that the view
    // sees the new set of shown rows.
    model->refill([&] { label->setVisible(list.search(upper)); });
}

void TFreport2_layout::show_all(QLineEdit* search, QLabel* label, ChoiceModel* model) {
    search->clear();
    label->setVisible(false);
    // The list is picked by comparing model with client_model_, so any other model means the
    // materials list.
    ChoiceList& list = model == client_model_ ? clients_ : materials_;
    model->refill([&] { list.show_all(); });
}

void TFreport2_layout::update_counters() {
    // Counts come from the lists' choice, so rows hidden by a search still count.
    Lcount_lvclient->setText(QString::number(clients_.chosen_count()));
    Lcount_lvmaterial->setText(QString::number(materials_.chosen_count()));
}

void TFreport2_layout::select_row(QTreeView* view, int row) {
    // Rows out of range are ignored, including any row of an empty list.
    if (row < 0 || row >= view->model()->rowCount())
        return;
    const QModelIndex i = view->model()->index(row, 0);
    view->selectionModel()->setCurrentIndex(i,
                                            QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    view->scrollTo(i);
}

void TFreport2_layout::confirm() {
    const TemplateCheckResult r = check_template(Ename->text(), clients_, materials_);
    if (r.check != TemplateCheck::Ok) {
        ctx_.dialogs->error(template_check_text(r.check));
        // For an entry without a code, the whole list is shown first. r.entry is then used as a
        // row of that fully shown view and selected.
        if (r.check == TemplateCheck::ClientWithoutCode || r.check == TemplateCheck::MaterialWithoutCode) {
            const bool client = r.check == TemplateCheck::ClientWithoutCode;
            QTreeView* view = client ? LVclient : LVmaterial;
            if (client)
                show_all(Esearch_cli, Lsearch_cli_enable, client_model_);
            else
                show_all(Esearch_mat, Lsearch_mat_enable, material_model_);
            select_row(view, r.entry);
            view->setFocus();
        } else if (r.check == TemplateCheck::NameEmpty || r.check == TemplateCheck::NameSpecial) {
            // Name errors return focus to the name field; other failures only show the message.
            Ename->setFocus();
        }
        return;
    }
    // Every chosen row is shown ticked when the editor closes.
    show_all(Esearch_cli, Lsearch_cli_enable, client_model_);
    show_all(Esearch_mat, Lsearch_mat_enable, material_model_);
    accept();
}

ReportTemplate TFreport2_layout::chosen_template() const {
    ReportTemplate t;
    t.name = Ename->text();
    t.description = Edesc->text();
    t.header1 = Eheader1->text();
    t.header2 = Eheader2->text();
    t.materials = materials_.chosen_items();
    t.clients = clients_.chosen_items();
    return t;
}

// Enter in a text field moves on, like Tab.
bool TFreport2_layout::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // Returning true consumes the key, so the dialog's own Enter handling never sees it.
            focusNextChild();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace tx
