/*
 * Builds the settings dialog as eleven tabbed pages whose controls are made by builder methods;
 * each builder records a Binding, a pair of lambdas that fill the control from an AppSettings
 * member and take the control's value back into one. open_for_edit fills every binding from
 * ctx_.settings, and on_ok runs the field checks, the required choices and the extra pages'
 * refusals before it takes the bindings into a copy and hands that copy to params::take_over.
 * Typed fields in checked_ are also checked when the operator leaves them or their page, through
 * eventFilter and page_changed. After each port click and page change, check_ports runs the five
 * port groups through check_port_conflicts. The constructor must build every page before it
 * collects checked_ for the event filter and calls register_texts, because both depend on the
 * controls the builders made.
 */
#include "settings/params_window.h"

#include "core/app_context.h"
#include "core/company_info.h"
#include "core/text_util.h"
#include "camera/camera_test_window.h"
#include "print/comport_printer_window.h"
#include "scale/port_rules.h"
#include "settings/radio_group.h"
#include "ui/named_widgets.h"
#include "ui/translation.h"
#include "weighing/doc_number.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFocusEvent>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <memory>
#include <QPushButton>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace tx {

using ui::named;
using ui::named_label;

namespace {

// The length of Kamera1_nazwa to Kamera3_nazwa in the settings file.
constexpr int camera_name_length = 100;

// Both group titles end in a space; must_choose gets them trimmed, so the refusal reads "Wybierz
// wartość: Numer portu!".
const QString port_caption = QStringLiteral("Numer portu ");
const QString baud_caption = QStringLiteral("Szybkość transmisji ");

// The item texts of a port group in stored-port order: item i is COM(i+1), and with_off adds
// "wyłącz" as item 16, which port_item and port_from_item pair with the stored value 17.
QStringList port_items(bool with_off) {
    QStringList items;
    for (int n = 1; n <= params::com_ports; ++n)
        items << com_name(n);
    if (with_off)
        items << QStringLiteral("wyłącz");
    return items;
}

// The texts keep the order of values, so item i of a combo or radio group built from them stands
// for values[i]; combo_value and baud_group rely on this.
QStringList numbers(std::span<const int> values) {
    QStringList items;
    for (int v : values)
        items << QString::number(v);
    return items;
}

// Used with offset 1 in combo_index, so item 0 "tak" is stored as 1, "nie" as 2 and the third item
// as 3.
const QStringList print_choice_items = {QStringLiteral("tak"), QStringLiteral("nie"),
                                        QStringLiteral("pamiętaj ostatnie ustawienie")};

// A group box named for the translation lookup; the callers pass an empty title for boxes that
// only frame their rows.
QGroupBox* group(QWidget* page, const char* name, const QString& title) {
    return named(new QGroupBox(title, page), name);
}

// A form of caption labels and controls inside a group or page.
QFormLayout* form_in(QWidget* box) {
    // The form becomes box's layout, so the caller need not install it.
    auto* f = new QFormLayout(box);
    // Each field keeps its size hint, so a short field does not stretch across the whole page.
    f->setFieldGrowthPolicy(QFormLayout::FieldsStayAtSizeHint);
    f->setLabelAlignment(Qt::AlignLeft);
    return f;
}

// The caption label is named as well, so register_texts and the translations can find it by that
// name.
void add_row(QFormLayout* form, QWidget* page, const char* label_name, const QString& caption,
             QWidget* control) {
    form->addRow(named_label(page, label_name, caption), control);
}

// A control followed by its help button on one line.
QWidget* with_help(QWidget* page, QWidget* control, QToolButton* help) {
    // The row gets zero margins so it lines up with the form's other fields, and the trailing
    // stretch keeps the button right beside the control.
    auto* row = new QWidget(page);
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    h->addWidget(control);
    h->addWidget(help);
    h->addStretch();
    return row;
}

} // namespace

// The order is significant: the page builders fill bindings_, checked_ and choices_; only after
// that can the Enter handling and focus checks be installed and the texts registered.
TFparams::TFparams(AppContext& ctx, QWidget* parent) : QDialog(parent), ctx_(ctx) {
    setObjectName(QStringLiteral("Fparams"));
    setWindowTitle(QStringLiteral("Ustawienia"));
    // The tab widget's index order is the order the pages are built, and current_page_ and
    // show_page_of work with those indices.
    PCconf = named(new QTabWidget(this), "PCconf");
    // All eleven captions in one row, whole, on a 1024-pixel screen: the tabs
    // take less padding than the style's default.
    PCconf->setUsesScrollButtons(false);
    PCconf->setElideMode(Qt::ElideNone);
    PCconf->tabBar()->setStyleSheet(QStringLiteral("QTabBar::tab { padding: 4px 7px; }"));

    // Page 0, the scale connection page, is the one open_for_edit shows first.
    build_comport_page();
    build_security_page();
    build_interface_page();
    build_printer_page();
    build_thermal_printer_page();
    build_other_page();
    build_wheels_page();
    build_card_reader_page();
    build_archive_page();
    build_display_page();
    build_camera_page();

    // The buttons sit below the tabs, pushed to the right by the stretch.
    BBok = ui::named_button(this, "BBok", QStringLiteral("OK"));
    BBcancel = ui::named_button(this, "BBcancel", QStringLiteral("Anuluj"));
    // Pressing a button must not first leave a field: that would check it twice
    // (OK checks every field itself) or refuse to cancel a wrong entry.
    for (QPushButton* b : {BBok, BBcancel}) {
        b->setFocusPolicy(Qt::NoFocus);
        b->setMinimumWidth(90);
    }
    // Enter presses OK everywhere except in the fields of enter_moves_on_, where eventFilter takes
    // the key first.
    BBok->setDefault(true);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BBok);
    buttons->addWidget(BBcancel);
    auto* col = new QVBoxLayout(this);
    col->addWidget(PCconf);
    col->addLayout(buttons);

    // on_ok closes the dialog only when every check has passed and the settings have been taken
    // over.
    connect(BBok, &QPushButton::clicked, this, &TFparams::on_ok);
    // Cancel runs no checks and writes nothing: the bindings write only into the copy that on_ok
    // makes.
    connect(BBcancel, &QPushButton::clicked, this, &QDialog::reject);
    // Runs after the tab has already switched; page_changed switches back if the page that was
    // left holds a wrong value.
    connect(PCconf, &QTabWidget::currentChanged, this, &TFparams::page_changed);
    // Enter in the typed fields moves to the next control instead of pressing OK.
    for (const CheckedField& f : checked_)
        enter_moves_on_ << f.edit;
    // The document format field is not checked, but Enter in it moves on as well.
    enter_moves_on_ << findChild<QLineEdit*>(QStringLiteral("Eweightdoc_format"));
    // One filter per field covers both jobs: Enter handling for every listed field, and the
    // focus-out check for those that are also in checked_.
    for (QObject* e : enter_moves_on_)
        e->installEventFilter(this);
    // Runs last so that findChild finds every named group and radio item.
    register_texts();
}

// Hands ui::WindowTexts, under the window name "Fparams", the names of this dialog's captions,
// pages, labels and list items, and then the names of the controls that only this program adds.
void TFparams::register_texts() {
    ui::WindowTexts t(this, "Fparams");
    t.keys({"Caption",
            "BBok",
            "BBcancel",
            "TScomport",
            "Lweight1",
            "Lweight2",
            "RGcomport_port",
            "RGcomport_baudrate",
            "RGcomport2_port",
            "RGcomport2_baudrate",
            "GBrs_times",
            "Lrs_delay",
            "GBrs_other",
            "CBno_transmit0",
            "CBshow_rs_log",
            "TSconf_security",
            "CBadmin_delete_weight",
            "CBadmin_delete_weight_last",
            "CBadmin_edit_weight_last",
            "CBadmin_change_client",
            "CBadmin_change_material",
            "CBadmin_change_weight",
            "BBlogin",
            "TSprinter",
            "Lprinter_name",
            "Lprint_condition",
            "Ldefault_print_2in1",
            "Ldefault_print_prices",
            "Ldefault_print_wheels",
            "CBprint_material_code",
            "CBprint_client_code",
            "Lprint_header",
            "Lprint_footer1",
            "Lprint_footer2",
            "CBprint_condition.Items[0]",
            "CBprint_condition.Items[1]",
            "CBprint_condition.Items[2]",
            "CBprint_condition.Items[3]",
            "CBdefault_print_2in1.Items[0]",
            "CBdefault_print_2in1.Items[1]",
            "CBdefault_print_2in1.Items[2]",
            "CBdefault_print_prices.Items[0]",
            "CBdefault_print_prices.Items[1]",
            "CBdefault_print_prices.Items[2]",
            "CBdefault_print_wheels.Items[0]",
            "CBdefault_print_wheels.Items[1]",
            "TSconf_interface",
            "CBrunmaximized",
            "Lnum_of_frac",
            "Lweightpic_first_empty",
            "Lfontsize_lvsite",
            "Lsorttype_lvsite",
            "Lfontsize_lvlast",
            "Lsorttype_lvlast",
            "CBlast_weight_today",
            "CBobserve_material",
            "Lfontsize_lvobsmat",
            "Lnumoflast_rows",
            "CBweightpic_first_empty.Items[0]",
            "CBweightpic_first_empty.Items[1]",
            "CBsorttype_lvsite.Items[0]",
            "CBsorttype_lvsite.Items[1]",
            "CBsorttype_lvlast.Items[0]",
            "CBsorttype_lvlast.Items[1]",
            "CBsorttype_lvlast.Items[2]",
            "TScomportprinter",
            "RGcomportprinter_port",
            "RGcomportprinter_baudrate",
            "Lcomportprinter_name",
            "Lprint_condition_comport",
            "CBprint_condition_comport.Items[0]",
            "CBprint_condition_comport.Items[1]",
            "CBprint_condition_comport.Items[2]",
            "TSconf_other",
            "GBweightdoc",
            "Lweightdoc_next",
            "Lweightdoc_reset",
            "CBweightdoc_reset.Items[0]",
            "CBweightdoc_reset.Items[1]",
            "CBweightdoc_reset.Items[2]",
            "CBweightdoc_reset.Items[3]",
            "Lweightdoc_format",
            "CBenable_change_weightdoc",
            "GBautoadd",
            "Lautoadd_min",
            "Lautoadd_delta",
            "CBautoadd_auto_enable",
            "Lautoadd_auto_enable_time",
            "CBautoadd_auto_disable",
            "Lautoadd_auto_disable_time",
            "GBother",
            "CBweight_in_mg",
            "CBauto_car_tare",
            "Lexcel_version",
            "Lcorrection_type",
            "Lsingle_weight_type",
            "GBerror",
            "CBerror_empty_registry",
            "CBerror_empty_material",
            "CBerror_empty_client",
            "CBexcel_version.Items[0]",
            "CBexcel_version.Items[1]",
            "CBcorrection_type.Items[0]",
            "CBcorrection_type.Items[1]",
            "CBsingle_weight_type.Items[0]",
            "CBsingle_weight_type.Items[1]",
            "CBsingle_weight_type.Items[2]",
            "BBcomportprinter_test",
            "TSconf_wheels",
            "Lmax_wheel_delay0",
            "Lmax_wheel_weight0",
            "Lmin_wheel_weight0",
            "TSconf_archive",
            "GBarchive_manual",
            "BBarchive",
            "GBarchive_auto",
            "CBarchive_auto_enable",
            "Larchive_auto_enable_time",
            "Larchive_delete_days",
            "Larchive_folder",
            "CBarchive_folder_type.Items[0]",
            "CBdefault_print_wheels.Items[2]",
            "CBsorttype_lvlast.Items[3]",
            "CBprint_condition_comport.Items[3]",
            "CBsingle_weight_type.Items[3]",
            "CBarchive_folder_type.Items[1]"});
    // The last item ("wyłącz") of the two port groups that can be switched off.
    const std::pair<const char*, const char*> off_items[] = {
        {"RGcomport2_port", "RGcomport2_port_disable"},
        {"RGcomportprinter_port", "RGcomportprinter_port_disable"}};
    // The "wyłącz" radio items get their own text keys, bound to the button directly, since they
    // are not separate named controls on the page.
    for (const auto& [group, key] : off_items) {
        auto* g = findChild<RadioGroup*>(QString::fromLatin1(group));
        // The last item is the off item, index 16 of 17 in these groups; when a group cannot be
        // found, nullptr is bound.
        t.bind(key, g ? g->item(g->count() - 1) : nullptr);
    }
    // The program's own pages and controls beside those.
    t.own_keys({"TSCardReader", "RGcomportcardreader_port", "RGcomportcardreader_baudrate",
                "RGcomportcardreader_port_disable", "GBcr_sound", "CBcr_sound_ok", "CBcr_sound_error", "TSdisplay",
                "RGcomportd_port", "RGcomportd_baudrate", "RGcomportd_port_disable", "TScamera", "Lcamera_width",
                "CBcamera1_enable", "Lcamera1_name", "BBcamera1_test", "CBcamera2_enable", "Lcamera2_name",
                "BBcamera2_test", "CBcamera3_enable", "Lcamera3_name", "BBcamera3_test", "GBcamera_photos",
                "CBcamera_print_photos", "Lcamera_photo_months", "GBcomport_other", "Lcomportprinter_delay",
                "Lautoadd_count", "CBaxle_static_mode"});
}

// ---- building blocks -----------------------------------------------------------

QCheckBox* TFparams::check(QWidget* page, const char* name, const QString& caption, bool S::*member) {
    // Each builder stores a Binding as {fill, take}; the member pointer chooses the AppSettings
    // field, so one builder serves any bool setting.
    auto* cb = named(new QCheckBox(caption, page), name);
    bindings_.push_back({[cb, member](const S& s) { cb->setChecked(s.*member); },
                         [cb, member](S& s) { s.*member = cb->isChecked(); }});
    return cb;
}

// Stored value = item index + offset; with offset 1, a stored 3 selects item 2. A stored value
// with no item leaves the combo with no choice.
QComboBox* TFparams::combo_index(QWidget* page, const char* name, const QStringList& items, int S::*member,
                                 int offset) {
    auto* cb = named(new QComboBox(page), name);
    cb->addItems(items);
    bindings_.push_back({[cb, member, offset](const S& s) { cb->setCurrentIndex(s.*member - offset); },
                         [cb, member, offset](S& s) {
                             // With no choice (index -1), the copy keeps its old value, so an
                             // out-of-range stored value survives an unchanged OK.
                             if (cb->currentIndex() >= 0)
                                 s.*member = cb->currentIndex() + offset;
                         }});
    return cb;
}

// The combo shows values instead of indices: item_of finds the stored value in items, or returns
// -1 when the list lacks it. For example, a stored site font size of 11 leaves no choice, and the
// must_choose rule for the font sizes then refuses OK.
QComboBox* TFparams::combo_value(QWidget* page, const char* name, std::span<const int> items,
                                 int S::*member) {
    auto* cb = named(new QComboBox(page), name);
    cb->addItems(numbers(items));
    bindings_.push_back(
        {[cb, member, items](const S& s) { cb->setCurrentIndex(params::item_of(items, s.*member)); },
         [cb, member, items](S& s) {
             if (cb->currentIndex() >= 0)
                 s.*member = items[size_t(cb->currentIndex())];
         }});
    return cb;
}

// The printer list is rebuilt at every fill from the printers installed at that moment. The stored
// name is chosen when present; otherwise the system's current printer; otherwise nothing.
QComboBox* TFparams::printer_combo(QWidget* page, const char* name, QString S::*member) {
    auto* cb = named(new QComboBox(page), name);
    cb->setMinimumContentsLength(30);
    bindings_.push_back({[this, cb, member](const S& s) {
                             const QStringList installed =
                                 ctx_.printers ? ctx_.printers->installed() : QStringList();
                             cb->clear();
                             cb->addItems(installed);
                             // indexOf needs an exact, case-sensitive match of the stored name.
                             int i = int(installed.indexOf(s.*member));
                             if (i < 0 && ctx_.printers)
                                 i = int(installed.indexOf(ctx_.printers->current()));
                             cb->setCurrentIndex(i);
                         },
                         [cb, member](S& s) { s.*member = cb->currentText(); }});
    return cb;
}

// An editable list: camera_items already holds the stored name even when the device is absent, so
// setEditText puts back exactly what was stored.
QComboBox* TFparams::camera_combo(QWidget* page, const char* name, QString S::*member) {
    auto* cb = named(new QComboBox(page), name);
    cb->setMinimumContentsLength(30);
    // The local devices are offered; a camera's URL is typed.
    cb->setEditable(true);
    // NoInsert keeps typed text out of the item list; take reads the edit text in any case.
    cb->setInsertPolicy(QComboBox::NoInsert);
    // Matches the stored field's length, so nothing typed is longer than the file can hold.
    cb->lineEdit()->setMaxLength(camera_name_length);
    bindings_.push_back({[cb, member](const S& s) {
                             cb->clear();
                             // capture_devices queries the system each time the dialog opens, so
                             // devices plugged in since the last opening appear.
                             cb->addItems(params::camera_items(params::capture_devices(), s.*member));
                             cb->setCurrentIndex(cb->findText(s.*member));
                             cb->setEditText(s.*member);
                         },
                         [cb, member](S& s) { s.*member = cb->currentText().trimmed(); }});
    return cb;
}

// QSpinBox clamps the filled value to [min, max], and take then writes the clamped value. For
// example, with SEnumoflast_rows (100 to 1000), a stored 50 shows as 100 and OK stores 100.
QSpinBox* TFparams::spin(QWidget* page, const char* name, int min, int max, int step, int S::*member) {
    auto* sb = named(new QSpinBox(page), name);
    sb->setRange(min, max);
    sb->setSingleStep(step);
    sb->setMinimumWidth(80);
    bindings_.push_back({[sb, member](const S& s) { sb->setValue(s.*member); },
                         [sb, member](S& s) { s.*member = sb->value(); }});
    return sb;
}

// setText truncates a stored text longer than max_length, and OK then stores the shortened text.
// Fields that allow more than 30 characters get the wider minimum width.
QLineEdit* TFparams::text_edit(QWidget* page, const char* name, int max_length, QString S::*member) {
    auto* e = named(new QLineEdit(page), name);
    e->setMaxLength(max_length);
    e->setMinimumWidth(max_length > 30 ? 420 : 240);
    bindings_.push_back(
        {[e, member](const S& s) {
             e->setText(s.*member);
             e->setCursorPosition(0); // a text longer than the field shows its start
         },
         [e, member](S& s) { s.*member = e->text(); }});
    return e;
}

// The mass is shown with the stored number of decimals; for example, 1.5 with two decimals shows
// "1.50". The field is also put in checked_, so OK and leaving the field both run check_field on
// it.
QLineEdit* TFparams::mass_edit(QWidget* page, const char* name, double S::*member, params::Field field) {
    auto* e = named(new QLineEdit(page), name);
    e->setMaximumWidth(110);
    bindings_.push_back(
        {[e, member](const S& s) { e->setText(params::mass_text(s.*member, s.Ilosc_miejsc_dziesietnych)); },
         [e, member](S& s) {
             // Text that is not a number leaves the member as it was; check_field has already
             // refused such text before on_ok reaches the bindings.
             if (auto v = to_number(e->text()))
                 s.*member = *v;
         }});
    checked_.push_back({e, field});
    return e;
}

// Always checked as Field::autoadd_count; take writes only text that parses as an integer.
QLineEdit* TFparams::count_edit(QWidget* page, const char* name, int S::*member) {
    auto* e = named(new QLineEdit(page), name);
    e->setMaximumWidth(110);
    bindings_.push_back({[e, member](const S& s) { e->setText(QString::number(s.*member)); },
                         [e, member](S& s) {
                             if (auto v = to_integer(e->text()))
                                 s.*member = int(*v);
                         }});
    checked_.push_back({e, params::Field::autoadd_count});
    return e;
}

// At most five characters, the length of hh:mm; take stores the time only when typed_time accepts
// the text.
QLineEdit* TFparams::time_edit(QWidget* page, const char* name, QTime S::*member, params::Field field) {
    auto* e = named(new QLineEdit(page), name);
    e->setMaxLength(5);
    e->setMaximumWidth(70);
    bindings_.push_back({[e, member](const S& s) { e->setText(params::time_text(s.*member)); },
                         [e, member](S& s) {
                             if (auto t = params::typed_time(e->text()))
                                 s.*member = *t;
                         }});
    checked_.push_back({e, field});
    return e;
}

// Stored port n is item n−1, in both directions. take has no guard for index −1 (it would store
// 0), but on_ok refuses an unchosen group through must_choose before any take runs.
RadioGroup* TFparams::port_group(QWidget* page, const char* name, bool with_off, int S::*member) {
    auto* g = named(new RadioGroup(port_caption, port_items(with_off), 4, page), name);
    if (with_off)
        g->item(params::com_ports)->setObjectName(QString::fromLatin1(name) + QStringLiteral("_disable"));
    bindings_.push_back({[g, member](const S& s) { g->set_index(params::port_item(s.*member)); },
                         [g, member](S& s) { s.*member = params::port_from_item(g->index()); }});
    must_choose(g, port_caption.trimmed(), [g] { return g->index() >= 0; });
    // idClicked follows the operator's clicks, so every new port choice goes through check_ports
    // at once.
    connect(&g->buttons(), &QButtonGroup::idClicked, this, &TFparams::check_ports);
    return g;
}

// Rate lookup by value; for example, a stored 9600 is item 6 and a stored 38400 is −1, which
// leaves the group unchosen until the operator picks a rate.
RadioGroup* TFparams::baud_group(QWidget* page, const char* name, int S::*member) {
    auto* g = named(new RadioGroup(baud_caption, numbers(params::baud_items), 3, page), name);
    bindings_.push_back(
        {[g, member](const S& s) { g->set_index(params::item_of(params::baud_items, s.*member)); },
         [g, member](S& s) {
             if (g->index() >= 0)
                 s.*member = params::baud_items[size_t(g->index())];
         }});
    must_choose(g, baud_caption.trimmed(), [g] { return g->index() >= 0; });
    return g;
}

// NoFocus keeps the focus in the typed field next to the button, so a click on "?" does not
// trigger that field's check. The text is built at each click, so it reflects the messages loaded
// at that time.
QToolButton* TFparams::help_button(QWidget* page, const char* name, std::function<QString()> text) {
    auto* b = named(new QToolButton(page), name);
    b->setText(QStringLiteral("?"));
    b->setFocusPolicy(Qt::NoFocus);
    connect(b, &QToolButton::clicked, this,
            [this, text = std::move(text)] { ctx_.dialogs->information(text()); });
    return b;
}

// on_ok tests the choices in the order they were registered; the first unchosen one is reported
// and focused.
void TFparams::must_choose(QWidget* control, const QString& caption, std::function<bool()> chosen) {
    choices_.push_back({control, caption, std::move(chosen)});
}

// Pages get their tab index in call order, so the build order in the constructor fixes
// current_page_ values.
QWidget* TFparams::add_page(const char* name, const QString& caption) {
    auto* page = named(new QWidget(PCconf), name);
    PCconf->addTab(page, caption);
    return page;
}

// group is an out-parameter so that the dialog keeps the port group that check_ports reads; the
// baud group needs no member.
QWidget* TFparams::port_row(QWidget* page, RadioGroup*& group, const char* port_name, const char* baud_name,
                            bool with_off, int S::*port, int S::*baud) {
    auto* row = new QWidget(page);
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    group = port_group(row, port_name, with_off, port);
    h->addWidget(group);
    h->addWidget(baud_group(row, baud_name, baud), 0, Qt::AlignTop);
    h->addStretch();
    return row;
}

// ---- pages -------------------------------------------------------------------------

void TFparams::build_comport_page() {
    // A grid instead of port_row, so both scales' port and rate groups share columns.
    QWidget* page = add_page("TScomport", QStringLiteral("Połączenie z wagą"));
    auto* grid = new QGridLayout(page);
    grid->addWidget(named_label(page, "Lweight1", QStringLiteral("Waga 1:")), 0, 0, Qt::AlignTop);
    // The groups of both scales in common columns, so they line up.
    RGcomport_port = port_group(page, "RGcomport_port", false, &S::Numer_portu);
    grid->addWidget(RGcomport_port, 0, 1);
    grid->addWidget(baud_group(page, "RGcomport_baudrate", &S::Predkosc_transmisji), 0, 2, Qt::AlignTop);
    grid->addWidget(named_label(page, "Lweight2", QStringLiteral("Waga 2:")), 1, 0, Qt::AlignTop);
    RGcomport2_port = port_group(page, "RGcomport2_port", true, &S::Numer_portu2);
    grid->addWidget(RGcomport2_port, 1, 1);
    grid->addWidget(baud_group(page, "RGcomport2_baudrate", &S::Predkosc_transmisji2), 1, 2, Qt::AlignTop);

    auto* bottom = new QHBoxLayout;
    // The delay spin goes from 0 to 200 in the caption's hundredths of a second, that is up to 2
    // s.
    auto* times = group(page, "GBrs_times", QStringLiteral("Czasy reakcji "));
    add_row(form_in(times), times, "Lrs_delay", QStringLiteral("Opóźnienie wysyłania pytania [1/100s]:"),
            spin(times, "SErs_delay", 0, 200, 1, &S::Czas_reakcji_opoznienie));
    bottom->addWidget(times);
    auto* other = group(page, "GBrs_other", QStringLiteral("Inne "));
    auto* other_col = new QVBoxLayout(other);
    other_col->addWidget(check(other, "CBno_transmit0",
                               QStringLiteral("Wyświetl \"0\" gdy brak sygnału z wagi:"),
                               &S::Wyswietl_0_gdy_brak_polaczenia));
    // A run-time switch only: it shows the traffic log at once and is never saved.
    CBshow_rs_log = named(new QCheckBox(QStringLiteral("Pokaż transmisję danych (tryb techniczny):"), other),
                          "CBshow_rs_log");
    // Writes ctx_ directly, not through a binding, so Cancel does not undo it; open_for_edit
    // blocks this signal while it restores the current state.
    connect(CBshow_rs_log, &QCheckBox::toggled, this, [this](bool on) {
        ctx_.show_traffic_log = on;
        // Hooks may be empty; the flag in ctx_ is set either way.
        if (hooks.show_traffic_log)
            hooks.show_traffic_log(on);
    });
    other_col->addWidget(CBshow_rs_log);
    bottom->addWidget(other, 1);
    grid->addLayout(bottom, 2, 0, 1, 4);
    grid->setRowStretch(3, 1);
    grid->setColumnStretch(3, 1);
}

void TFparams::build_security_page() {
    QWidget* page = add_page("TSconf_security", QStringLiteral("Uprawnienia"));
    auto* col = new QVBoxLayout(page);
    // The operator window opens from here through the hook, independently of OK and Cancel.
    auto* login = ui::named_button(page, "BBlogin", QStringLiteral("Operatorzy ..."));
    connect(login, &QPushButton::clicked, this, [this] {
        if (hooks.open_operators)
            hooks.open_operators();
    });
    col->addWidget(login, 0, Qt::AlignLeft);
    auto* admin = group(page, "GBadmin", QString());
    auto* admin_col = new QVBoxLayout(admin);
    // Each row gives the checkbox name, its caption and the bool member it binds.
    const std::pair<const char*, std::pair<const char*, bool S::*>> rows[] = {
        {"CBadmin_delete_weight",
         {"Tylko administrator usuwa ważenia początkowe:", &S::Tylko_admin_usuwa_wazenia_poczatkowe}},
        {"CBadmin_delete_weight_last",
         {"Tylko administrator usuwa ważenia zakończone:", &S::Tylko_admin_usuwa_wazenia_zakonczone}},
        {"CBadmin_edit_weight_last",
         {"Tylko administrator edytuje ważenia zakończone:", &S::Tylko_admin_edytuje_wazenia_zakonczone}},
        {"CBadmin_change_client",
         {"Tylko administrator usuwa / edytuje kontrahentów:", &S::Tylko_admin_edytuje_klientow}},
        {"CBadmin_change_material",
         {"Tylko administrator usuwa / edytuje materiały:", &S::Tylko_admin_edytuje_materialy}},
        {"CBadmin_change_weight",
         {"Tylko administrator zmienia masę i czas ważenia:", &S::Tylko_admin_edytuje_mase}},
    };
    for (const auto& [name, row] : rows)
        admin_col->addWidget(check(admin, name, QString::fromUtf8(row.first), row.second));
    col->addWidget(admin);
    col->addStretch();
}

void TFparams::build_interface_page() {
    QWidget* page = add_page("TSconf_interface", QStringLiteral("Wygląd"));
    auto* form = form_in(page);
    const QStringList site_sorts = {QStringLiteral("wg. czasu waż. pocz. rosnąco"),
                                    QStringLiteral("wg. czasu waż. pocz. malejąco")};
    // The finished list offers the two sorts of the on-site list plus two more, so its stored
    // index runs 0 to 3 against 0 to 1 for the on-site list.
    const QStringList last_sorts = site_sorts + QStringList{QStringLiteral("wg. czasu waż. końc. rosnąco"),
                                                            QStringLiteral("wg. czasu waż. końc. malejąco")};
    auto* site_size = combo_value(page, "CBfontsize_lvsite", params::font_sizes_site,
                                  &S::Rozmiar_czcionki_tabeli_wazen_pocz);
    add_row(form, page, "Lfontsize_lvsite", QStringLiteral("Rozmiar czcionki tabeli ważeń początkowych:"),
            site_size);
    add_row(form, page, "Lsorttype_lvsite", QStringLiteral("Sortowanie tabeli ważeń początkowych:"),
            combo_index(page, "CBsorttype_lvsite", site_sorts, &S::Sortowanie_tabeli_wazen_poczatkowych));
    auto* last_size = combo_value(page, "CBfontsize_lvlast", params::font_sizes_last,
                                  &S::Rozmiar_czcionki_tabeli_wazen_zakon);
    add_row(form, page, "Lfontsize_lvlast", QStringLiteral("Rozmiar czcionki tabeli ważeń zakończonych:"),
            last_size);
    add_row(form, page, "Lsorttype_lvlast", QStringLiteral("Sortowanie tabeli ważeń zakończonych:"),
            combo_index(page, "CBsorttype_lvlast", last_sorts, &S::Sortowanie_tabeli_wazen_zakonczonych));
    // 100 to 1000 in steps of 100; with the text read-only, only the arrows change it.
    auto* rows = spin(page, "SEnumoflast_rows", 100, 1000, 100, &S::Ilosc_wazen_zakonczonych);
    // Chosen with the arrows only.
    if (auto* e = rows->findChild<QLineEdit*>())
        e->setReadOnly(true);
    add_row(form, page, "Lnumoflast_rows", QStringLiteral("Ilość ważeń na liście ważeń zakończonych:"), rows);
    form->addRow(check(page, "CBlast_weight_today",
                       QStringLiteral("Na liście ważeń zakończonych tylko ważenia dzisiejsze:"),
                       &S::Wazenia_zakonczone_tylko_dzisiejsze));
    form->addRow(check(page, "CBobserve_material", QStringLiteral("Pokaż materiały obserwowane:"),
                       &S::Pokaz_materialy_obserwowane));
    auto* observed_size = combo_value(page, "CBfontsize_lvobsmat", params::font_sizes_observed,
                                      &S::Rozmiar_czcionki_tabeli_mat_obserw);
    add_row(form, page, "Lfontsize_lvobsmat",
            QStringLiteral("Rozmiar czcionki tabeli materiałów obserwowanych:"), observed_size);
    // The three size lists need a choice because combo_value leaves them empty for a size the list
    // lacks.
    const QString size_caption = QStringLiteral("Rozmiar czcionki");
    for (QComboBox* cb : {site_size, last_size, observed_size})
        must_choose(cb, size_caption, [cb] { return cb->currentIndex() >= 0; });

    // The first item means an empty vehicle on the initial weighing (stored 1).
    auto* pictures = named(new QComboBox(page), "CBweightpic_first_empty");
    pictures->addItems({QStringLiteral("początkowe - pusty, końcowe - pełny"),
                        QStringLiteral("początkowe - pełny, końcowe - pusty")});
    // Item 0 stores true, any other state false; a true setting always fills item 0.
    bindings_.push_back({[pictures](const S& s) { pictures->setCurrentIndex(s.Rysunki_wazen ? 0 : 1); },
                         [pictures](S& s) { s.Rysunki_wazen = pictures->currentIndex() == 0; }});
    add_row(form, page, "Lweightpic_first_empty", QStringLiteral("Rysunki ważeń:"), pictures);
    form->addRow(check(page, "CBrunmaximized", QStringLiteral("Uruchamiaj w trybie pełnoekranowym:"),
                       &S::Tryb_pelnoekranowy));
    // The stored number of decimals is the item index, 0 to 3. The mass fields are checked with
    // the decimals of ctx_.settings, and a new choice here applies only after take_over.
    add_row(form, page, "Lnum_of_frac", QStringLiteral("Ilość miejsc dziesiętnych (masa):"),
            combo_index(page, "CBnum_of_frac",
                        {QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")},
                        &S::Ilosc_miejsc_dziesietnych));
}

void TFparams::build_printer_page() {
    QWidget* page = add_page("TSprinter", QStringLiteral("Drukarka A4"));
    auto* form = form_in(page);
    add_row(form, page, "Lprinter_name", QStringLiteral("Nazwa drukarki:"),
            printer_combo(page, "CBprinter_name", &S::Nazwa_drukarki));
    add_row(form, page, "Lprint_condition", QStringLiteral("Drukowanie dokumentu ważenia:"),
            combo_index(page, "CBprint_condition",
                        {QStringLiteral("zawsze po zakończ. ważenia"),
                         QStringLiteral("tylko gdy przyjęcie (rozładunek)"),
                         QStringLiteral("tylko gdy wydanie (załadunek)"), QStringLiteral("nigdy")},
                        &S::Drukowanie_dok_wazenia));
    auto* header = text_edit(page, "Eprint_header", 30, &S::Nazwa_wydruku);
    // Three messages joined by '\r', with a blank line before the third; they are read at each
    // click.
    auto* header_help = help_button(page, "SBhelp_print_header", [this] {
        return ctx_.msg(u"M_FPARAMS_HELP_PRINT_HEADER1") + u'\r' + ctx_.msg(u"M_FPARAMS_HELP_PRINT_HEADER2") +
               u'\r' + u'\r' + ctx_.msg(u"M_FPARAMS_HELP_PRINT_HEADER3");
    });
    add_row(form, page, "Lprint_header", QStringLiteral("Nazwa dokumentu ważenia:"),
            with_help(page, header, header_help));
    add_row(form, page, "Lprint_footer1", QStringLiteral("Stopka linia 1:"),
            text_edit(page, "Eprint_footer1", 100, &S::Stopka_wydruku_linia1));
    // Disabled but still bound: fill puts the stored line in, and OK writes the same text back,
    // shortened to 100 characters if it was longer.
    Eprint_footer2 = text_edit(page, "Eprint_footer2", 100, &S::Stopka_wydruku_linia2);
    Eprint_footer2->setEnabled(false);
    add_row(form, page, "Lprint_footer2", QStringLiteral("Stopka linia 2:"), Eprint_footer2);
    // Offset 1 over print_choice_items: "tak" is stored 1, "nie" 2, and the third item 3.
    add_row(form, page, "Ldefault_print_2in1", QStringLiteral("Drukuj 2 dokumenty na 1 stronie:"),
            combo_index(page, "CBdefault_print_2in1", print_choice_items, &S::Domyslny_wydruk_2na1kartce, 1));
    add_row(form, page, "Ldefault_print_prices", QStringLiteral("Drukuj ceny i wartości materiałów:"),
            combo_index(page, "CBdefault_print_prices", print_choice_items, &S::Domyslny_wydruk_ceny, 1));
    add_row(form, page, "Ldefault_print_wheels", QStringLiteral("Drukuj masy poszczególnych osi:"),
            combo_index(page, "CBdefault_print_wheels", print_choice_items, &S::Domyslny_wydruk_osi, 1));
    form->addRow(check(page, "CBprint_material_code", QStringLiteral("Drukuj kod materiału:"),
                       &S::Drukuj_kod_materialu));
    form->addRow(check(page, "CBprint_client_code", QStringLiteral("Drukuj kod kontrahenta:"),
                       &S::Drukuj_kod_kontrahenta));
}

void TFparams::build_thermal_printer_page() {
    QWidget* page = add_page("TScomportprinter", QStringLiteral("Drukarka term."));
    auto* col = new QVBoxLayout(page);
    // The thermal printer's port can be switched off; its group is kept in RGcomportprinter_port
    // for check_ports.
    col->addWidget(port_row(page, RGcomportprinter_port, "RGcomportprinter_port", "RGcomportprinter_baudrate",
                            true, &S::Numer_portu_drukarki, &S::Predkosc_transmisji_drukarki));
    auto* when = group(page, "GBwhenprint", QString());
    add_row(form_in(when), when, "Lprint_condition_comport", QStringLiteral("Drukowanie dokumentu ważenia:"),
            combo_index(when, "CBprint_condition_comport",
                        {QStringLiteral("zawsze"), QStringLiteral("tylko gdy przyjęcie (rozładunek)"),
                         QStringLiteral("tylko gdy wydanie (załadunek)"), QStringLiteral("nigdy")},
                        &S::Drukowanie_dok_wazenia_norvel));
    col->addWidget(when);
    auto* windows = group(page, "GBprinterwindows", QString());
    add_row(form_in(windows), windows, "Lcomportprinter_name", QStringLiteral("Drukarka Windows:"),
            printer_combo(windows, "CBcomportprinter_name", &S::Nazwa_drukarki_term));
    col->addWidget(windows);
    auto* other = group(page, "GBcomport_other", QStringLiteral("Inne "));
    // A pause of 0 to 1000 per printed line, in steps of 100.
    add_row(form_in(other), other, "Lcomportprinter_delay", QStringLiteral("Pauza po każdej linii:"),
            spin(other, "SEcomportprinter_delay", 0, 1000, 100, &S::Drukarka_term_pauza));
    col->addWidget(other);
    auto* test = ui::named_button(page, "BBcomportprinter_test", QStringLiteral("Test wydruku"));
    // Prints with the port supplied by the printer_port hook (nullptr when none is set) and the
    // company lines loaded from working_dir at each click.
    connect(test, &QPushButton::clicked, this, [this] {
        test_print_ticket(ctx_, printer_port ? printer_port() : nullptr,
                          load_company_info(ctx_.working_dir).lines);
    });
    col->addWidget(test, 0, Qt::AlignLeft);
    col->addStretch();
}

void TFparams::build_other_page() {
    QWidget* page = add_page("TSconf_other", QStringLiteral("Inne"));
    auto* grid = new QGridLayout(page);

    auto* doc = group(page, "GBweightdoc", QStringLiteral("Dokument ważenia "));
    auto* doc_form = form_in(doc);
    // Not an AppSettings member, so there is no binding: open_for_edit fills it from
    // ctx_.next_doc_number and on_ok reads it separately.
    Eweightdoc_next = named(new QLineEdit(doc), "Eweightdoc_next");
    Eweightdoc_next->setMaximumWidth(110);
    checked_.push_back({Eweightdoc_next, params::Field::next_doc_number});
    add_row(doc_form, doc, "Lweightdoc_next", QStringLiteral("Numer następnego dokumentu ważenia:"),
            Eweightdoc_next);
    // Up to 200 characters; the minimum width set after this overrides the one text_edit chose.
    auto* format = text_edit(doc, "Eweightdoc_format", 200, &S::Format_dokumentu_wagowego);
    format->setMinimumWidth(140);
    auto* format_help = help_button(doc, "SBhelp_weightdoc_format", [this] {
        const QString indent = QStringLiteral("   ");
        return ctx_.msg(u"M_FPARAMS_WEIGHTDOC_FORMAT_HINT1") + u'\r' + indent +
               ctx_.msg(u"M_FPARAMS_WEIGHTDOC_FORMAT_HINT2") + u'\r' + indent +
               ctx_.msg(u"M_FPARAMS_WEIGHTDOC_FORMAT_HINT3") + u'\r' + indent +
               ctx_.msg(u"M_FPARAMS_WEIGHTDOC_FORMAT_HINT4") + u'\r' + indent +
               ctx_.msg(u"M_FPARAMS_WEIGHTDOC_FORMAT_HINT5") + u'\r' + u'\r' +
               ctx_.msg(u"M_FPARAMS_WEIGHTDOC_FORMAT_HINT6");
    });
    add_row(doc_form, doc, "Lweightdoc_format", QStringLiteral("Format dokumentu ważenia:"),
            with_help(doc, format, format_help));
    add_row(doc_form, doc, "Lweightdoc_reset", QStringLiteral("Rozpocznij nową numeracje:"),
            combo_index(doc, "CBweightdoc_reset",
                        {QStringLiteral("nigdy"), QStringLiteral("gdy nowy dzień"),
                         QStringLiteral("gdy nowy miesiąc"), QStringLiteral("gdy nowy rok")},
                        &S::Nowa_numeracja_dokumentu_wagowego));
    doc_form->addRow(check(doc, "CBenable_change_weightdoc",
                           QStringLiteral("Możliwość edycji numeru dokumentu ważenia:"),
                           &S::Mozliwosc_edycji_numeru_dokumentu_wagowego));
    grid->addWidget(doc, 0, 0);

    auto* errors = group(page, "GBerror", QStringLiteral("Błędy dokumentu ważenia"));
    auto* errors_col = new QVBoxLayout(errors);
    errors_col->addWidget(check(errors, "CBerror_empty_registry",
                                QStringLiteral("Błąd gdy brak numeru rejestracyjnego:"),
                                &S::Blad_gdy_brak_nrrej));
    errors_col->addWidget(check(errors, "CBerror_empty_material", QStringLiteral("Błąd gdy brak materiału:"),
                                &S::Blad_gdy_brak_material));
    errors_col->addWidget(check(errors, "CBerror_empty_client", QStringLiteral("Błąd gdy brak kontrahenta:"),
                                &S::Blad_gdy_brak_klient));
    grid->addWidget(errors, 1, 0);

    auto* other = group(page, "GBother", QStringLiteral("Inne "));
    auto* other_form = form_in(other);
    add_row(other_form, other, "Lexcel_version", QStringLiteral("Wersja MS Excel:"),
            combo_index(other, "CBexcel_version",
                        {QStringLiteral("Excel 97-2003 (pliki: xls)"),
                         QStringLiteral("Excel 2007 i nowsze (pliki: xlsx)")},
                        &S::Wersja_excel));
    // Kept as a member because on_ok shows this page and focuses this box when take_over refuses
    // the unit change.
    CBweight_in_mg =
        check(other, "CBweight_in_mg",
              QStringLiteral("Pokazuj masę na tonach (Mg); ceny mat. wprowadzone w zł/Mg"), &S::Masa_w_Mg);
    other_form->addRow(CBweight_in_mg);
    other_form->addRow(check(other, "CBauto_car_tare",
                             QStringLiteral("Dla waż. pojedynczego pobierz automatycznie tarę pojazdu"),
                             &S::Automatyczna_tara_pojazdu));
    add_row(other_form, other, "Lcorrection_type", QStringLiteral("Rodzaj korekty masy:"),
            combo_index(
                other, "CBcorrection_type",
                {QStringLiteral("wprowadz. masy opakowania"), QStringLiteral("wprowadz. % zanieczyszczeń")},
                &S::Typ_korekty_masy));
    add_row(other_form, other, "Lsingle_weight_type", QStringLiteral("Rodzaj ważenia pojedynczego:"),
            combo_index(other, "CBsingle_weight_type",
                        {QStringLiteral("brak"), QStringLiteral("wybierany przy ważeniu"),
                         QStringLiteral("zawsze rozładunek"), QStringLiteral("zawsze załadunek")},
                        &S::Rodzaj_wazenia_pojedynczego));
    grid->addWidget(other, 0, 1);

    auto* autoadd = group(page, "GBautoadd", QStringLiteral("Automatyczne zapisywanie ważeń "));
    auto* auto_grid = new QGridLayout(autoadd);
    // The label spans columns 0–1 and the control columns 2–3, so these rows line up with the time
    // rows below, which use all four columns separately.
    auto row_of = [&](int row, const char* label, const QString& caption, QWidget* control) {
        auto_grid->addWidget(named_label(autoadd, label, caption), row, 0, 1, 2);
        auto_grid->addWidget(control, row, 2, 1, 2);
    };
    row_of(0, "Lautoadd_min", QStringLiteral("Masa minimalna:"),
           mass_edit(autoadd, "Eautoadd_min", &S::Auto_waga_min, params::Field::autoadd_min));
    row_of(1, "Lautoadd_delta", QStringLiteral("Kryterium stabilizacji (masa):"),
           mass_edit(autoadd, "Eautoadd_delta", &S::Auto_waga_delta, params::Field::autoadd_delta));
    row_of(2, "Lautoadd_count", QStringLiteral("Kryterium stabilizacji (ilość):"),
           count_edit(autoadd, "Eautoadd_count", &S::Auto_waga_ilosc));
    // The same help message serves the enable time here and the archive time on the archive page.
    auto time_help = [this] { return ctx_.msg(u"M_FPARAMS_HELP_AUTOADD_AUTO_ENABLE_TIME"); };
    auto_grid->addWidget(check(autoadd, "CBautoadd_auto_enable", QStringLiteral("Włącz automatycznie:"),
                               &S::Auto_waga_auto_wl),
                         3, 0);
    auto_grid->addWidget(named_label(autoadd, "Lautoadd_auto_enable_time", QStringLiteral("o godzinie:")), 3,
                         1);
    // Both time fields use Field::autoadd_time, so they share one check.
    auto_grid->addWidget(time_edit(autoadd, "Eautoadd_auto_enable_time", &S::Auto_waga_auto_wl_czas,
                                   params::Field::autoadd_time),
                         3, 2);
    auto_grid->addWidget(help_button(autoadd, "SBhelp_autoadd_auto_enable_time", time_help), 3, 3,
                         Qt::AlignLeft);
    auto_grid->addWidget(check(autoadd, "CBautoadd_auto_disable", QStringLiteral("Wyłącz automatycznie:"),
                               &S::Auto_waga_auto_wyl),
                         4, 0);
    auto_grid->addWidget(named_label(autoadd, "Lautoadd_auto_disable_time", QStringLiteral("o godzinie:")), 4,
                         1);
    auto_grid->addWidget(time_edit(autoadd, "Eautoadd_auto_disable_time", &S::Auto_waga_auto_wyl_czas,
                                   params::Field::autoadd_time),
                         4, 2);
    auto_grid->setColumnStretch(3, 1);
    grid->addWidget(autoadd, 1, 1);
    grid->setRowStretch(2, 1);
}

void TFparams::build_wheels_page() {
    QWidget* page = add_page("TSconf_wheels", QStringLiteral("Waga osiowa"));
    auto* form = form_in(page);
    // Seconds from 1 to 30, per the caption.
    add_row(form, page, "Lmax_wheel_delay0",
            QStringLiteral("Maksymalny czas oczekiwania na następną oś [s]:"),
            with_help(page, spin(page, "SEmax_wheel_delay", 1, 30, 1, &S::Maks_czas_miedzy_osiami),
                      help_button(page, "SBhelp_max_wheel_delay", [] {
                          return QStringLiteral(
                              "Po upłynięciu tego czasu ważenie osiowe będzie automatycznie zakończone.");
                      })));
    add_row(form, page, "Lmax_wheel_weight0",
            QStringLiteral("Maksymalny nacisk (masa) na jedną oś [kg] lub [Mg]:"),
            with_help(page, spin(page, "SEmax_wheel_weight", 0, 20000, 100, &S::Maks_masa_osi),
                      help_button(page, "SBhelp_max_wheel_weight", [] {
                          return QStringLiteral(
                              "Wartość graniczna, po przekroczeniu której wyświetlana jest "
                              "informacja\ro przekroczeniu maksymalnego dopuszczalnego nacisku "
                              "na oś.");
                      })));
    // The lower axle load is shown as typed, not in mass notation.
    auto* min_axle = named(new QLineEdit(page), "Emin_wheel_weight");
    min_axle->setMaximumWidth(110);
    // Wired like mass_edit, with the stored decimals on fill and parse-or-keep on take, but
    // checked as Field::min_axle_mass.
    bindings_.push_back({[min_axle](const S& s) {
                             min_axle->setText(
                                 params::mass_text(s.Min_masa_osi, s.Ilosc_miejsc_dziesietnych));
                         },
                         [min_axle](S& s) {
                             if (auto v = to_number(min_axle->text()))
                                 s.Min_masa_osi = *v;
                         }});
    checked_.push_back({min_axle, params::Field::min_axle_mass});
    add_row(form, page, "Lmin_wheel_weight0",
            QStringLiteral("Minimalny nacisk (masa) na jedną oś [kg] lub [Mg]:"),
            with_help(page, min_axle, help_button(page, "SBhelp_min_wheel_weight", [] {
                          return QStringLiteral(
                              "Parametr służy do rozpoznania momentu rozpoczęcia pomiaru następnej osi.");
                      })));
    form->addRow(check(page, "CBaxle_static_mode",
                       QStringLiteral("Ważenie statyczne (ręczne zatwierdzanie osi):"),
                       &S::Reczne_zatwierdzanie_osi));
}

void TFparams::build_card_reader_page() {
    QWidget* page = add_page("TSCardReader", QStringLiteral("Czytnik kart"));
    auto* col = new QVBoxLayout(page);
    // The card reader's port can be switched off and is kept in RGcomportcardreader_port for
    // check_ports.
    col->addWidget(port_row(page, RGcomportcardreader_port, "RGcomportcardreader_port",
                            "RGcomportcardreader_baudrate", true, &S::Numer_portu_czytnika_kart,
                            &S::Predkosc_transmisji_czytnika_kart));
    auto* sound = group(page, "GBcr_sound", QStringLiteral("Dźwięki "));
    auto* sound_col = new QVBoxLayout(sound);
    sound_col->addWidget(
        check(sound, "CBcr_sound_ok", QStringLiteral("Dźwięk gdy prawidłowy odczyt"), &S::Czytnik_dzwiek_ok));
    sound_col->addWidget(check(sound, "CBcr_sound_error", QStringLiteral("Dźwięk gdy błędny odczyt"),
                               &S::Czytnik_dzwiek_blad));
    col->addWidget(sound);
    col->addStretch();
}

void TFparams::build_archive_page() {
    QWidget* page = add_page("TSconf_archive", QStringLiteral("Archiwizacja"));
    auto* col = new QVBoxLayout(page);

    auto* manual = group(page, "GBarchive_manual", QStringLiteral("Archiwizacja ręczna "));
    auto* manual_row = new QHBoxLayout(manual);
    auto* archive = ui::named_button(manual, "BBarchive", QStringLiteral("Archiwizuj teraz"));
    // The click is forwarded as archive_now_requested; this dialog does not archive by itself.
    connect(archive, &QPushButton::clicked, this, &TFparams::archive_now_requested);
    manual_row->addWidget(archive);
    manual_row->addWidget(
        help_button(manual, "SBhelp_archive", [this] { return ctx_.msg(u"M_FPARAMS_SAVING_COMPR_DATA"); }));
    manual_row->addStretch();
    col->addWidget(manual);

    auto* automatic = group(page, "GBarchive_auto", QStringLiteral("Archiwizacja automatyczna "));
    auto* grid = new QGridLayout(automatic);
    grid->addWidget(check(automatic, "CBarchive_auto_enable", QStringLiteral("Uruchom automatycznie:"),
                          &S::Archiwizacja_auto),
                    0, 0, 1, 3);
    grid->addWidget(named_label(automatic, "Larchive_auto_enable_time", QStringLiteral("o godzinie:")), 1, 0);
    grid->addWidget(
        with_help(automatic,
                  time_edit(automatic, "Earchive_auto_enable_time", &S::Archiwizacja_auto_czas,
                            params::Field::archive_time),
                  help_button(automatic, "SBhelp_archive2",
                              [this] { return ctx_.msg(u"M_FPARAMS_HELP_AUTOADD_AUTO_ENABLE_TIME"); })),
        1, 1, 1, 2);
    grid->addWidget(named_label(automatic, "Larchive_delete_days",
                                QStringLiteral("Usuwaj pliki archiwum starsze niż (dni):")),
                    2, 0);
    // 1 to 999 days.
    grid->addWidget(spin(automatic, "SBarchive_delete_days", 1, 999, 1, &S::Archiwizacja_auto_usun_dni), 2, 1,
                    Qt::AlignLeft);
    grid->addWidget(named_label(automatic, "Larchive_folder", QStringLiteral("Folder docelowy:")), 3, 0);
    // Item 0 is the "dane" folder and item 1 is a folder of the operator's own choice; only item 1
    // shows the folder field.
    CBarchive_folder_type = combo_index(automatic, "CBarchive_folder_type",
                                        {QStringLiteral("folder \"dane\""), QStringLiteral("inny")},
                                        &S::Archiwizacja_auto_folder_typ);
    grid->addWidget(CBarchive_folder_type, 3, 1, Qt::AlignLeft);
    Earchive_folder = named(new QLineEdit(automatic), "Earchive_folder");
    Earchive_folder->setMaxLength(100);
    Earchive_folder->setMinimumWidth(360);
    // This binding is registered after the folder-type combo, so when take runs, s already holds
    // the new folder type. For example, type 1 with "arch" stores "arch" plus the path separator;
    // type 0 stores the hidden text unchanged.
    bindings_.push_back({[this](const S& s) { Earchive_folder->setText(s.Archiwizacja_auto_folder); },
                         [this](S& s) {
                             const QString text = Earchive_folder->text();
                             s.Archiwizacja_auto_folder = s.Archiwizacja_auto_folder_typ == 1
                                                              ? params::with_trailing_separator(text)
                                                              : text;
                         }});
    // The folder field and this button are shown or hidden together by show_archive_folder.
    SBarchive_select_folder = named(new QToolButton(automatic), "SBarchive_select_folder");
    SBarchive_select_folder->setText(QStringLiteral(" ..."));
    grid->addWidget(Earchive_folder, 4, 1);
    grid->addWidget(SBarchive_select_folder, 4, 2, Qt::AlignLeft);
    grid->setColumnStretch(3, 1);
    col->addWidget(automatic);
    col->addStretch();

    // Follows changes of the type; open_for_edit calls show_archive_folder itself, since a fill to
    // the same index emits no signal.
    connect(CBarchive_folder_type, &QComboBox::currentIndexChanged, this,
            [this](int index) { show_archive_folder(index == 1); });
    connect(SBarchive_select_folder, &QToolButton::clicked, this, &TFparams::choose_archive_folder);
}

void TFparams::build_display_page() {
    QWidget* page = add_page("TSdisplay", QStringLiteral("Wyświetlacz"));
    auto* col = new QVBoxLayout(page);
    // The display's port can be switched off and is kept in RGcomportd_port for check_ports.
    col->addWidget(port_row(page, RGcomportd_port, "RGcomportd_port", "RGcomportd_baudrate", true,
                            &S::Numer_portu_wyswietlacz, &S::Predkosc_transmisji_wyswietlacz));
    col->addStretch();
}

void TFparams::build_camera_page() {
    QWidget* page = add_page("TScamera", QStringLiteral("Kamery"));
    auto* col = new QVBoxLayout(page);
    auto* box = group(page, "GBcamera", QString());
    auto* form = form_in(box);
    add_row(form, box, "Lcamera_width", QStringLiteral("Szerokość okna kamer:"), camera_width_spin(box));
    // One row per camera: the control names, the number used in captions and for the test window,
    // and the two members it binds.
    const struct {
        const char *enable, *label, *list, *test;
        int number;
        bool S::*on;
        QString S::*device;
    } cameras[] = {
        {"CBcamera1_enable", "Lcamera1_name", "CBcamera1_name", "BBcamera1_test", 1, &S::Kamera1_wlaczona,
         &S::Kamera1_nazwa},
        {"CBcamera2_enable", "Lcamera2_name", "CBcamera2_name", "BBcamera2_test", 2, &S::Kamera2_wlaczona,
         &S::Kamera2_nazwa},
        {"CBcamera3_enable", "Lcamera3_name", "CBcamera3_name", "BBcamera3_test", 3, &S::Kamera3_wlaczona,
         &S::Kamera3_nazwa},
    };
    for (const auto& c : cameras) {
        const QString n = QString::number(c.number);
        form->addRow(check(box, c.enable, QStringLiteral("Kamera %1 włączona:").arg(n), c.on));
        QComboBox* list = camera_combo(box, c.list, c.device);
        auto* test = ui::named_button_no_autodefault(box, c.test, QStringLiteral("Test"),
                                                     QStringLiteral("Pokaż obraz z kamery %1").arg(n));
        // The test uses the text in the list at the time of the click, typed or chosen, not the
        // stored setting.
        connect(test, &QPushButton::clicked, this,
                [this, list, number = c.number] { test_camera(number, list->currentText()); });
        auto* row = new QWidget(box);
        auto* h = new QHBoxLayout(row);
        h->setContentsMargins(0, 0, 0, 0);
        // The list takes the spare width and the Test button keeps its size.
        h->addWidget(list, 1);
        h->addWidget(test);
        add_row(form, box, c.label, QStringLiteral("Urządzenie kamery %1:").arg(n), row);
    }
    col->addWidget(box);
    auto* photos = group(page, "GBcamera_photos", QStringLiteral("Zdjęcia ważeń "));
    auto* photo_form = form_in(photos);
    photo_form->addRow(check(photos, "CBcamera_print_photos",
                             QStringLiteral("Drukuj zdjęcia na dokumencie ważenia A4:"), &S::Drukuj_zdjecia_kamer));
    add_row(photo_form, photos, "Lcamera_photo_months",
            QStringLiteral("Przechowuj zdjęcia [miesiące, 0 - bez usuwania]:"),
            spin(photos, "SEcamera_photo_months", 0, 1200, 1, &S::Zdjecia_kamer_miesiace));
    col->addWidget(photos);
    col->addStretch();
}

// The width control offers 100 to 1000; a larger width stored in the file
// (it may hold up to 10000) stays as it is unless the control is changed.
QSpinBox* TFparams::camera_width_spin(QWidget* page) {
    auto* sb = named(new QSpinBox(page), "SEcamera_width");
    sb->setRange(100, 1000);
    sb->setSingleStep(10);
    sb->setMinimumWidth(80);
    // The value shown after the clamp, shared by the fill and take lambdas, so take can tell
    // whether the operator changed it.
    auto shown = std::make_shared<int>(0);
    bindings_.push_back({[sb, shown](const S& s) {
                             sb->setValue(s.Szerokosc_okna_kamer);
                             *shown = sb->value();
                         },
                         [sb, shown](S& s) {
                             // For example, stored 1500 shows as 1000; an untouched 1000 equals
                             // *shown, so 1500 stays, while a change to 990 stores 990.
                             if (sb->value() != *shown)
                                 s.Szerokosc_okna_kamer = sb->value();
                         }});
    return sb;
}

// The test window is created on first use as a child of the dialog and reused afterwards; each
// test reopens it for the given camera and device.
void TFparams::test_camera(int number, const QString& name) {
    if (!camera_test_)
        camera_test_ = new CameraTestWindow(this);
    camera_test_->open_for(number, name);
    ctx_.dialogs->run_modal(*camera_test_);
}

// ---- filling and OK -------------------------------------------------------------

void TFparams::open_for_edit() {
    {
        // Blocked so that the return to page 0 does not run page_changed's checks on fields still
        // holding text from an earlier opening.
        const QSignalBlocker block(PCconf);
        PCconf->setCurrentIndex(0);
        current_page_ = 0;
    }
    // Loads ctx_.next_doc_number before it is shown below.
    load_next_doc_number(ctx_);
    // Every control is refilled from the live settings, which discards edits left by a cancelled
    // earlier opening.
    for (const Binding& b : bindings_)
        b.fill(ctx_.settings);
    Eweightdoc_next->setText(QString::number(ctx_.next_doc_number));
    // Needed because filling the type combo with its existing index emits no change signal.
    show_archive_folder(CBarchive_folder_type->currentIndex() == 1);
    // The traffic-log switch belongs to the run; F12 may have changed it meanwhile.
    const QSignalBlocker block(CBshow_rs_log);
    CBshow_rs_log->setChecked(ctx_.show_traffic_log);
    // Extra pages are filled last, after the built-in pages.
    for (const ExtraPage& p : extra_pages_)
        p.fill();
}

// The page is reparented to the tab widget and added after the built-in pages; its fill, refusal
// and save take part in open_for_edit and on_ok.
void TFparams::add_extra_page(ExtraPage page) {
    page.page->setParent(PCconf);
    PCconf->addTab(page.page, page.caption);
    extra_pages_.push_back(std::move(page));
}

// Nothing is taken over until every check has passed: first the typed fields, then the required
// choices, then the extra pages; each refusal shows its page, reports and focuses the control.
void TFparams::on_ok() {
    for (const CheckedField& f : checked_) {
        // Checked with the decimals in force now, not with a new choice on the Wygląd page.
        const auto result = params::check_field(f.field, f.edit->text(),
                                                ctx_.settings.Ilosc_miejsc_dziesietnych, ctx_.messages);
        if (!result.ok) {
            refuse(f.edit, result.error);
            return;
        }
    }
    for (const Choice& c : choices_)
        if (!c.chosen()) {
            refuse(c.control, QStringLiteral("Wybierz wartość: ") + c.caption + u'!');
            return;
        }
    for (const ExtraPage& p : extra_pages_)
        if (const QString why = p.refusal(); !why.isEmpty()) {
            refuse(p.page, why);
            return;
        }
    // A copy of the live settings, so members without a control pass through take_over unchanged.
    AppSettings next = ctx_.settings;
    for (const Binding& b : bindings_)
        b.take(next);
    // check_field has already accepted this field; the fallback keeps the current number if the
    // text still fails to parse.
    const int next_number = int(to_integer(Eweightdoc_next->text()).value_or(ctx_.next_doc_number));
    // Only a refusal keeps the dialog at the mass-unit box; taken_over_not_saved goes on to the
    // extra pages and closes, because take_over has shown its message.
    if (params::take_over(ctx_, next, next_number, hooks) == params::Outcome::refused) {
        show_page_of(CBweight_in_mg);
        CBweight_in_mg->setFocus(Qt::OtherFocusReason);
        return;
    }
    // At this point the main settings have already been taken over; a failing page keeps the
    // dialog open on that page.
    for (const ExtraPage& p : extra_pages_)
        if (!p.save()) {
            show_page_of(p.page);
            return;
        }
    accept();
}

// ---- events --------------------------------------------------------------------------

void TFparams::check_ports() {
    // The five groups in the same order as the fields of PortChoices and of chosen below.
    RadioGroup* groups[] = {RGcomport_port, RGcomport2_port, RGcomportprinter_port, RGcomportcardreader_port,
                            RGcomportd_port};
    // An unchosen group (index −1) gives port 0 here.
    PortChoices p{params::port_from_item(RGcomport_port->index()),
                  params::port_from_item(RGcomport2_port->index()),
                  params::port_from_item(RGcomportprinter_port->index()),
                  params::port_from_item(RGcomportcardreader_port->index()),
                  params::port_from_item(RGcomportd_port->index())};
    // Whatever p holds afterwards is shown again in each group that has a choice; a group with no
    // choice stays without one.
    check_port_conflicts(p, ctx_);
    const int chosen[] = {p.scale1, p.scale2, p.printer, p.card_reader, p.display};
    for (size_t i = 0; i < std::size(groups); ++i)
        if (groups[i]->index() >= 0)
            groups[i]->set_index(params::port_item(chosen[i]));
}

// Only fields on the given page count, and the first wrong one in checked_ order is returned.
const TFparams::CheckedField* TFparams::first_refused(const QWidget* page) const {
    for (const CheckedField& f : checked_)
        if (page->isAncestorOf(f.edit) &&
            !params::check_field(f.field, f.edit->text(), ctx_.settings.Ilosc_miejsc_dziesietnych,
                                 ctx_.messages)
                 .ok)
            return &f;
    return nullptr;
}

// The tab has already switched when this runs; current_page_ still names the page that was left.
void TFparams::page_changed(int index) {
    // Set by show_page_of, so its own switch back is not checked again.
    if (reverting_page_)
        return;
    // A page is left like a field: a wrong value keeps the operator on it.
    if (const CheckedField* f = first_refused(PCconf->widget(current_page_))) {
        // field_left reports the error, and refuse switches back to the page that was left,
        // leaving current_page_ unchanged.
        field_left(*f);
        return;
    }
    current_page_ = index;
    // Each page change also re-runs the port check.
    check_ports();
}

// Accepts a page itself as well as any control on it, so an extra page's refusal can point at the
// page.
void TFparams::show_page_of(QWidget* control) {
    for (int i = 0; i < PCconf->count(); ++i)
        if ((PCconf->widget(i) == control || PCconf->widget(i)->isAncestorOf(control)) &&
            PCconf->currentIndex() != i) {
            // The flag makes page_changed ignore this switch, so a refusal does not start another
            // check.
            reverting_page_ = true;
            PCconf->setCurrentIndex(i);
            current_page_ = i;
            reverting_page_ = false;
        }
}

// The focus is set with OtherFocusReason, so the focus-out it causes in another typed field is not
// taken as the operator leaving that field.
void TFparams::refuse(QWidget* control, const QString& text) {
    // The page of the control first, so the message points at something visible.
    show_page_of(control);
    // The error box takes the focus, and eventFilter ignores that focus loss for the same reason.
    ctx_.dialogs->error(text);
    control->setFocus(Qt::OtherFocusReason);
}

// A valid entry is replaced by its rewritten form, such as a mass in mass notation; setText runs
// only when the text differs, which keeps the cursor otherwise.
bool TFparams::field_left(const CheckedField& f) {
    const auto result =
        params::check_field(f.field, f.edit->text(), ctx_.settings.Ilosc_miejsc_dziesietnych, ctx_.messages);
    if (!result.ok) {
        refuse(f.edit, result.error);
        return false;
    }
    if (result.rewritten != f.edit->text())
        f.edit->setText(result.rewritten);
    return true;
}

// Field and button are shown only for folder type 1.
void TFparams::show_archive_folder(bool shown) {
    Earchive_folder->setVisible(shown);
    SBarchive_select_folder->setVisible(shown);
}

// The dialog starts at the current text; an empty answer leaves the field unchanged.
void TFparams::choose_archive_folder() {
    const QString folder =
        ctx_.dialogs->choose_folder(ctx_.msg(u"M_FPARAMS_COMPR_DATA_DESTDIR"), Earchive_folder->text());
    if (!folder.isEmpty())
        Earchive_folder->setText(params::with_trailing_separator(folder));
}

// Enter and Return in a listed field move the focus the way Tab does; focusNextChild gives
// TabFocusReason, so leaving a checked field this way also runs its check.
bool TFparams::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress && enter_moves_on_.contains(watched)) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            focusNextChild();
            // Consumed, so the key neither reaches the field nor presses the default button.
            return true;
        }
    } else if (event->type() == QEvent::FocusOut) {
        const auto it =
            std::ranges::find_if(checked_, [watched](const CheckedField& f) { return f.edit == watched; });
        // Only the operator's own moves count as leaving the field: a message
        // box or another window taking the focus does not.
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        // Tab, Backtab, a mouse click or a shortcut are the operator's moves; every other focus
        // reason is ignored.
        const bool moved = reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason ||
                           reason == Qt::MouseFocusReason || reason == Qt::ShortcutFocusReason;
        // A field that is no longer visible, because its page was switched away from, is skipped
        // here; page_changed checks the page that was left.
        if (it != checked_.end() && moved && it->edit->isVisible())
            field_left(*it);
    }
    // Everything else, including the focus-out just checked, still reaches the field.
    return QDialog::eventFilter(watched, event);
}

} // namespace tx
