/*
 * Drives the report page that builds one waste record card per ticked material for a chosen year.
 * `activate` sets the year to today's and calls `fill_materials`, which reloads the checkable
 * material list from the catalog. Tick changes, whether made one by one or through `check_all`,
 * end in `update_count`, which recounts the ticked rows straight from the model. `generate` checks
 * the form file and the ticks and asks for a target folder. It then passes every row, ticked or
 * not, to `generate_record_cards`, which reports its progress to the progress bar as it runs.
 */
#include "report/waste_record_page.h"

#include "catalog/material_store.h"
#include "core/app_context.h"
#include "core/company_info.h"
#include "report/spreadsheet_engine.h"
#include "report/waste_cards.h"
#include "ui/named_widgets.h"
#include "ui/row_lists.h"
#include "ui/spreadsheet.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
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

// Year choices run from 2011 to 2099, and `activate` sets today's year within that range. The
// model has two columns, and only the code column carries a check box, so the code column is what
// `update_count`, `check_all` and `generate` read.
WasteRecordPage::WasteRecordPage(AppContext& ctx, QWidget* parent) : QWidget(parent), ctx_(ctx) {
    setObjectName(QStringLiteral("TSreport3"));
    SEreport3_year = named(new QSpinBox(this), "SEreport3_year");
    SEreport3_year->setRange(2011, 2099);
    model_ = new QStandardItemModel(0, 2, this);
    model_->setHorizontalHeaderLabels({QStringLiteral("Kod"), QStringLiteral("Nazwa materiału")});
    LVreport3_material = named(new QTreeView(this), "LVreport3_material");
    LVreport3_material->setModel(model_);
    ui::make_row_list(LVreport3_material);
    LVreport3_material->setColumnWidth(0, 140);
    SBreport3_check_all_material = named_tool(this, "SBreport3_check_all_material", QStringLiteral("✓"),
                                              QStringLiteral("Zaznacz / odznacz wszystko"));
    SBreport3_check_all_material->setAutoRaise(false);
    Lcount_lvreport3_material = named_label(this, "Lcount_lvreport3_material", QStringLiteral("0"));
    PBreport3 = named(new QProgressBar(this), "PBreport3");
    PBreport3->setRange(0, 100);
    PBreport3->setVisible(false);
    BBreport3_generate_xls = named_button_no_autodefault(this, "BBreport3_generate_xls",
                                                         QStringLiteral("  Generuj pliki raportów"));

    auto* top = new QHBoxLayout;
    top->addWidget(named_label(this, "Lreport3_year", QStringLiteral("Rok:")));
    top->addWidget(SEreport3_year);
    top->addStretch(1);
    auto* count = new QHBoxLayout;
    count->addWidget(SBreport3_check_all_material);
    count->addWidget(named_label(this, "Lreport3_count", QStringLiteral("Liczba zaznaczonych:")));
    count->addWidget(Lcount_lvreport3_material);
    count->addWidget(PBreport3, 1);
    count->addStretch(1);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(BBreport3_generate_xls);
    bottom->addStretch(1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(LVreport3_material, 1);
    layout->addLayout(count);
    layout->addLayout(bottom);

    // Any tick toggled by the user emits `itemChanged`, so the count label follows each click;
    // `check_all` blocks this signal and counts once itself.
    connect(model_, &QStandardItemModel::itemChanged, this, &WasteRecordPage::update_count);
    connect(SBreport3_check_all_material, &QToolButton::clicked, this, &WasteRecordPage::check_all);
    connect(BBreport3_generate_xls, &QPushButton::clicked, this, &WasteRecordPage::generate);
}

// The year is read from the context's clock, not from the system directly, and the list is rebuilt
// on every activation, so changes made to the catalog since the last visit show up.
void WasteRecordPage::activate() {
    SEreport3_year->setValue(ctx_.clock->now().date().year());
    fill_materials();
}

// The old rows are removed first, so a failed catalog load leaves an empty list rather than stale
// rows.
void WasteRecordPage::fill_materials() {
    model_->removeRows(0, model_->rowCount());
    const auto catalog = load_material_catalog(ctx_.data.material);
    // The count is refreshed before the warning so that the label shows 0 for the now-empty list.
    if (!catalog) {
        update_count();
        ctx_.dialogs->warning(QStringLiteral("Nie znaleziono pliku z materiałami!"));
        return;
    }
    // The catalog's records are copied before sorting, so the loaded catalog itself keeps its own
    // order.
    QList<m_record> materials = catalog->records;
    sort_materials_by_name(materials);
    for (const m_record& m : materials) {
        auto* code = new QStandardItem(m.code);
        code->setCheckable(true);
        code->setCheckState(Qt::Unchecked);
        model_->appendRow({code, new QStandardItem(m.name)});
    }
    // The first row becomes current, so keyboard navigation starts at the top of the list.
    if (model_->rowCount() > 0)
        LVreport3_material->setCurrentIndex(model_->index(0, 0));
    update_count();
}

// The count comes from the model rather than from a stored set: the bool from the comparison adds
// 1 for each checked row, so 3 ticked rows out of 10 give 3.
void WasteRecordPage::update_count() {
    int ticked = 0;
    for (int i = 0; i < model_->rowCount(); ++i)
        ticked += model_->item(i)->checkState() == Qt::Checked;
    Lcount_lvreport3_material->setText(QString::number(ticked));
}

// Nothing happens on an empty list, because the first row decides the direction of the toggle.
void WasteRecordPage::check_all() {
    if (model_->rowCount() == 0)
        return;
    // The first row alone decides: if it is ticked, every row is cleared, otherwise every row is
    // ticked. With rows [ticked, unticked], all rows end up unticked.
    const Qt::CheckState state = model_->item(0)->checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked;
    // One count at the end rather than one per row.
    {
        // With the model's signals blocked, `itemChanged` does not call `update_count` once per
        // row. The blocker's scope ends before `dataChanged` is emitted, so the view still gets
        // that signal.
        const QSignalBlocker quiet(model_);
        for (int i = 0; i < model_->rowCount(); ++i)
            model_->item(i)->setCheckState(state);
    }
    // While signals were blocked, the view was not told that the check boxes changed. This single
    // signal over the whole code column makes it repaint them.
    emit model_->dataChanged(model_->index(0, 0), model_->index(model_->rowCount() - 1, 0));
    update_count();
}

// A setting of 0 selects the legacy .xls form and output, and any other value selects .xlsx. The
// form must exist before anything else is asked of the user.
void WasteRecordPage::generate() {
    const bool legacy = ctx_.settings.Wersja_excel == 0;
    const QString form = form_file(ctx_.data.wzor_karty_ewidencji, legacy);
    if (!QFileInfo::exists(form)) {
        ctx_.dialogs->error(QStringLiteral("Błąd! Brak pliku ze wzorem raportu \"") +
                            QDir::toNativeSeparators(form) + QStringLiteral("\"."));
        return;
    }
    RecordCardJob job;
    for (int i = 0; i < model_->rowCount(); ++i) {
        const bool ticked = model_->item(i)->checkState() == Qt::Checked;
        const QString code = model_->item(i, 0)->text();
        // A ticked material without a code stops the whole run. The offending row is made current
        // and focused so the user can see which one it is. An unticked material without a code is
        // accepted.
        if (ticked && code.trimmed().isEmpty()) {
            LVreport3_material->setCurrentIndex(model_->index(i, 0));
            LVreport3_material->setFocus();
            ctx_.dialogs->error(QStringLiteral("Błąd! Nie można zaznaczyć materiału nie posiadającego kodu.\r"
                                               "Odznacz materiał lub wprowadź mu kod w bazie materiałów."));
            return;
        }
        // Unticked rows go into the job as well, carrying their ticked flag.
        job.materials.push_back({code, model_->item(i, 1)->text(), ticked});
    }
    // This check runs after the code check, so a blank code on a ticked row is reported before an
    // empty selection could be.
    if (std::none_of(job.materials.begin(), job.materials.end(), [](const auto& m) { return m.ticked; })) {
        ctx_.dialogs->error(QStringLiteral("Błąd! Nie zaznaczono żadnego materiału."));
        return;
    }
    job.folder = ctx_.dialogs->choose_folder(QStringLiteral("Wskaż katalog docelowy:"), ctx_.working_dir);
    // An empty folder ends the run without a message.
    if (job.folder.isEmpty())
        return;
    auto book = start_report_workbook(ctx_, legacy);
    if (!book)
        return;
    job.form = form;
    job.extension = legacy ? QStringLiteral("xls") : QStringLiteral("xlsx");
    job.year = SEreport3_year->value();
    job.holder = load_company_info(ctx_.working_dir).holder_lines;
    job.operator_name = ctx_.operator_name;
    job.masses_in_tonnes = ctx_.settings.Masa_w_Mg;
    job.units = UnitHistory::read(ctx_.data, ctx_.settings.Masa_w_Mg);

    PBreport3->setValue(0);
    PBreport3->setVisible(true);
    // The callback repaints the progress bar during the run. Because user input events are
    // excluded, clicks are not handled until the run ends, so the page cannot be changed mid-run.
    const CardRun run = generate_record_cards(ctx_.data, job, *book, [this](int percent) {
        PBreport3->setValue(percent);
        QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    });
    PBreport3->setVisible(false);
    report_card_run(*ctx_.dialogs, run, QStringLiteral("Karty ewidencji odpadu zostały zapisane."));
}

} // namespace tx
