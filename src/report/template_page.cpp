/*
 * Builds the page for template-based reports. It offers a date period, a choice between a summary
 * and a detailed report, and a list of templates read from the template file. Adding, editing and
 * deleting all go through one reused template editor and save_template, which rewrites the file
 * and reloads the list. generate checks the period and the selection, then asks for a file name
 * and whether to overwrite. It collects the weighings for the template, writes a workbook of the
 * chosen kind, and reports what the limits left out.
 */
#include "report/template_page.h"

#include "catalog/catalog_widgets.h"
#include "core/app_context.h"
#include "core/data_file.h"
#include "report/calendar_window.h"
#include "report/template_editor.h"
#include "report/template_rules.h"
#include "report/template_workbooks.h"
#include "report/spreadsheet_engine.h"
#include "core/dialogs.h"
#include "ui/named_widgets.h"
#include "ui/spreadsheet.h"

#include <QButtonGroup>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace tx {

using catalog_ui::BusyCursor;
using namespace report;
using ui::named;
using ui::named_button_no_autodefault;
using ui::named_label;
using ui::named_tool;

namespace {

// Dates exist only as text in the two labels, so this format is used both to show them and to read
// them back.
const QString date_format = QStringLiteral("yyyy-MM-dd");

QDate label_date(const QLabel* l) {
    // An empty or malformed label gives an invalid QDate, which generate passes on to
    // report_period_error.
    return QDate::fromString(l->text(), date_format);
}

// What the limits left out of a report, or empty.
QString cuts_text(const Collection& c, const WorkbookCuts& cuts) {
    QStringList lines;
    // c.weighings.back() needs at least one weighing; generate calls this only after checking that
    // the collection is not empty. The date shown is that of the last collected weighing.
    if (c.skipped > 0)
        lines << QStringLiteral("Pominięto ważeń ponad limit %1: %2 (raport obejmuje ważenia do %3).")
                     .arg(collected_weighing_limit)
                     .arg(c.skipped)
                     .arg(c.weighings.back().date());
    if (cuts.skipped_keys > 0)
        lines << QStringLiteral("Pominięto kolumn ponad limit %1 na arkusz: %2.")
                     .arg(column_key_limit)
                     .arg(cuts.skipped_keys);
    if (cuts.skipped_days > 0)
        lines << QStringLiteral("Pominięto dni ponad limit %1 arkuszy: %2.")
                     .arg(day_sheet_limit)
                     .arg(cuts.skipped_days);
    if (lines.isEmpty())
        return {};
    // Lines are joined with carriage returns, as in the other messages on this page.
    return QStringLiteral("Uwaga! Raport nie obejmuje wszystkich ważeń.\r") + lines.join(u'\r');
}

} // namespace

TemplateReportPage::TemplateReportPage(AppContext& ctx, TFcalendar& calendar,
                                       std::function<QString()> reports_folder, QWidget* parent)
    : QWidget(parent), ctx_(ctx), calendar_(calendar), reports_folder_(std::move(reports_folder)) {
    setObjectName(QStringLiteral("TSreport_adv"));
    // One editor is created with the page and reused for every add and edit; start_new or
    // start_edit prepares it each time.
    Freport2_layout = new TFreport2_layout(ctx_, this);

    auto* left = new QVBoxLayout;
    left->addWidget(build_dates());
    RGreport2_type = named(new QGroupBox(QStringLiteral("Rodzaj raportu "), this), "RGreport2_type");
    summary_kind =
        new QRadioButton(QStringLiteral("Raport zbiorczy (1 arkusz; sumy dzienne)"), RGreport2_type);
    detailed_kind = new QRadioButton(QStringLiteral("Raport szczegółowy (arkusze dzienne)"), RGreport2_type);
    // The summary report is the default kind.
    summary_kind->setChecked(true);
    auto* kinds = new QVBoxLayout(RGreport2_type);
    kinds->addWidget(summary_kind);
    kinds->addWidget(detailed_kind);
    left->addWidget(RGreport2_type);
    BBreport2_generate_xls =
        named_button_no_autodefault(this, "BBreport2_generate_xls", QStringLiteral("  Generuj plik raportu"));
    left->addWidget(BBreport2_generate_xls);
    left->addStretch(1);

    auto* layout = new QHBoxLayout(this);
    layout->addLayout(left);
    layout->addWidget(build_templates(), 1);

    connect(SBcalendar_from2, &QToolButton::clicked, this, [this] { pick_date(Lday_from2); });
    connect(SBcalendar_to2, &QToolButton::clicked, this, [this] { pick_date(Lday_to2); });
    connect(BBdzis2, &QPushButton::clicked, this, [this] {
        const QDate today = ctx_.clock->now().date();
        set_dates(today, today);
    });
    // The current month runs from its first day to today, by the context's clock.
    connect(BBmiesiac2, &QPushButton::clicked, this, [this] {
        const QDate today = ctx_.clock->now().date();
        set_dates(QDate(today.year(), today.month(), 1), today);
    });
    // A double click edits the template, just as the edit button does.
    connect(LVreport2_layout, &QTreeWidget::itemDoubleClicked, this, &TemplateReportPage::edit_template);
    connect(BBdodaj, &QPushButton::clicked, this, &TemplateReportPage::add_template);
    connect(BBedit, &QPushButton::clicked, this, &TemplateReportPage::edit_template);
    connect(BBusun, &QPushButton::clicked, this, &TemplateReportPage::delete_template);
    connect(BBreport2_generate_xls, &QPushButton::clicked, this, &TemplateReportPage::generate);
}

QWidget* TemplateReportPage::build_dates() {
    auto* box = named(new QGroupBox(QStringLiteral("Okres"), this), "GBdate_filter2");
    auto* grid = new QGridLayout(box);
    auto date_row = [&](int row, const char* caption_name, const QString& caption, const char* name,
                        QLabel*& label, const char* tool_name, QToolButton*& tool, const QString& hint) {
        grid->addWidget(named_label(box, caption_name, caption), row, 0);
        label = named_label(box, name);
        label->setFrameShape(QFrame::StyledPanel);
        label->setAlignment(Qt::AlignCenter);
        // Wide enough for a date in date_format, plus 16 pixels for the frame and padding.
        label->setMinimumWidth(label->fontMetrics().horizontalAdvance(QStringLiteral("0000-00-00")) + 16);
        tool = named_tool(box, tool_name, QStringLiteral("..."), hint);
        tool->setAutoRaise(false);
        grid->addWidget(label, row, 1);
        grid->addWidget(tool, row, 2);
    };
    date_row(0, "Lfrom2", QStringLiteral("Od:"), "Lday_from2", Lday_from2, "SBcalendar_from2",
             SBcalendar_from2, QStringLiteral("Ustaw datę początkową"));
    date_row(1, "Lto2", QStringLiteral("Do:"), "Lday_to2", Lday_to2, "SBcalendar_to2", SBcalendar_to2,
             QStringLiteral("Ustaw datę końcową"));
    BBdzis2 = named_button_no_autodefault(box, "BBdzis2", QStringLiteral(" dzisiaj"));
    BBmiesiac2 = named_button_no_autodefault(box, "BBmiesiac2", QStringLiteral("bież. miesiąc"));
    auto* quick = new QHBoxLayout;
    quick->addWidget(BBdzis2);
    quick->addWidget(BBmiesiac2);
    grid->addLayout(quick, 2, 0, 1, 3);
    return box;
}

QWidget* TemplateReportPage::build_templates() {
    auto* box = named(new QGroupBox(QStringLiteral("Szablony raportów"), this), "GBreport2_layout");
    LVreport2_layout = named(new QTreeWidget(box), "LVreport2_layout");
    LVreport2_layout->setHeaderLabels({QStringLiteral("Nazwa szablonu"), QStringLiteral("Opis szablonu")});
    LVreport2_layout->setToolTip(QStringLiteral("Kliknij dwukrotnie aby edytować szablon"));
    LVreport2_layout->setRootIsDecorated(false);
    // Single selection means selected_template's first item is the only selected one.
    LVreport2_layout->setSelectionMode(QAbstractItemView::SingleSelection);
    LVreport2_layout->setSelectionBehavior(QAbstractItemView::SelectRows);
    LVreport2_layout->setAllColumnsShowFocus(true);
    LVreport2_layout->setColumnWidth(0, 200);
    BBdodaj = named_button_no_autodefault(box, "BBdodaj", QStringLiteral("Dodaj szablon"));
    BBedit = named_button_no_autodefault(box, "BBedit", QStringLiteral("Edytuj szablon"));
    BBusun = named_button_no_autodefault(box, "BBusun", QStringLiteral("Usuń szablon"));
    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {BBdodaj, BBedit, BBusun})
        buttons->addWidget(b);
    buttons->addStretch(1);
    auto* layout = new QVBoxLayout(box);
    layout->addWidget(LVreport2_layout, 1);
    layout->addLayout(buttons);
    return box;
}

// The list follows szablon.txt each time the page comes up; the dates are
// today's the first time.
void TemplateReportPage::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // An empty label means the dates were never set, so later shows keep whatever period the user
    // chose.
    if (Lday_from2->text().isEmpty()) {
        const QDate today = ctx_.clock->now().date();
        set_dates(today, today);
    }
    reload_templates();
}

void TemplateReportPage::set_dates(QDate from, QDate to) {
    Lday_from2->setText(from.toString(date_format));
    Lday_to2->setText(to.toString(date_format));
}

void TemplateReportPage::pick_date(QLabel* label) {
    // The label changes only when the calendar dialog is accepted.
    if (ctx_.dialogs->run_modal(calendar_))
        label->setText(calendar_.picked().toString(date_format));
}

void TemplateReportPage::reload_templates() {
    // The list is cleared first, so a missing file leaves it empty rather than showing stale rows.
    LVreport2_layout->clear();
    const auto lines = read_lines(ctx_.data.szablon);
    if (!lines) {
        ctx_.dialogs->warning(QStringLiteral("Nie znaleziono pliku z szablonami!"));
        return;
    }
    for (const TemplateRow& r : template_rows(*lines))
        new QTreeWidgetItem(LVreport2_layout, {r.name, r.description});
    LVreport2_layout->scrollToTop();
    // When there is at least one template, the first is made current and the list takes focus.
    if (QTreeWidgetItem* first = LVreport2_layout->topLevelItem(0)) {
        LVreport2_layout->setCurrentItem(first);
        LVreport2_layout->setFocus();
    }
}

// An empty result means nothing is selected and the error has already been shown; every caller
// returns on it.
QString TemplateReportPage::selected_template() {
    const auto selected = LVreport2_layout->selectedItems();
    if (selected.isEmpty()) {
        ctx_.dialogs->error(QStringLiteral("Nie wskazano szablonu!"));
        return {};
    }
    // Column 0 holds the template name.
    return selected.first()->text(0);
}

void TemplateReportPage::add_template() {
    Freport2_layout->start_new();
    if (ctx_.dialogs->run_modal(*Freport2_layout)) {
        const ReportTemplate t = Freport2_layout->chosen_template();
        // The template is saved under the name typed in the editor.
        save_template(template_lines(t), t.name);
    }
}

void TemplateReportPage::edit_template() {
    const QString name = selected_template();
    if (name.isEmpty())
        return;
    // The description from column 1 shows until the editor reads the template file, which replaces
    // it when the template is found there.
    Freport2_layout->start_edit(name, LVreport2_layout->selectedItems().first()->text(1));
    // Saved under the selected name, since the editor kept its name field read-only.
    if (ctx_.dialogs->run_modal(*Freport2_layout))
        save_template(template_lines(Freport2_layout->chosen_template()), name);
}

void TemplateReportPage::delete_template() {
    const QString name = selected_template();
    if (name.isEmpty())
        return;
    if (!ctx_.dialogs->ask_yes_no(QStringLiteral("Czy napewno usunąć szablon raportu: ") + name +
                                  QStringLiteral(" ?")))
        return;
    // An empty line list makes save_template delete the template.
    save_template({}, name);
}

// Writes template `name` as `lines` (none deletes it) and shows the list again.
void TemplateReportPage::save_template(const QStringList& lines, const QString& name) {
    // On failure the list is left as it was and the error is shown.
    const TemplateWrite result = write_template(ctx_.data.szablon, name, lines);
    if (result != TemplateWrite::Done) {
        ctx_.dialogs->error(template_write_error(result));
        return;
    }
    reload_templates();
    // After a deletion there is nothing to select.
    if (!lines.isEmpty())
        select_template(name);
}

void TemplateReportPage::select_template(const QString& name) {
    for (int i = 0; i < LVreport2_layout->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = LVreport2_layout->topLevelItem(i);
        // Names are compared exactly and the first match is selected.
        if (item->text(0) == name) {
            LVreport2_layout->setCurrentItem(item);
            LVreport2_layout->scrollToItem(item);
            LVreport2_layout->setFocus();
            return;
        }
    }
    // Reached only when the template just written is not in the reloaded list.
    ctx_.dialogs->error(QStringLiteral("Błąd!? Brak szablonu."));
}

QString TemplateReportPage::ask_file_name(bool detailed, const QString& name) {
    // A Wersja_excel of 0 means .xls and anything else means .xlsx. generate uses the same test to
    // ask the engine for legacy output.
    const QString extension =
        ctx_.settings.Wersja_excel == 0 ? QStringLiteral("xls") : QStringLiteral("xlsx");
    const QString folder = reports_folder_();
    // The overwrite question is left to the caller; generate asks it after this returns.
    QString file = ctx_.dialogs->save_file_name(
        QStringLiteral("Zapisz raport..."), folder,
        template_report_file_name(detailed, name, label_date(Lday_from2), label_date(Lday_to2), extension),
        QStringLiteral("*.") + extension, OverwriteQuestion::by_caller);
    // A name typed without a suffix gets the extension, so "raport" becomes "raport.xlsx". A name
    // with any suffix is kept as typed.
    if (!file.isEmpty() && QFileInfo(file).suffix().isEmpty())
        file += u'.' + extension;
    // An empty result means the dialog was cancelled.
    return file;
}

void TemplateReportPage::generate() {
    const QDate from = label_date(Lday_from2), to = label_date(Lday_to2);
    // The period is checked first, so no template or file name is asked for while the dates are
    // wrong.
    if (const QString e = report_period_error(from, to, ctx_.msg(u"M_FREPORT_DATE_BEG_MUST_BE_EARLIER"));
        !e.isEmpty()) {
        ctx_.dialogs->error(e);
        return;
    }
    const QString name = selected_template();
    if (name.isEmpty())
        return;
    const bool detailed = detailed_kind->isChecked();
    const QString file = ask_file_name(detailed, name);
    if (file.isEmpty())
        return;
    // The old file stays until the new one is complete: the engine writes
    // beside it and renames over it.
    if (QFileInfo::exists(file) && !ctx_.dialogs->ask_yes_no(ctx_.msg(u"M_FREPORT_OVERWRITE")))
        return;

    // The template is read again from the file rather than from the list. A missing file or
    // template leaves t empty and skips collecting, so c keeps its default state.
    const auto t = find_template(read_lines_or_empty(ctx_.data.szablon), name);
    Collection c;
    if (t) {
        BusyCursor busy;
        // The busy cursor lasts only while the weighings are read.
        c = collect_weighings(ctx_.data, *t, from, to, UnitHistory::read(ctx_.data, ctx_.settings.Masa_w_Mg));
    }
    // A file that could not be read stops the report before any workbook is started.
    if (!c.unreadable_file.isEmpty()) {
        ctx_.dialogs->error(QStringLiteral("Błąd odczytu pliku: ") +
                            QDir::toNativeSeparators(c.unreadable_file));
        return;
    }
    if (c.weighings.empty()) {
        ctx_.dialogs->information(QStringLiteral("Brak ważeń spełniających kryteria."));
        return;
    }
    // Legacy .xls output is requested exactly when ask_file_name chose the xls extension. No
    // workbook means the error was already shown.
    auto book = start_report_workbook(ctx_, ctx_.settings.Wersja_excel == 0);
    if (!book)
        return;
    WorkbookCuts cuts;
    bool saved = false;
    {
        // Writing and saving share one busy-cursor scope, which is released before any message
        // appears.
        BusyCursor busy;
        // The returned cuts record the column keys and days that the limits left out, for
        // cuts_text below.
        cuts = detailed ? write_detailed_workbook(*book, *t, c.weighings)
                        : write_summary_workbook(*book, *t, from, to, c.weighings);
        saved = book->save_as(file);
    }
    if (!saved) {
        ctx_.dialogs->error(QStringLiteral("Błąd zapisu do pliku."));
        return;
    }
    // The count is of collected weighings; anything the limits left out follows in a second
    // message.
    ctx_.dialogs->information((detailed ? QStringLiteral("Raport szczegółowy został zapisany.")
                                        : QStringLiteral("Raport zbiorczy został zapisany.")) +
                              QStringLiteral("\rIlość ważeń: ") + QString::number(c.weighings.size()));
    if (const QString cut = cuts_text(c, cuts); !cut.isEmpty())
        ctx_.dialogs->information(cut);
}

} // namespace tx
