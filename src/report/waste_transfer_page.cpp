/*
 * Drives the report page that builds transfer cards for the ticked clients of a chosen month, and
 * that sets a client's next card number. Changing the period reloads that month's weighings into
 * `month_`, clears the selection and search, and rebuilds the rows in `shown_` and the model. The
 * ticks live in `selection_`, keyed by upper-cased client code. Filtering by search only changes
 * which rows are shown, so ticks made on hidden clients are kept. `generate` first drops the
 * search and reloads the month, then builds one job entry per client of the month, flagged by
 * `selection_`, and hands it to `generate_transfer_cards` with a progress callback.
 */
#include "report/waste_transfer_page.h"
#include "report/spreadsheet_engine.h"

#include "core/app_context.h"
#include "core/company_info.h"
#include "core/data_file.h"
#include "core/text_util.h"
#include "ui/named_widgets.h"
#include "ui/row_lists.h"
#include "ui/spreadsheet.h"
#include "weighing/weighing_files.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

namespace tx {

using namespace report;
using ui::named;
using ui::named_button_no_autodefault;
using ui::named_label;
using ui::named_tool;

namespace {

const QStringList client_columns{QStringLiteral("Kod"), QStringLiteral("Skrót"), QStringLiteral("Nazwa")};

// Ticks are kept under `upper_pl` of the code, so codes that differ only in letter case share one
// entry in `selection_`.
QString selection_key(const QString& code) {
    return upper_pl(code);
}

} // namespace

// Year runs from 2011 to 2099 and month from 1 to 12. The model has three columns, and only the
// code column is checkable, so `item_changed` ignores changes in the other two.
WasteTransferPage::WasteTransferPage(AppContext& ctx, QWidget* parent) : QWidget(parent), ctx_(ctx) {
    setObjectName(QStringLiteral("TSreport4"));
    SEreport4_year = named(new QSpinBox(this), "SEreport4_year");
    SEreport4_year->setRange(2011, 2099);
    SEreport4_month = named(new QSpinBox(this), "SEreport4_month");
    SEreport4_month->setRange(1, 12);
    model_ = new QStandardItemModel(0, 3, this);
    model_->setHorizontalHeaderLabels(client_columns);
    LVreport4_client = named(new QTreeView(this), "LVreport4_client");
    LVreport4_client->setModel(model_);
    ui::make_row_list(LVreport4_client);
    LVreport4_client->setColumnWidth(0, 120);
    LVreport4_client->setColumnWidth(1, 180);
    Ereport4_search_cli = named(new QLineEdit(this), "Ereport4_search_cli");
    Lreport4_search_cli_enable =
        named_label(this, "Lreport4_search_cli_enable", QStringLiteral("<wyszukiwanie włączone>"));
    Lreport4_search_cli_enable->setVisible(false);
    SBreport4_check_all_client = named_tool(this, "SBreport4_check_all_client", QStringLiteral("✓"),
                                            QStringLiteral("Zaznacz / odznacz wszystko"));
    SBreport4_check_all_client->setAutoRaise(false);
    SBreport4_set_num = named_tool(this, "SBreport4_set_num", QStringLiteral("Nr"),
                                   QStringLiteral("Ustaw numer następnej karty"));
    SBreport4_set_num->setAutoRaise(false);
    Lcount_lvreport4_client = named_label(this, "Lcount_lvreport4_client", QStringLiteral("0"));
    CBaggregated = named(new QCheckBox(QStringLiteral("Raporty zbiorcze (bez podz. na pojazdy):"), this),
                         "CBaggregated");
    CBaggregated->setLayoutDirection(Qt::RightToLeft); // the caption before the box
    PBreport4 = named(new QProgressBar(this), "PBreport4");
    PBreport4->setRange(0, 100);
    PBreport4->setVisible(false);
    BBrepor4_generate_xls = named_button_no_autodefault(this, "BBrepor4_generate_xls",
                                                        QStringLiteral("    Generuj pliki raportów"));

    auto* top = new QHBoxLayout;
    top->addWidget(named_label(this, "Lreport4_year", QStringLiteral("Rok:")));
    top->addWidget(SEreport4_year);
    top->addSpacing(12);
    top->addWidget(named_label(this, "Lreport4_month", QStringLiteral("Miesiąc:")));
    top->addWidget(SEreport4_month);
    top->addSpacing(24);
    top->addWidget(named_label(this, "Lreport4_search", QStringLiteral("Wyszukaj:")));
    top->addWidget(Ereport4_search_cli, 1);
    top->addWidget(Lreport4_search_cli_enable);
    auto* count = new QHBoxLayout;
    count->addWidget(SBreport4_check_all_client);
    count->addWidget(SBreport4_set_num);
    count->addWidget(named_label(this, "Lreport4_count", QStringLiteral("Liczba zaznaczonych:")));
    count->addWidget(Lcount_lvreport4_client);
    count->addWidget(PBreport4, 1);
    count->addStretch(1);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(BBrepor4_generate_xls);
    bottom->addSpacing(24);
    bottom->addWidget(CBaggregated);
    bottom->addStretch(1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(LVreport4_client, 1);
    layout->addLayout(count);
    layout->addLayout(bottom);

    // Either spin box changing starts a new period. Because `period_changed` clears the ticks, a
    // year or month change always loses the current selection.
    connect(SEreport4_year, &QSpinBox::valueChanged, this, &WasteTransferPage::period_changed);
    connect(SEreport4_month, &QSpinBox::valueChanged, this, &WasteTransferPage::period_changed);
    // Filtering starts at three characters: "AB" still lists every client, while "ABC" passes the
    // upper-cased text to `month_clients`. The label tells the user when the filter is in force.
    connect(Ereport4_search_cli, &QLineEdit::textChanged, this, [this](const QString& text) {
        Lreport4_search_cli_enable->setVisible(text.size() > 2);
        fill_clients();
    });
    // This signal is how user ticks reach `selection_`. Rows built by `fill_clients` and the bulk
    // ticks of `check_all` do not arrive through it.
    connect(model_, &QStandardItemModel::itemChanged, this, &WasteTransferPage::item_changed);
    connect(SBreport4_check_all_client, &QToolButton::clicked, this, &WasteTransferPage::check_all);
    connect(SBreport4_set_num, &QToolButton::clicked, this, &WasteTransferPage::set_next_number);
    connect(BBrepor4_generate_xls, &QPushButton::clicked, this, &WasteTransferPage::generate);
}

// Both spin boxes are set with their signals blocked, so `period_changed` does not run once for
// the year and again for the month. It then runs exactly once, explicitly, below.
void WasteTransferPage::activate() {
    const QDate today = ctx_.clock->now().date();
    {
        const QSignalBlocker year(SEreport4_year);
        const QSignalBlocker month(SEreport4_month);
        SEreport4_year->setValue(today.year());
        SEreport4_month->setValue(today.month());
    }
    period_changed();
}

// A new period starts without search and selection.
void WasteTransferPage::period_changed() {
    // The search box is cleared with its signals blocked, so its `textChanged` handler does not
    // rebuild the list before the month has been reloaded below.
    selection_.clear();
    {
        const QSignalBlocker quiet(Ereport4_search_cli);
        Ereport4_search_cli->clear();
    }
    Lreport4_search_cli_enable->setVisible(false);
    reload_month();
    fill_clients();
}

// Loads the chosen month's weighings, together with the unit history read under the mass setting.
// On a failed read, `month_` is emptied and the month's file name is shown, so the list built from
// it is empty rather than left over from another month.
void WasteTransferPage::reload_month() {
    auto month = load_month_weighings(ctx_.data, SEreport4_year->value(), SEreport4_month->value(), 10000,
                                      UnitHistory::read(ctx_.data, ctx_.settings.Masa_w_Mg));
    if (!month) {
        month_.clear();
        ctx_.dialogs->error(QStringLiteral("Błąd odczytu pliku: ") +
                            QDir::toNativeSeparators(month_file_name(
                                ctx_.data, QDate(SEreport4_year->value(), SEreport4_month->value(), 1))));
        return;
    }
    month_ = std::move(*month);
}

void WasteTransferPage::fill_clients() {
    const QString search = Ereport4_search_cli->text();
    // A search of up to two characters is passed as an empty string, so no filter applies. The
    // result becomes `shown_`, which `generate` later walks to build the job.
    shown_ = month_clients(month_, search.size() > 2 ? upper_pl(search) : QString());
    // Items are ticked before they join the model: that tells nobody of a change.
    model_->removeRows(0, model_->rowCount());
    for (const ClientRow& c : shown_) {
        auto* code = new QStandardItem(c.code);
        code->setCheckable(true);
        // A row is ticked exactly when its key is in `selection_`, so a client ticked, filtered
        // out and shown again comes back ticked.
        code->setCheckState(selection_.contains(selection_key(c.code)) ? Qt::Checked : Qt::Unchecked);
        model_->appendRow({code, new QStandardItem(c.shortname), new QStandardItem(c.name)});
    }
    // The first row becomes current; `set_next_number` acts on the current row.
    if (!shown_.empty())
        LVreport4_client->setCurrentIndex(model_->index(0, 0));
    update_count();
}

// Only the code column carries a check box, and its text provides the key. Ticking adds the key to
// the set and unticking removes it; inserting a key twice has no effect, because `selection_` is a
// set.
void WasteTransferPage::item_changed(QStandardItem* item) {
    if (item->column() != 0)
        return;
    const QString key = selection_key(item->text());
    if (item->checkState() == Qt::Checked)
        selection_.insert(key);
    else
        selection_.remove(key);
    update_count();
}

// The count is the size of `selection_`, not the number of ticked visible rows, so clients hidden
// by the search still count.
void WasteTransferPage::update_count() {
    Lcount_lvreport4_client->setText(QString::number(selection_.size()));
}

// Only the rows shown are toggled. The first shown row decides the direction, and the matching
// keys are added to or removed from `selection_` here, because the blocked model sends no
// `itemChanged`. Ticks on clients hidden by the search stay as they are.
void WasteTransferPage::check_all() {
    if (model_->rowCount() == 0)
        return;
    const bool tick = model_->item(0)->checkState() != Qt::Checked;
    {
        const QSignalBlocker quiet(model_);
        for (int i = 0; i < model_->rowCount(); ++i) {
            QStandardItem* item = model_->item(i);
            item->setCheckState(tick ? Qt::Checked : Qt::Unchecked);
            if (tick)
                selection_.insert(selection_key(item->text()));
            else
                selection_.remove(selection_key(item->text()));
        }
    }
    // Tells the view that the code column's check boxes changed while the model's signals were
    // blocked.
    emit model_->dataChanged(model_->index(0, 0), model_->index(model_->rowCount() - 1, 0));
    update_count();
}

// The numbering file depends only on the chosen year.
QString WasteTransferPage::numbering_path() const {
    return numbering_file(ctx_.data, SEreport4_year->value());
}

// Acts on the current row, not on the ticks. The user has to confirm the loss of earlier card
// numbers before being asked for the new one.
void WasteTransferPage::set_next_number() {
    const QModelIndex current = LVreport4_client->currentIndex();
    if (!current.isValid()) {
        ctx_.dialogs->error(QStringLiteral("Nie wskazano kontrahenta!"));
        return;
    }
    const QString code = model_->item(current.row(), 0)->text();
    const QString question =
        QStringLiteral("Wybrano zmianę numeru następnej karty dla kontrahenta o kodzie [") + code +
        QStringLiteral(
            "].\r\rPowyższa operacja spowoduje usunięcie informacji o numerach kart wygenerowanych "
            "w przeszłości,\rdla tego kontrahenta, dla wskazanego miesiąca i następnych miesięcy.\r\r"
            "Oznacza to, że po tej operacji wygenerowane karty dla tego kontrahenta\rmogą mieć inne "
            "numery, niż karty wygenerowane dla niego w przeszłości za ten sam miesiąc.\r\r"
            "Czy napewno kontynuować operację?");
    if (!ctx_.dialogs->ask_yes_no(question))
        return;
    // The entry box starts with the number `next_card_number` gives for this code. An empty result
    // means the user cancelled, and nothing is written.
    const auto entered =
        ctx_.dialogs->input(QStringLiteral("Zmiana numeru"), QStringLiteral("Podaj numer następnej karty:"),
                            QString::number(next_card_number(numbering_path(), code)));
    if (!entered) {
        ctx_.dialogs->information(QStringLiteral("Numer następnej karty nie został zmieniony."));
        return;
    }
    bool ok = false;
    // Surrounding spaces are accepted; text that is not an integer is rejected, and nothing is
    // written.
    const int number = entered->trimmed().toInt(&ok);
    if (!ok) {
        ctx_.dialogs->error(QStringLiteral("Błędna wartość!"));
        return;
    }
    // One less than the entered number is written, so entering 15 writes 14, under the change
    // marker, for the chosen month in renumber mode. A nonzero return names the failed step, and
    // `write_error_text` turns it into the message shown.
    if (const int step = write_card_number(numbering_path(), SEreport4_month->value(), code,
                                           number_change_marker, number - 1, NumberingMode::renumber))
        ctx_.dialogs->error(write_error_text(step));
}

// A setting of 0 selects the legacy .xls form and output. The form must exist before the list is
// touched.
void WasteTransferPage::generate() {
    const bool legacy = ctx_.settings.Wersja_excel == 0;
    const QString form = form_file(ctx_.data.wzor_karty_przekazania, legacy);
    if (!QFileInfo::exists(form)) {
        ctx_.dialogs->error(QStringLiteral("Błąd! Brak pliku ze wzorem raportu \"") +
                            QDir::toNativeSeparators(form) + QStringLiteral("\"."));
        return;
    }
    {
        // The search is dropped and the month reloaded, so `shown_` holds every client of the
        // month, with the current weighings, before the job is built from it.
        const QSignalBlocker quiet(Ereport4_search_cli);
        Ereport4_search_cli->clear();
    }
    Lreport4_search_cli_enable->setVisible(false);
    reload_month();
    fill_clients();
    // The selection is tested only after the reload, so ticks made earlier in this period still
    // count here.
    if (selection_.isEmpty()) {
        ctx_.dialogs->error(QStringLiteral("Błąd! Nie zaznaczono żadnego kontrahenta."));
        return;
    }
    TransferCardJob job;
    job.folder = ctx_.dialogs->choose_folder(QStringLiteral("Wskaż katalog docelowy:"), ctx_.working_dir);
    if (job.folder.isEmpty())
        return;
    auto book = start_report_workbook(ctx_, legacy);
    if (!book)
        return;
    job.form = form;
    job.extension = legacy ? QStringLiteral("xls") : QStringLiteral("xlsx");
    job.year = SEreport4_year->value();
    job.month = SEreport4_month->value();
    job.aggregated = CBaggregated->isChecked();
    // Every client of the month goes into the job, each flagged by whether its key is in
    // `selection_`.
    for (const ClientRow& c : shown_)
        job.clients.push_back({c, selection_.contains(selection_key(c.code))});
    job.holder = load_company_info(ctx_.working_dir).holder_lines;
    job.masses_in_tonnes = ctx_.settings.Masa_w_Mg;
    job.numbering_path = numbering_path();

    PBreport4->setValue(0);
    PBreport4->setVisible(true);
    // The cards are built from `month_`, which was just reloaded. The callback repaints the
    // progress bar while user input waits.
    const CardRun run = generate_transfer_cards(month_, job, *book, [this](int percent) {
        PBreport4->setValue(percent);
        QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    });
    PBreport4->setVisible(false);
    report_card_run(*ctx_.dialogs, run, QStringLiteral("Karty przekazania odpadu zostały zapisane."));
}

} // namespace tx
