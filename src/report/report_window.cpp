/*
 * Runs the finished-weighings report window: a tab widget whose basic page is built here, with the
 * other three pages built elsewhere. The basic page has date pickers, text filters, a list view
 * over Model, a count label, a progress bar and action buttons. generate reads filter(), checks
 * the dates, calls generate_report, relabels the totals row through the interface texts and moves
 * the table into table_ inside a model reset. Printing, the text file, the clipboard and the
 * spreadsheet all work from table_ as last generated, through the report_output functions.
 * Printing a document and editing a weighing look the selected row's record up again in its month
 * file.
 */
#include "report/report_window.h"

#include "catalog/catalog_widgets.h"
#include "core/app_context.h"
#include "core/data_file.h"
#include "core/text_util.h"
#include "print/weighing_printing.h"
#include "report/calendar_window.h"
#include "report/spreadsheet_engine.h"
#include "report/template_page.h"
#include "report/waste_record_page.h"
#include "report/waste_transfer_page.h"
#include "ui/line_edits.h"
#include "ui/named_widgets.h"
#include "ui/row_lists.h"
#include "ui/spreadsheet.h"
#include "ui/titled_table_model.h"
#include "ui/translation.h"
#include "weighing/axle_file.h"
#include "weighing/weighing_context.h"
#include "weighing/weighing_dialog.h"
#include "weighing/weighing_files.h"
#include "weighing/weighing_lists.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

namespace tx {

using catalog_ui::BusyCursor;
using namespace report;
using ui::named;
using ui::named_button_no_autodefault;
using ui::named_label;
using ui::named_tool;

namespace {

// The date labels hold their dates in this text. label_date parses it back, so an empty label
// gives an invalid date.
constexpr const char* date_format = "yyyy-MM-dd";
// Pixel widths by ReportColumn. size_columns only widens a column beyond these, never narrows it.
const int column_widths[report_column_count] = {110, 80,  150, 150, 60,  60,  50,  60, 160,
                                                70,  140, 60,  75,  120, 120, 100, 140};

QDate label_date(const QLabel* l) {
    return QDate::fromString(l->text(), QString::fromLatin1(date_format));
}
QString moment_text(const QDateTime& t) {
    // Seconds follow a dot, not a colon, matching the heading's report date.
    return t.toString(QStringLiteral("yyyy-MM-dd, hh:mm.ss"));
}

// A filter edit that upper-cases what is typed, Polish letters included.
QLineEdit* upper_edit(QWidget* parent, const char* name) {
    auto* e = named(new QLineEdit(parent), name);
    // textEdited fires only on the operator's typing and pasting, not on setText. Code that sets
    // these edits upper-cases the text itself, as the client and material buttons do.
    QObject::connect(e, &QLineEdit::textEdited, e,
                     [e](const QString& text) { ui::replace_text_keeping_cursor(e, upper_pl(text)); });
    return e;
}

} // namespace

// The rows of LVreport, texts read only for the rows on screen.
class TFreport::Model : public ui::TitledTableModel {
public:
    // The model keeps a reference to the window's table_. table_ must therefore change only inside
    // reset(), or the view would read rows that no longer match its count.
    Model(const ReportTable& table, QObject* parent)
        : TitledTableModel(report_column_titles(), parent), table_(table) {}
    void reset(const std::function<void()>& change) {
        beginResetModel();
        // The change happens between begin and end, so no view sees a half-replaced table. The
        // cache is dropped because the same row number may now hold another row.
        change();
        cached_row_ = -1;
        endResetModel();
    }
    int rowCount(const QModelIndex& parent = {}) const override {
        // A flat list: no item has children.
        return parent.isValid() ? 0 : int(table_.size());
    }
    int columnCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : report_column_count;
    }
    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid())
            return {};
        const ReportRow& row = table_.rows[size_t(index.row())];
        if (role == Qt::DisplayRole)
            return texts(index.row()).value(index.column());
        if (role == Qt::TextAlignmentRole && right_aligned(index.column()))
            return int(Qt::AlignRight | Qt::AlignVCenter);
        // Only data rows in the first column get the kind icon; the totals and no-results rows
        // have none.
        if (role == Qt::DecorationRole && index.column() == 0 && row.data())
            return weighing_kind_icon(row.kind);
        return {};
    }

private:
    bool right_aligned(int column) const override { return is_number_column(column); }
    // The view asks column by column: one row's texts are made once.
    const QStringList& texts(int row) const {
        // The view asks for a row's 17 cells one after another. This cache makes
        // ReportTable::texts, which parses the line each time, run once for that row rather than
        // 17 times.
        if (row != cached_row_) {
            cached_texts_ = table_.texts(size_t(row));
            cached_row_ = row;
        }
        return cached_texts_;
    }

    const ReportTable& table_;
    // Mutable because data() is const.
    mutable int cached_row_ = -1;
    mutable QStringList cached_texts_;
};

TFreport::TFreport(AppContext& ctx, WeighingContext& wctx, TFwazenie& weighing_dialog,
                   WeighingPrinter& printer, QWidget* parent)
    : QDialog(parent), ctx_(ctx), wctx_(wctx), weighing_dialog_(weighing_dialog), printer_(printer) {
    setObjectName(QStringLiteral("Freport"));
    setWindowTitle(QStringLiteral("Raport ważeń zakończonych"));
    // Created before the pages because the template page takes it by reference.
    Fcalendar = new TFcalendar(ctx_.clock->now().date(), this);

    PCreport_type = named(new QTabWidget(this), "PCreport_type");
    TSreport_basic = build_basic_page();
    PCreport_type->addTab(TSreport_basic, QStringLiteral("Raport podstawowy"));
    // The template page gets the folder through a callback, so the folder is created only when it
    // is used.
    TSreport_adv = new TemplateReportPage(ctx_, *Fcalendar, [this] { return reports_folder(); }, PCreport_type);
    PCreport_type->addTab(TSreport_adv, QStringLiteral("Raport wg. szablonu"));
    TSreport4 = new WasteTransferPage(ctx_, PCreport_type);
    PCreport_type->addTab(TSreport4, QStringLiteral("Karty przekazania odpadu"));
    TSreport3 = new WasteRecordPage(ctx_, PCreport_type);
    PCreport_type->addTab(TSreport3, QStringLiteral("Karty ewidencji odpadu"));
    BBok = named_button_no_autodefault(this, "BBok", QStringLiteral("OK"));

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(PCreport_type, 1);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch(1);
    bottom->addWidget(BBok);
    layout->addLayout(bottom);
    // Connected only after every control exists.
    connect_controls();
    resize(1000, 700);
    // Last, because it finds the "Lcount" label by object name, and that label exists only after
    // build_basic_page.
    register_texts();
}

void TFreport::register_texts() {
    ui::WindowTexts t(this, "Freport");
    t.keys({"Caption",
            "BBreport_print",
            "BBreport_copy",
            "BBreport_generate_txt",
            "BBreport_generate_xls",
            "BBprint_weight_doc",
            "BBreport_refresh",
            "BBclient",
            "BBmaterial",
            "BBdate_today",
            "BBdate_current_month",
            "BBok",
            "GBdate_filter",
            "GBother_filters",
            "Ldate_from",
            "Ldate_to",
            "Lclient",
            "Lmaterial",
            "Lregistry",
            "Ldriver"});
    // The count caption label is found by its object name here, not by a member.
    t.bind("Lcount_lvreport0", findChild<QLabel*>(QStringLiteral("Lcount")));
    // The weighing type list needs no caption of its own here.
    t.without_control("Lweight_type");
    t.keys({"CBshow_weight_middle", "TSreport_basic", "TSreport_adv"});
    t.keys({"LVreport.Columns[0]", "LVreport.Columns[1]", "LVreport.Columns[2]", "LVreport.Columns[3]",
            "LVreport.Columns[4]", "LVreport.Columns[5]", "LVreport.Columns[6]", "LVreport.Columns[7]",
            "LVreport.Columns[8]", "LVreport.Columns[9]", "LVreport.Columns[10]", "LVreport.Columns[11]",
            "LVreport.Columns[12]", "LVreport.Columns[13]", "LVreport.Columns[14]", "LVreport.Columns[15]",
            "LVreport.Columns[16]"});
    t.keys({"BBreport_print_hint", "BBreport_copy_hint", "BBreport_generate_txt_hint",
            "BBreport_generate_xls_hint", "BBdate_today_hint", "BBdate_current_month_hint",
            "SBcalendar_from_hint", "SBcalendar_to_hint", "SBdel_client_hint", "SBdel_material_hint",
            "SBdel_driver_hint", "SBedit_last_hint", "CBweight_type.Items[0]", "CBweight_type.Items[1]",
            "CBweight_type.Items[2]"});
    // The program's own: the totals row's caption, the edit button, the
    // template page and both waste card pages.
    t.composed("LVreport_total", true);
    t.own_keys({"SBedit_last", "GBdate_filter2", "Lfrom2", "Lto2", "SBcalendar_from2_hint",
                "SBcalendar_to2_hint", "BBdzis2", "BBmiesiac2", "GBreport2_layout", "LVreport2_layout.Columns[0]",
                "LVreport2_layout.Columns[1]", "LVreport2_layout_hint", "BBdodaj", "BBedit", "BBusun",
                "RGreport2_type", "RGreport2_type.Items[0]", "RGreport2_type.Items[1]", "BBreport2_generate_xls",
                "TSreport3", "Lreport3_year", "LVreport3_material.Columns[0]", "LVreport3_material.Columns[1]",
                "SBreport3_check_all_material_hint", "Lreport3_count", "BBreport3_generate_xls", "TSreport4",
                "Lreport4_year", "Lreport4_month", "Lreport4_search", "Lreport4_search_cli_enable",
                "LVreport4_client.Columns[0]", "LVreport4_client.Columns[1]", "LVreport4_client.Columns[2]",
                "SBreport4_check_all_client_hint", "SBreport4_set_num", "SBreport4_set_num_hint", "Lreport4_count",
                "CBaggregated", "BBrepor4_generate_xls"});
}

TFreport::~TFreport() = default;

QWidget* TFreport::build_basic_page() {
    auto* page = named(new QWidget(PCreport_type), "TSreport_basic");
    auto* top = new QHBoxLayout;
    top->addWidget(build_dates());
    top->addWidget(build_filters(), 1);

    LVreport = named(new QTreeView(page), "LVreport");
    // The model reads table_ by reference for the window's whole life.
    model_ = new Model(table_, this);
    LVreport->setModel(model_);
    ui::make_row_list(LVreport);
    LVreport->setSortingEnabled(false); // month order, then file order
    LVreport->header()->setStretchLastSection(false);
    for (int i = 0; i < report_column_count; ++i)
        LVreport->setColumnWidth(i, column_widths[i]);

    auto* count = new QHBoxLayout;
    count->addWidget(named_label(page, "Lcount", QStringLiteral("Liczba ważeń:")));
    Lcount_lvreport = named_label(page, "Lcount_lvreport", QStringLiteral("0"));
    // Room for seven digits, so the label does not shift as the count changes.
    Lcount_lvreport->setMinimumWidth(
        Lcount_lvreport->fontMetrics().horizontalAdvance(QStringLiteral("0000000")));
    count->addWidget(Lcount_lvreport);
    PBreport = named(new QProgressBar(page), "PBreport");
    // Hidden until a generation over two or more months shows it.
    PBreport->setVisible(false);
    count->addWidget(PBreport, 1);
    count->addStretch(1);

    auto* layout = new QVBoxLayout(page);
    layout->addLayout(top);
    layout->addWidget(LVreport, 1);
    layout->addLayout(count);
    layout->addWidget(build_buttons());
    return page;
}

QWidget* TFreport::build_dates() {
    auto* box = named(new QGroupBox(QStringLiteral("Okres"), TSreport_basic), "GBdate_filter");
    auto* grid = new QGridLayout(box);
    // `names` order: previous, date label, next, calendar button, caption label.
    auto date_row = [&](int row, const QString& caption, QLabel*& label, QPushButton*& prev,
                        QPushButton*& next, QToolButton*& calendar, const char* names[5],
                        const QString& hint) {
        grid->addWidget(named_label(box, names[4], caption), row, 0);
        prev = named_button_no_autodefault(box, names[0], QStringLiteral("<<"));
        label = named_label(box, names[1]);
        label->setFrameShape(QFrame::StyledPanel);
        label->setAlignment(Qt::AlignCenter);
        // Wide enough for a yyyy-MM-dd date plus a margin.
        label->setMinimumWidth(label->fontMetrics().horizontalAdvance(QStringLiteral("0000-00-00")) + 16);
        next = named_button_no_autodefault(box, names[2], QStringLiteral(">>"));
        calendar = named_tool(box, names[3], QStringLiteral("..."), hint);
        calendar->setAutoRaise(false);
        for (QPushButton* b : {prev, next})
            b->setMaximumWidth(b->fontMetrics().horizontalAdvance(QStringLiteral("<<")) + 20);
        grid->addWidget(prev, row, 1);
        grid->addWidget(label, row, 2);
        grid->addWidget(next, row, 3);
        grid->addWidget(calendar, row, 4);
    };
    const char* from_names[5] = {"BBprev_day_from", "Lday_from", "BBnext_day_from", "SBcalendar_from",
                                 "Ldate_from"};
    const char* to_names[5] = {"BBprev_day_to", "Lday_to", "BBnext_day_to", "SBcalendar_to", "Ldate_to"};
    date_row(0, QStringLiteral("Od:"), Lday_from, BBprev_day_from, BBnext_day_from, SBcalendar_from,
             from_names, QStringLiteral("Ustaw datę początkową"));
    date_row(1, QStringLiteral("Do:"), Lday_to, BBprev_day_to, BBnext_day_to, SBcalendar_to, to_names,
             QStringLiteral("Ustaw datę końcową"));
    BBdate_today = named_button_no_autodefault(box, "BBdate_today", QStringLiteral(" Dzisiaj"));
    BBdate_current_month =
        named_button_no_autodefault(box, "BBdate_current_month", QStringLiteral("Bież. miesiąc"));
    auto* quick = new QHBoxLayout;
    quick->addWidget(BBdate_today);
    quick->addWidget(BBdate_current_month);
    grid->addLayout(quick, 2, 0, 1, 5);
    BBreport_refresh = named_button_no_autodefault(box, "BBreport_refresh", QStringLiteral("Generuj"));
    // The generate button sits in the date box and spans its full width.
    grid->addWidget(BBreport_refresh, 3, 0, 1, 5);
    return box;
}

QWidget* TFreport::build_filters() {
    GBother_filters =
        named(new QGroupBox(QStringLiteral("Inne ograniczenia "), TSreport_basic), "GBother_filters");
    auto* grid = new QGridLayout(GBother_filters);
    Lclient = named_label(GBother_filters, "Lclient", QStringLiteral("Kontrahent:"));
    Lmaterial = named_label(GBother_filters, "Lmaterial", QStringLiteral("Materiał:"));
    Lregistry = named_label(GBother_filters, "Lregistry", QStringLiteral("Nr rej.:"));
    Ldriver = named_label(GBother_filters, "Ldriver", QStringLiteral("Kierowca:"));
    Eklient = upper_edit(GBother_filters, "Eklient");
    Ematerial = upper_edit(GBother_filters, "Ematerial");
    Enr_rej = upper_edit(GBother_filters, "Enr_rej");
    Ekierowca = upper_edit(GBother_filters, "Ekierowca");
    BBclient = named_button_no_autodefault(GBother_filters, "BBclient", QStringLiteral("Kontrahent..."));
    BBmaterial = named_button_no_autodefault(GBother_filters, "BBmaterial", QStringLiteral("Materiał..."));
    SBdel_client = named_tool(GBother_filters, "SBdel_client", QStringLiteral("X"),
                              QStringLiteral("Wyczyść pole \"kontrahent\""));
    SBdel_material = named_tool(GBother_filters, "SBdel_material", QStringLiteral("X"),
                                QStringLiteral("Wyczyść pole \"materiał\""));
    SBdel_driver = named_tool(GBother_filters, "SBdel_driver", QStringLiteral("X"),
                              QStringLiteral("Wyczyść pole \"nr rej\" i \"kierowca\""));
    CBweight_type = named(new QComboBox(GBother_filters), "CBweight_type");
    CBweight_type->addItems({QStringLiteral("wszystkie"), QStringLiteral("wydania (załadunki)"),
                             QStringLiteral("przyjęcia (rozładunki)")});
    CBshow_weight_middle =
        named(new QCheckBox(QStringLiteral("Pokaż waż. pośrednie"), GBother_filters), "CBshow_weight_middle");

    grid->addWidget(Lclient, 0, 0);
    grid->addWidget(Eklient, 0, 1);
    grid->addWidget(BBclient, 0, 2);
    grid->addWidget(SBdel_client, 0, 3);
    grid->addWidget(Lmaterial, 1, 0);
    grid->addWidget(Ematerial, 1, 1);
    grid->addWidget(BBmaterial, 1, 2);
    grid->addWidget(SBdel_material, 1, 3);
    grid->addWidget(Lregistry, 2, 0);
    grid->addWidget(Enr_rej, 2, 1);
    grid->addWidget(Ldriver, 3, 0);
    grid->addWidget(Ekierowca, 3, 1);
    // Spans both the registration and driver rows, because it clears both edits.
    grid->addWidget(SBdel_driver, 2, 3, 2, 1);
    grid->addWidget(CBweight_type, 2, 2);
    grid->addWidget(CBshow_weight_middle, 3, 2);
    grid->setColumnStretch(1, 1);
    // The filter catches Enter in these four edits only; eventFilter then moves focus.
    for (QLineEdit* e : {Eklient, Ematerial, Enr_rej, Ekierowca})
        e->installEventFilter(this);
    return GBother_filters;
}

QWidget* TFreport::build_buttons() {
    auto* row = new QWidget(TSreport_basic);
    BBreport_print = named_button_no_autodefault(row, "BBreport_print", QStringLiteral("Drukuj raport"));
    BBreport_copy = named_button_no_autodefault(row, "BBreport_copy", QStringLiteral("Kopiuj do schowka"));
    BBreport_generate_txt =
        named_button_no_autodefault(row, "BBreport_generate_txt", QStringLiteral("Zapisz do Txt"));
    BBreport_generate_xls =
        named_button_no_autodefault(row, "BBreport_generate_xls", QStringLiteral(" Zapisz do Excel"));
    BBprint_weight_doc = named_button_no_autodefault(row, "BBprint_weight_doc",
                                                     QStringLiteral("  Drukuj poj. dokument ważenia"));
    SBedit_last =
        named_tool(row, "SBedit_last", QStringLiteral("Edytuj"), QStringLiteral("Edytuj ważenie zakończone"));
    SBedit_last->setAutoRaise(false);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    for (QWidget* w : std::initializer_list<QWidget*>{BBreport_print, BBreport_copy, BBreport_generate_txt,
                                                      BBreport_generate_xls, BBprint_weight_doc, SBedit_last})
        layout->addWidget(w);
    layout->addStretch(1);
    return row;
}

void TFreport::connect_controls() {
    connect(BBok, &QPushButton::clicked, this, &QDialog::accept);
    connect(BBprev_day_from, &QPushButton::clicked, this, [this] { move_date(Lday_from, -1); });
    connect(BBnext_day_from, &QPushButton::clicked, this, [this] { move_date(Lday_from, 1); });
    connect(BBprev_day_to, &QPushButton::clicked, this, [this] { move_date(Lday_to, -1); });
    connect(BBnext_day_to, &QPushButton::clicked, this, [this] { move_date(Lday_to, 1); });
    connect(SBcalendar_from, &QToolButton::clicked, this, [this] { pick_date(Lday_from); });
    connect(SBcalendar_to, &QToolButton::clicked, this, [this] { pick_date(Lday_to); });
    connect(BBdate_today, &QPushButton::clicked, this, [this] {
        const QDate today = ctx_.clock->now().date();
        set_dates(today, today);
    });
    connect(BBdate_current_month, &QPushButton::clicked, this, [this] {
        const QDate today = ctx_.clock->now().date();
        set_dates(QDate(today.year(), today.month(), 1), today);
    });
    connect(BBclient, &QPushButton::clicked, this, [this] {
        // pick_client_name and pick_material_name are optional. When unset the buttons do nothing,
        // and a cancelled pick leaves the edit as it is.
        if (const auto name = pick_client_name ? pick_client_name() : std::nullopt)
            Eklient->setText(upper_pl(*name));
    });
    connect(BBmaterial, &QPushButton::clicked, this, [this] {
        if (const auto name = pick_material_name ? pick_material_name() : std::nullopt)
            Ematerial->setText(upper_pl(*name));
    });
    connect(SBdel_client, &QToolButton::clicked, Eklient, &QLineEdit::clear);
    connect(SBdel_material, &QToolButton::clicked, Ematerial, &QLineEdit::clear);
    connect(SBdel_driver, &QToolButton::clicked, this, [this] {
        Ekierowca->clear();
        Enr_rej->clear();
    });
    connect(Enr_rej, &QLineEdit::editingFinished, this,
            [this] { Enr_rej->setText(upper_pl(Enr_rej->text())); });
    connect(BBreport_refresh, &QPushButton::clicked, this, &TFreport::generate);
    connect(BBreport_print, &QPushButton::clicked, this, &TFreport::print_report);
    connect(BBreport_copy, &QPushButton::clicked, this, &TFreport::copy_to_clipboard);
    connect(BBreport_generate_txt, &QPushButton::clicked, this, &TFreport::save_txt);
    connect(BBreport_generate_xls, &QPushButton::clicked, this, &TFreport::save_spreadsheet);
    connect(BBprint_weight_doc, &QPushButton::clicked, this, &TFreport::print_weighing_document);
    connect(SBedit_last, &QToolButton::clicked, this, &TFreport::edit_weighing);
}

// Each time the window comes up: the basic page, today's dates the first
// time, every direction of weighing. The list keeps its last content.
void TFreport::showEvent(QShowEvent* event) {
    PCreport_type->setCurrentWidget(TSreport_basic);
    // An empty date label means the window has never been shown, so dates set earlier are kept on
    // later shows.
    if (Lday_from->text().isEmpty()) {
        const QDate today = ctx_.clock->now().date();
        set_dates(today, today);
    }
    CBweight_type->setCurrentIndex(0);
    // Both waste card pages refresh on every show of the window.
    TSreport3->activate();
    TSreport4->activate();
    QDialog::showEvent(event);
}

// Enter in a filter field moves on like Tab.
bool TFreport::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Only line edits are handled. Other keys and widgets go to the base class unchanged.
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && qobject_cast<QLineEdit*>(watched)) {
            focusNextChild();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TFreport::set_dates(QDate from, QDate to) {
    Lday_from->setText(from.toString(QString::fromLatin1(date_format)));
    Lday_to->setText(to.toString(QString::fromLatin1(date_format)));
}

void TFreport::move_date(QLabel* label, int days) {
    const QDate d = label_date(label);
    // An unreadable label stays unchanged. Adding days crosses month and year ends, so the day
    // after the last of a month is the 1st of the next.
    if (d.isValid())
        label->setText(d.addDays(days).toString(QString::fromLatin1(date_format)));
}

void TFreport::pick_date(QLabel* label) {
    // A cancelled calendar leaves the label unchanged.
    if (ctx_.dialogs->run_modal(*Fcalendar))
        label->setText(Fcalendar->picked().toString(QString::fromLatin1(date_format)));
}

ReportFilter TFreport::filter() const {
    ReportFilter f;
    f.from = label_date(Lday_from);
    f.to = label_date(Lday_to);
    f.client = Eklient->text();
    f.material = Ematerial->text();
    f.registry = Enr_rej->text();
    f.driver = Ekierowca->text();
    // The combo items are in the same order as ReportFilter's direction codes, so the index is
    // used directly: 0 all, 1 issues, 2 receipts.
    f.direction = CBweight_type->currentIndex();
    f.show_parts = CBshow_weight_middle->isChecked();
    return f;
}

void TFreport::generate() {
    const ReportFilter f = filter();
    // Empty or unparsable date labels and an end before the start all get the same message.
    if (!f.from.isValid() || !f.to.isValid() || !dates_in_order(f.from, f.to)) {
        ctx_.dialogs->error(ctx_.msg(u"M_FREPORT_DATE_BEG_MUST_BE_EARLIER"));
        return;
    }
    BusyCursor busy;
    LVreport->setVisible(false);
    // The table is emptied first. Painting allowed during the progress updates then shows an empty
    // list rather than half-replaced rows.
    model_->reset([&] { table_.rows.clear(); });
    // Long ranges show how far the reading got; the window keeps painting
    // but takes no input until the list is complete.
    auto progress = [this](int month, int months) {
        // A single-month range reads without showing the bar.
        if (months < 2)
            return;
        PBreport->setRange(0, months);
        PBreport->setValue(month);
        PBreport->setVisible(true);
        // Lets the window repaint while excluding input, so no button can start another action
        // mid-generation.
        QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    };
    ReportResult result = generate_report(ctx_.data, f, ctx_.settings.Ilosc_miejsc_dziesietnych,
                                          ctx_.msg(u"M_FREPORT_NO_RESULTS"), progress,
                                          UnitHistory::read(ctx_.data, ctx_.settings.Masa_w_Mg));
    PBreport->setVisible(false);
    // The table was already emptied above, so after this error the list stays empty and every
    // export refuses with "report is empty".
    if (!result.unreadable_file.isEmpty()) {
        Lcount_lvreport->setText(QStringLiteral("0"));
        ctx_.dialogs->error(QStringLiteral("Błąd odczytu pliku: ") +
                            QDir::toNativeSeparators(result.unreadable_file));
        return;
    }
    // A count above zero means the last row is the totals row. Its "RAZEM:" is replaced by the
    // translated caption, with the current text as the fallback.
    if (counted_rows(result.table) > 0)
        result.table.rows.back().fixed[col_time_out] =
            ui::InterfaceTexts::instance().text(QStringLiteral("Freport"), QStringLiteral("LVreport_total"),
                                                result.table.rows.back().fixed[col_time_out]);
    // The result is moved in inside the reset so the model's row count and table_ change together.
    model_->reset([&] { table_ = std::move(result.table); });
    size_columns();
    LVreport->setVisible(true);
    Lcount_lvreport->setText(QString::number(counted_rows(table_)));
}

// Document numbers, masses and money get the room of their longest text (masses
// grow with their decimals and the totals with the range); the other columns
// keep their widths.
void TFreport::size_columns() {
    const std::vector<int> widest = widest_rows(table_);
    for (int c = 0; c < report_column_count; ++c) {
        if (widest[size_t(c)] < 0)
            continue;
        // Measures only the one widest cell per column, which the model formats through its cache.
        const int text = LVreport->sizeHintForIndex(model_->index(widest[size_t(c)], c)).width();
        LVreport->setColumnWidth(c, std::max(column_widths[c], text));
    }
}

QStringList TFreport::column_titles() const {
    return model_->titles();
}

ReportHeading TFreport::heading() const {
    ReportHeading h;
    // The title uses the dates as the labels show them now, which may differ from the dates of the
    // last generation.
    h.title = ctx_.msg(u"M_FREPORT_TITLE") + Lday_from->text() + QStringLiteral(" - ") + Lday_to->text();
    h.report_date = ctx_.msg(u"M_FMAIN_REPORT_DATE") + u' ' + moment_text(ctx_.clock->now());
    const std::pair<QLabel*, QLineEdit*> filters[] = {
        {Lclient, Eklient}, {Lmaterial, Ematerial}, {Lregistry, Enr_rej}, {Ldriver, Ekierowca}};
    // Only filled filters get a line, taken from the edits' current text rather than the text used
    // for the last generation.
    for (const auto& [label, edit] : filters)
        if (!edit->text().isEmpty())
            h.filter_lines << label->text() + QStringLiteral(": ") + edit->text();
    if (!h.filter_lines.isEmpty())
        h.filter_lines.prepend(GBother_filters->title() + u':');
    h.end_label = ctx_.msg(u"M_FMAIN_END_OF_REPORT");
    return h;
}

QList<listing_line> TFreport::lines(bool printer_form) const {
    return report_lines(heading(), column_titles(), table_, printer_form);
}

void TFreport::print_report() {
    // After any successful generation the table has at least the no-results row. It is empty only
    // before the first generation or after an unreadable month.
    if (table_.empty()) {
        ctx_.dialogs->error(ctx_.msg(u"M_FREPORT_REPORT_IS_EMPTY"));
        return;
    }
    const bool printed =
        confirm_and_print_listing(ctx_, ctx_.msg(u"M_FREPORT_CONFIRM_PRINTING_REPORT"), [this] {
            table_listing l;
            l.job_name = ctx_.msg(u"M_FREPORT_PRINTER_TITLE") + moment_text(ctx_.clock->now());
            l.landscape = true;
            l.font_size = 8;
            l.lines = lines(true);
            return l;
        });
    // The confirmation goes only after a print that reports success.
    if (printed)
        ctx_.dialogs->information(ctx_.msg(u"M_FREPORT_REPORT_PRINTED"));
}

QString TFreport::reports_folder() const {
    const QString folder = ctx_.work_file(QStringLiteral("raporty"));
    // The folder is created on every call, so each save starts in an existing folder.
    QDir().mkpath(folder);
    return folder;
}

QString TFreport::ask_file_name(const QString& extension) {
    // by_caller leaves the overwrite question to the caller, as save_spreadsheet does below.
    QString name = ctx_.dialogs->save_file_name(QStringLiteral("Zapisz raport..."), reports_folder(),
                                                ctx_.msg(u"M_FREPORT_FILENAME") + u'.' + extension,
                                                QStringLiteral("*.") + extension,
                                                OverwriteQuestion::by_caller);
    // "raport" becomes "raport.txt". A name that already has any suffix is left as typed.
    if (!name.isEmpty() && QFileInfo(name).suffix().isEmpty())
        name += u'.' + extension;
    return name;
}

void TFreport::save_txt() {
    if (table_.empty()) {
        ctx_.dialogs->error(ctx_.msg(u"M_FREPORT_REPORT_IS_EMPTY"));
        return;
    }
    const QString file = ask_file_name(QStringLiteral("txt"));
    if (file.isEmpty())
        return;
    QStringList text;
    // The text file form: no indent, all columns, no space after a data row's last cell.
    for (const listing_line& l : lines(false))
        text << l.full();
    // The lines are written through write_lines_atomic; on failure only the error text is shown.
    if (!write_lines_atomic(file, text)) {
        ctx_.dialogs->error(write_error_text());
        return;
    }
    ctx_.dialogs->information(ctx_.msg(u"M_FREPORT_REPORT_SAVED") + u' ' + QDir::toNativeSeparators(file));
}

void TFreport::copy_to_clipboard() {
    const auto first = clipboard_first_row(*ctx_.dialogs, int(table_.size()));
    // nullopt means the operator gave a bad row number; nothing is copied.
    if (!first)
        return;
    {
        // The busy cursor covers only the building and copying, not the message that follows.
        BusyCursor busy;
        ctx_.clipboard->set_text(clipboard_text(column_titles(), table_, *first, decimal_separator()));
    }
    ctx_.dialogs->information(QStringLiteral("Raport skopiowano do schowka."));
}

void TFreport::save_spreadsheet() {
    if (table_.empty()) {
        ctx_.dialogs->error(ctx_.msg(u"M_FREPORT_REPORT_IS_EMPTY"));
        return;
    }
    // Setting 0 selects the 97-2003 .xls form; any other value selects .xlsx.
    const bool legacy = ctx_.settings.Wersja_excel == 0;
    const QString file = ask_file_name(legacy ? QStringLiteral("xls") : QStringLiteral("xlsx"));
    if (file.isEmpty())
        return;
    // The old report stays until the new one is complete: the engine writes
    // beside it and renames over it.
    if (QFileInfo::exists(file) && !ctx_.dialogs->ask_yes_no(ctx_.msg(u"M_FREPORT_OVERWRITE")))
        return;
    auto book = start_report_workbook(ctx_, legacy);
    // A null workbook ends the save here with no further message from this method.
    if (!book)
        return;
    bool saved = false;
    {
        BusyCursor busy;
        book->new_workbook();
        fill_report_sheet(*book, column_titles(), table_);
        // Saving happens inside the busy scope, so the cursor is back before the message appears.
        saved = book->save_as(file);
    }
    if (!saved) {
        ctx_.dialogs->error(QStringLiteral("Błąd zapisu do pliku."));
        return;
    }
    ctx_.dialogs->information(QStringLiteral("Raport zapisano do pliku: ") + QDir::toNativeSeparators(file));
}

int TFreport::selected_row() const {
    const auto selected = LVreport->selectionModel()->selectedRows();
    // The first selected row, or -1 when nothing is selected.
    return selected.isEmpty() ? -1 : selected.first().row();
}

void TFreport::select_row(int index) {
    // An index beyond the current table, for example after regenerating gave fewer rows, selects
    // nothing.
    if (index < 0 || index >= model_->rowCount())
        return;
    const QModelIndex i = model_->index(index, 0);
    LVreport->selectionModel()->setCurrentIndex(i, QItemSelectionModel::ClearAndSelect |
                                                       QItemSelectionModel::Rows);
    LVreport->scrollTo(i);
    LVreport->setFocus();
}

void TFreport::print_weighing_document() {
    const int index = selected_row();
    if (index < 0) {
        ctx_.dialogs->error(ctx_.msg(u"M_FREPORT_WEIGHTING_NOT_SELECTED1") + u'\r' +
                            ctx_.msg(u"M_FREPORT_WEIGHTING_NOT_SELECTED2"));
        return;
    }
    // The record is found again from its shown texts: the final weighing time picks the month
    // file, and the document and registration find the line.
    const QStringList t = table_.texts(size_t(index));
    const QString month = month_file_of_time_text(ctx_.data, t[col_time_out]);
    w_record rec;
    // A row that is no weighing (the totals) or one deleted since the report
    // was made has no document to print.
    if (!QFileInfo::exists(month) ||
        find_w_record(month, t[col_doc], t[col_registry], rec) != FindResult::found) {
        ctx_.dialogs->error(QStringLiteral("Błąd! Nie znaleziono raportu ważenia !?!?"));
        return;
    }
    QList<w_record> parts;
    // Parts and axles come from the same month file as the record, so the reprint matches what is
    // stored now.
    read_parts(month, rec.weight_doc, rec.registry, &parts, nullptr);
    printer_.reprint(rec, parts, read_axles(month, rec));
}

void TFreport::edit_weighing() {
    const int index = selected_row();
    // The totals and no-results rows have no weighing to edit.
    if (index < 0 || !table_.rows[size_t(index)].data()) {
        ctx_.dialogs->error(ctx_.msg(u"M_FMAIN_FINNISHED_WEIGHT_NOT_SELECTED1") + u'\r' +
                            ctx_.msg(u"M_FMAIN_FINNISHED_WEIGHT_NOT_SELECTED2"));
        return;
    }
    const QStringList t = table_.texts(size_t(index));
    wctx_.sel_w_record =
        SelWRecord{t[col_doc], t[col_time_in], t[col_time_out], t[col_weight_out], t[col_registry]};
    const SelWRecord& sel = wctx_.sel_w_record;
    // Weighings with parts cannot be edited here; the refusal comes before the confirmation
    // question.
    if (count_parts(sel.weight_doc, sel.registry, month_file_of_time_text(ctx_.data, sel.time_out)) > 0) {
        ctx_.dialogs->error(ctx_.msg(u"M_FMAIN_CANT_EDIT_MULTIPLE_WEIGHTING"));
        return;
    }
    if (!ctx_.dialogs->ask_yes_no(ctx_.msg(u"M_FMAIN_CONFIRM_EDIT_FINNISHED_WEIGHT1") + u'\r' +
                                  ctx_.msg(u"M_FMAIN_CONFIRM_EDIT_FINNISHED_WEIGHT2") + u' ' +
                                  sel.weight_doc + u'\r' +
                                  ctx_.msg(u"M_FMAIN_CONFIRM_EDIT_FINNISHED_WEIGHT3") + u' ' + sel.time_in))
        return;
    const auto mass = to_number(to_local_decimal(sel.weight_out));
    // An unreadable final mass stops here, after sel_w_record is set but before the mode and mass
    // are changed.
    if (!mass) {
        ctx_.dialogs->warning(QStringLiteral("Błąd odczytu ważenia końcowego!"));
        return;
    }
    wctx_.weighing_mode = mode_edit_finished;
    wctx_.current_weight = *mass;
    wctx_.display_text.clear();
    // Nothing is regenerated when the dialog cannot open or is cancelled.
    if (!weighing_dialog_.open_for_mode() || !ctx_.dialogs->run_modal(weighing_dialog_))
        return;
    generate();
    // The same position is selected again, whichever row the new table holds there.
    select_row(index);
}

} // namespace tx
