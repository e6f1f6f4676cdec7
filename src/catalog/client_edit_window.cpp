/*
 * Builds the client edit dialog: seven length-capped line edits in a form, with OK and Anuluj
 * below, and its texts taken from the Fnew_client section. prepare fills the fields from a record
 * before the dialog is shown, and record reads them back cut to the capacities. on_ok accepts only
 * while the data folder can be reached and code, short name and name are all non-empty.
 */
#include "catalog/client_edit_window.h"

#include "core/app_context.h"
#include "ui/named_widgets.h"
#include "ui/translation.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace tx {

TFclient_edit::TFclient_edit(AppContext& ctx, QWidget* parent) : CatalogEditDialog(ctx, parent) {
    setObjectName(QStringLiteral("Fclient_edit"));
    setWindowTitle(QStringLiteral("Edycja kontrahenta"));

    // Caps typing in each field at the capacity of its client_record field, the same capacity that
    // record() later cuts to.
    auto edit = [this](const char* name, int cap) {
        auto* e = ui::named(new QLineEdit(this), name);
        e->setMaxLength(cap);
        return e;
    };
    Emem_id = edit("Emem_id", client_record::code_cap);
    Eshort_name = edit("Eshort_name", client_record::short_name_cap);
    Emem_name = edit("Emem_name", client_record::name_cap);
    Eaddress = edit("Eaddress", client_record::address_cap);
    Enip = edit("Enip", client_record::nip_cap);
    Eregon = edit("Eregon", client_record::regon_cap);
    Etel = edit("Etel", client_record::tel_cap);
    Emem_name->setMinimumWidth(420);

    auto* form = new QFormLayout;
    form->addRow(ui::named_label(this, "Lclient_code", QStringLiteral("Kod:")), Emem_id);
    form->addRow(ui::named_label(this, "Lclient_shortname", QStringLiteral(u"Skrót:")), Eshort_name);
    form->addRow(ui::named_label(this, "Lclient_name", QStringLiteral("Nazwa kontrahenta:")), Emem_name);
    form->addRow(ui::named_label(this, "Lclient_address", QStringLiteral("Adres:")), Eaddress);
    form->addRow(ui::named_label(this, "Lclient_tin", QStringLiteral("NIP:")), Enip);
    form->addRow(ui::named_label(this, "Lclient_cro", QStringLiteral("Regon:")), Eregon);
    form->addRow(ui::named_label(this, "Lclient_tel", QStringLiteral("Telefon/fax:")), Etel);

    BBok = new QPushButton(QStringLiteral("OK"), this);
    BBok->setObjectName(QStringLiteral("BBok"));
    BBcancel = new QPushButton(QStringLiteral("Anuluj"), this);
    BBcancel->setObjectName(QStringLiteral("BBcancel"));
    // Enter belongs to the fields (it moves on); only a click or Space on a
    // focused button confirms.
    BBok->setAutoDefault(false);
    BBcancel->setAutoDefault(false);
    connect(BBok, &QPushButton::clicked, this, &TFclient_edit::on_ok);
    connect(BBcancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BBok);
    buttons->addWidget(BBcancel);
    auto* col = new QVBoxLayout(this);
    col->addLayout(form);
    col->addLayout(buttons);
    ui::WindowTexts(this, "Fnew_client")
        .keys({"Caption", "Lclient_code", "Lclient_shortname", "Lclient_name", "Lclient_address",
               "Lclient_tin", "Lclient_cro", "BBok", "BBcancel"})
        .own_keys({"Lclient_tel"});
}

void TFclient_edit::prepare(const client_record& r) {
    Emem_id->setText(r.code);
    Eshort_name->setText(r.short_name);
    Emem_name->setText(r.name);
    Eaddress->setText(r.address);
    Enip->setText(r.nip);
    Eregon->setText(r.regon);
    Etel->setText(r.tel);
    // Focus starts in the code field; the Enter handling of CatalogEditDialog then moves it on
    // field by field.
    Emem_id->setFocus();
}

client_record TFclient_edit::record() const {
    client_record r;
    r.code = Emem_id->text();
    r.short_name = Eshort_name->text();
    r.name = Emem_name->text();
    r.address = Eaddress->text();
    r.nip = Enip->text();
    r.regon = Eregon->text();
    r.tel = Etel->text();
    // Cut to capacity as parse_client_record does, so the record has the same shape as one read
    // from the file.
    r.cut_to_capacity();
    return r;
}

void TFclient_edit::on_ok() {
    // This check runs first: while the data folder cannot be reached, no field is checked and the
    // dialog stays open.
    if (refuse_while_unreachable())
        return;
    struct Check {
        QLineEdit* field;
        const char* key;
    };
    // The fields are checked in this order. Only the first empty one is reported and given the
    // focus, so the operator fixes one field at a time. Address, NIP, Regon and phone may stay
    // empty, and a field holding only blanks counts as filled.
    const Check checks[] = {{Emem_id, "M_FNEW_CLI_CODE_CANT_BE_EMPTY"},
                            {Eshort_name, "M_FNEW_CLI_SHORTNAME_CANT_BE_EMPTY"},
                            {Emem_name, "M_FNEW_CLI_NAME_CANT_BE_EMPTY"}};
    for (const Check& c : checks) {
        if (c.field->text().isEmpty()) {
            ctx_.dialogs->error(ctx_.msg(QString::fromLatin1(c.key)));
            c.field->setFocus();
            return;
        }
    }
    accept();
}

} // namespace tx
