/*
 * Builds the material edit dialog: a grid of labelled fields with unit labels and a help button,
 * OK and Cancel beneath it, and VAT choices loaded once in the constructor. A caller fills the
 * dialog with prepare_add or prepare_edit. Both set the fields while the VAT combo's signals are
 * blocked, then run finish_prepare, which sets the mass unit labels and computes the gross price
 * once. While the dialog is open, net price edits and VAT changes recompute the read-only gross
 * field. on_ok checks and reformats the fields before accepting, and record() reads them back into
 * an m_record.
 */
#include "catalog/material_edit_window.h"

#include "core/app_context.h"
#include "core/mass_unit.h"
#include "core/text_util.h"
#include "ui/named_widgets.h"
#include "ui/translation.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QToolButton>
#include <QVBoxLayout>

namespace tx {

using ui::named;
using ui::named_label;

namespace {

// Typing limit of the net price, norm and stock fields; set_limited_text widens it only when the
// program itself puts in a longer text.
constexpr int number_field_limit = 6;
// Typing limit of the card-reader code field.
constexpr int cr_pin_limit = 4;

// The typing limit of a field must not cut a longer stored value that the
// program puts in (a stock of 1234567, a price of 1000.00).
void set_limited_text(QLineEdit* e, const QString& text, int limit) {
    // The length is set before the text because QLineEdit truncates text to its max length; e.g.
    // limit 6 and text "1234567" give max length 7, so all seven characters stay.
    e->setMaxLength(std::max<int>(limit, int(text.size())));
    e->setText(text);
}

} // namespace

TFmaterial_edit::TFmaterial_edit(AppContext& ctx, QWidget* parent) : CatalogEditDialog(ctx, parent) {
    setObjectName(QStringLiteral("Fmaterial_edit"));
    setWindowTitle(QStringLiteral(u"Edycja materiału"));

    // Each widget gets its name through named; captions are looked up later with findChild by the
    // names given to named_label.
    Emem_id = named(new QLineEdit(this), "Emem_id");
    Emem_id->setMaxLength(m_record::code_cap);
    Emem_name = named(new QLineEdit(this), "Emem_name");
    Emem_name->setMaxLength(m_record::name_cap);
    Emem_name->setMinimumWidth(360);
    Eprice_net = named(new QLineEdit(this), "Eprice_net");
    Eprice_net->setMaxLength(number_field_limit);
    CBvat = named(new QComboBox(this), "CBvat");
    CBvat->setEditable(false);
    Eprice_gross = named(new QLineEdit(this), "Eprice_gross");
    // Gross is never typed: recompute_gross and on_ok write it from the net price and the rate.
    Eprice_gross->setEnabled(false);
    Enorm = named(new QLineEdit(this), "Enorm");
    Enorm->setMaxLength(number_field_limit);
    Estock = named(new QLineEdit(this), "Estock");
    Estock->setMaxLength(number_field_limit);
    SBhelp_archive = named(new QToolButton(this), "SBhelp_archive");
    SBhelp_archive->setText(QStringLiteral("?"));
    CBmaterial_obs = named(new QCheckBox(QStringLiteral("Materiał obserwowany:"), this), "CBmaterial_obs");
    // Right-to-left direction puts the box after its caption.
    CBmaterial_obs->setLayoutDirection(Qt::RightToLeft);
    Ecr_pin = named(new QLineEdit(this), "Ecr_pin");
    Ecr_pin->setMaxLength(cr_pin_limit);
    BBok = named(new QPushButton(QStringLiteral("OK"), this), "BBok");
    BBcancel = named(new QPushButton(QStringLiteral("Anuluj"), this), "BBcancel");
    // With autoDefault off, pressing Enter in a field does not click OK or Cancel as a default
    // button.
    BBok->setAutoDefault(false);
    BBcancel->setAutoDefault(false);

    auto* grid = new QGridLayout;
    int row = 0;
    // Adds one row: the caption in column 0, the widget in column 1 spanning `span` columns, and
    // an optional unit in column 2. row advances afterwards, so an extra widget for the row just
    // added goes at row - 1.
    auto add = [&](QLabel* l, QWidget* w, QWidget* unit = nullptr, int span = 1) {
        grid->addWidget(l, row, 0);
        grid->addWidget(w, row, 1, 1, span);
        if (unit)
            grid->addWidget(unit, row, 2);
        ++row;
    };
    add(named_label(this, "Lmaterial_code", QStringLiteral("Kod:")), Emem_id);
    // The name spans columns 1 to 3, across the unit and help columns.
    add(named_label(this, "Lmaterial_name", QStringLiteral(u"Nazwa materiału:")), Emem_name, nullptr, 3);
    add(named_label(this, "Lprice_net", QStringLiteral("Cena netto:")), Eprice_net,
        named_label(this, "Lcurrency1", QStringLiteral(u"zł")));
    add(named_label(this, "Lvat", QStringLiteral("VAT:")), CBvat,
        named_label(this, "Lvat_unit", QStringLiteral("%")));
    add(named_label(this, "Lprice_gross", QStringLiteral("Cena brutto:")), Eprice_gross,
        named_label(this, "Lcurrency2", QStringLiteral(u"zł")));
    add(named_label(this, "Lmin", QStringLiteral("Masa minimalna w magazynie:")), Enorm,
        named_label(this, "Lmin_unit", QStringLiteral("kg")));
    // The help button sits beside the minimum mass row, which add has already passed, hence row -
    // 1.
    grid->addWidget(SBhelp_archive, row - 1, 3);
    add(named_label(this, "Lstock", QStringLiteral("Stan rzeczywisty magazynu (masa):")), Estock,
        named_label(this, "Lstock_unit", QStringLiteral("kg")));
    // The checkbox takes a row of its own across columns 0 and 1; add is not used, so row++
    // advances past it here.
    grid->addWidget(CBmaterial_obs, row++, 0, 1, 2, Qt::AlignLeft);
    add(named_label(this, "Lcr_pin", QStringLiteral("Kod dla czytnika kart:")), Ecr_pin);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BBok);
    buttons->addWidget(BBcancel);
    auto* col = new QVBoxLayout(this);
    col->addLayout(grid);
    col->addLayout(buttons);

    // The choices are fixed for the run: read once, when the program creates its forms.
    const vat_list vat = load_vat_rates(ctx_.data.vat);
    // A missing file only warns, because load_vat_rates still returns the single rate "0", so the
    // combo always has a choice.
    if (vat.file_missing)
        ctx_.dialogs->warning(QStringLiteral("Nie znaleziono pliku ze stawkami VAT!"));
    CBvat->addItems(vat.rates);

    connect(BBok, &QPushButton::clicked, this, &TFmaterial_edit::on_ok);
    connect(BBcancel, &QPushButton::clicked, this, &QDialog::reject);
    // textEdited fires on typing only, not on setText, so the program's own fills do not recompute
    // through this connection.
    connect(Eprice_net, &QLineEdit::textEdited, this, &TFmaterial_edit::recompute_gross);
    // On leaving the field, a readable net price is rewritten with two decimals.
    connect(Eprice_net, &QLineEdit::editingFinished, this, &TFmaterial_edit::on_price_net_left);
    connect(CBvat, &QComboBox::currentIndexChanged, this, &TFmaterial_edit::recompute_gross);
    connect(SBhelp_archive, &QToolButton::clicked, this, &TFmaterial_edit::on_help);
    // The two currency labels share one key.
    auto* currency1 = findChild<QLabel*>(QStringLiteral("Lcurrency1"));
    auto* currency2 = findChild<QLabel*>(QStringLiteral("Lcurrency2"));
    ui::WindowTexts(this, "Fnew_material")
        .keys({"Caption", "Lmaterial_code", "Lmaterial_name", "Lprice_net", "Lvat", "Lprice_gross", "Lmin",
               "Lstock"})
        .add(
            "Lcurrency", [currency1] { return currency1->text(); },
            [currency1, currency2](const QString& text) {
                // Both currency labels take the one translated text; the getter reads the first,
                // since both always hold the same text.
                currency1->setText(text);
                currency2->setText(text);
            })
        .keys({"CBmaterial_obs", "BBok", "BBcancel"})
        .own_keys({"Lcr_pin"});
}

void TFmaterial_edit::set_card_reader_visible(bool visible) {
    Ecr_pin->setVisible(visible);
    // The caption is found by its object name; if it is absent, only the field is toggled.
    if (auto* caption = findChild<QLabel*>(QStringLiteral("Lcr_pin")))
        caption->setVisible(visible);
}

void TFmaterial_edit::prepare_add(const QString& code) {
    {
        // With CBvat blocked, setCurrentIndex does not run recompute_gross on a half-filled form;
        // finish_prepare computes it once afterwards.
        QSignalBlocker block(CBvat);
        set_limited_text(Emem_id, code, m_record::code_cap);
        Emem_name->clear();
        // Empty texts still go through set_limited_text, which resets a max length widened by an
        // earlier prepare_edit back to the field's limit.
        set_limited_text(Enorm, QString(), number_field_limit);
        set_limited_text(Estock, QString(), number_field_limit);
        set_limited_text(Eprice_net, QString(), number_field_limit);
        Eprice_gross->clear();
        CBvat->setCurrentIndex(0);
        // A new material starts with card-reader code 1; on_ok refuses 0 and below while the field
        // is shown.
        set_limited_text(Ecr_pin, QStringLiteral("1"), cr_pin_limit);
        CBmaterial_obs->setChecked(false);
    }
    finish_prepare();
}

void TFmaterial_edit::prepare_edit(const m_record& r) {
    {
        QSignalBlocker block(CBvat);
        // Masses use the configured number of decimals; prices always use 2.
        const int dec = ctx_.settings.Ilosc_miejsc_dziesietnych;
        set_limited_text(Emem_id, r.code, m_record::code_cap);
        Emem_name->setText(r.name);
        set_limited_text(Eprice_net, format_fixed(r.price_net, 2), number_field_limit);
        // The stored gross is shown first, but finish_prepare recomputes it just after from the
        // net price and the selected rate.
        Eprice_gross->setText(format_fixed(r.price_gross, 2));
        // Exact, case-sensitive match. A stored rate that is no longer offered falls back to the
        // first choice; e.g. stored "7" with choices "23" and "8" selects "23".
        const int vat_index = CBvat->findText(r.vat, Qt::MatchExactly | Qt::MatchCaseSensitive);
        CBvat->setCurrentIndex(vat_index < 0 ? 0 : vat_index);
        set_limited_text(Enorm, format_fixed(r.norm, dec), number_field_limit);
        set_limited_text(Estock, format_fixed(r.stock, dec), number_field_limit);
        CBmaterial_obs->setChecked(r.observed);
        set_limited_text(Ecr_pin, QString::number(r.cr_pin), cr_pin_limit);
    }
    finish_prepare();
}

void TFmaterial_edit::finish_prepare() {
    // Norm and stock are masses of the catalogue, in the unit of every mass.
    for (const char* name : {"Lmin_unit", "Lstock_unit"})
        findChild<QLabel*>(QLatin1StringView(name))->setText(mass_unit(ctx_.settings));
    // For an edited record, this also rewrites gross from its net and current rate, and turns an
    // empty net price into 0.00.
    recompute_gross();
    Emem_id->setFocus();
}

void TFmaterial_edit::recompute_gross() {
    // A rate that is not a plain integer, such as "zw.", counts as 0 %.
    const long long rate = vat_percent(CBvat->currentText());
    // Clearing the field gives gross 0.00 instead of an error. setText does not emit textEdited,
    // so this does not re-enter the slot.
    if (Eprice_net->text().isEmpty())
        set_limited_text(Eprice_net, QStringLiteral("0.00"), number_field_limit);
    const auto net = to_number(Eprice_net->text());
    // Text that is not a number leaves the previous gross text in place and returns focus to the
    // net field after the error.
    if (!net) {
        ctx_.dialogs->error(ctx_.msg(u"M_FNEW_MAT_PRICE_NOT_NUMERIC"));
        Eprice_net->setFocus();
        return;
    }
    // Example: net 1.50 with rate 23 shows "1.85".
    Eprice_gross->setText(gross_price_text(*net, rate));
}

void TFmaterial_edit::on_price_net_left() {
    const QString text = Eprice_net->text();
    if (text.isEmpty())
        return;
    // Empty text and text that is not a number are left as typed; recompute_gross reports the
    // latter while typing.
    if (auto net = to_number(text))
        set_limited_text(Eprice_net, format_fixed(*net, 2), number_field_limit);
}

void TFmaterial_edit::on_help() {
    // The two help messages are joined by a carriage return into one box.
    ctx_.dialogs->information(ctx_.msg(u"M_FNEW_MAT_STOCK_MIN_HELP1") + u'\r' +
                              ctx_.msg(u"M_FNEW_MAT_STOCK_MIN_HELP2"));
}

void TFmaterial_edit::on_ok() {
    // Shows the error and focuses the field at fault; each caller returns right after, so the
    // dialog stays open.
    auto fail = [this](const QString& text, QLineEdit* field) {
        ctx_.dialogs->error(text);
        field->setFocus();
    };
    // Checked before any field, so nothing is rewritten while OK is refused.
    if (refuse_while_unreachable())
        return;
    if (Emem_id->text().isEmpty())
        return fail(ctx_.msg(u"M_FNEW_MAT_CODE_CANT_BE_EMPTY"), Emem_id);
    if (Emem_name->text().isEmpty())
        return fail(ctx_.msg(u"M_FNEW_MAT_NAME_CANT_BE_EMPTY"), Emem_name);
    const int dec = ctx_.settings.Ilosc_miejsc_dziesietnych;
    // Empty masses become a formatted zero before the number check, so leaving them blank is
    // allowed.
    if (Enorm->text().isEmpty())
        set_limited_text(Enorm, format_fixed(0, dec), number_field_limit);
    if (Estock->text().isEmpty())
        set_limited_text(Estock, format_fixed(0, dec), number_field_limit);
    const auto norm = to_number(Enorm->text());
    if (!norm)
        return fail(ctx_.msg(u"M_FNEW_MAT_STOCK_MIN_NOT_NUMERIC"), Enorm);
    const auto stock = to_number(Estock->text());
    if (!stock)
        return fail(ctx_.msg(u"M_FNEW_MAT_STOCK_NOT_NUMERIC"), Estock);
    const auto net = to_number(Eprice_net->text());
    if (!net)
        return fail(ctx_.msg(u"M_FNEW_MAT_PRICE_NOT_NUMERIC"), Eprice_net);
    // Without a card reader the code field is hidden: the operator cannot see
    // or mend it, so its stored value is kept as it is instead of being checked.
    if (!Ecr_pin->isHidden()) {
        // Text that is not an integer is refused, and so are 0 and negative codes.
        const auto pin = to_integer(Ecr_pin->text());
        if (!pin)
            return fail(QStringLiteral(u"Kod dla czytnika kart musi być liczbą."), Ecr_pin);
        if (*pin <= 0)
            return fail(
                QStringLiteral(u"Kod dla czytnika kart musi być większy od 0 (kod 0 jest zarezerwowany "
                               u"dla pustego pojazdu)."),
                Ecr_pin);
    }
    // The fields are rewritten in their stored form before accept, so record() reads exactly the
    // checked values; e.g. net "2" becomes "2.00".
    set_limited_text(Eprice_net, format_fixed(*net, 2), number_field_limit);
    set_limited_text(Enorm, format_fixed(*norm, dec), number_field_limit);
    set_limited_text(Estock, format_fixed(*stock, dec), number_field_limit);
    // The gross price shown is the one stored, computed from what is stored as net.
    Eprice_gross->setText(gross_price_text(*net, vat_percent(CBvat->currentText())));
    accept();
}

m_record TFmaterial_edit::record() const {
    m_record r;
    // Texts are cut to the record's capacities, in case a longer stored text widened the field.
    r.code = Emem_id->text().left(m_record::code_cap);
    r.name = Emem_name->text().left(m_record::name_cap);
    // value_or(0) matters only before a successful OK; after on_ok, every number field holds
    // readable text.
    r.price_net = to_number(Eprice_net->text()).value_or(0);
    r.vat = CBvat->currentText();
    r.price_gross = to_number(Eprice_gross->text()).value_or(0);
    r.norm = to_number(Enorm->text()).value_or(0);
    r.stock = to_number(Estock->text()).value_or(0);
    r.observed = CBmaterial_obs->isChecked();
    r.cr_pin = qint32(to_integer(Ecr_pin->text()).value_or(0));
    return r;
}

} // namespace tx
