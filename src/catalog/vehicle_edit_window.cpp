/*
 * A dialog for entering or editing one vehicle: its registration, driver, client and card-reader
 * code. `prepare_add` or `prepare_edit` resets it before each showing, `ok_clicked` checks the
 * required fields before accepting, and `record` returns what the fields hold. The client fields
 * are read-only and filled only by `prepare_edit` or by the `pick_client` callback. The card code
 * comes from `card_read`, which takes a code only while the read toggle is checked after a
 * `card_read_requested` call. Enter moves between the editable fields instead of closing the
 * dialog.
 */
#include "catalog/vehicle_edit_window.h"

#include "core/app_context.h"
#include "core/text_util.h"
#include "ui/named_widgets.h"
#include "ui/translation.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace tx {

using ui::named;

TFcars_edit::TFcars_edit(AppContext& ctx, QWidget* parent) : QDialog(parent), ctx_(ctx) {
    setObjectName(QStringLiteral("Fcars_edit"));
    setWindowTitle(QStringLiteral("Edycja pojazdu"));

    Eregistry = named(new QLineEdit(this), "Eregistry");
    // The maximum lengths come from the vehicle record's limits, so the typed text always fits.
    Eregistry->setMaxLength(vehicle_registry_max);
    Edriver = named(new QLineEdit(this), "Edriver");
    Edriver->setMaxLength(vehicle_driver_max);
    Ecr_card_id = named(new QLineEdit(this), "Ecr_card_id");
    Ecr_card_id->setMaxLength(vehicle_card_max);
    Lregistry = named(new QLabel(QStringLiteral("Nr rej:"), this), "Lregistry");
    Ldriver = named(new QLabel(QStringLiteral("Kierowca:"), this), "Ldriver");
    Lcr_card_id = named(new QLabel(QStringLiteral("Karta czytnika:"), this), "Lcr_card_id");
    SBread_card = named(new QToolButton(this), "SBread_card");
    SBread_card->setText(QStringLiteral("       Odczytaj kartę"));
    SBread_card->setCheckable(true);

    GBclient = named(new QGroupBox(QStringLiteral("Kontrahent "), this), "GBclient");
    // The client fields are read-only, so the client code can only come from a picked client or
    // from the opened record.
    auto client_edit = [&](const char* name) {
        auto* e = named(new QLineEdit(GBclient), name);
        e->setReadOnly(true);
        return e;
    };
    Eclient_code = client_edit("Eclient_code");
    Eclient_shortname = client_edit("Eclient_shortname");
    Eclient_name = client_edit("Eclient_name");
    Eclient_address = client_edit("Eclient_address");
    Eclient_nip = client_edit("Eclient_nip");
    Eclient_regon = client_edit("Eclient_regon");
    Lclient_code = named(new QLabel(QStringLiteral("Kod:"), GBclient), "Lclient_code");
    Lclient_shortname = named(new QLabel(QStringLiteral("Skrót:"), GBclient), "Lclient_shortname");
    Lclient_name = named(new QLabel(QStringLiteral("Nazwa kontrahenta"), GBclient), "Lclient_name");
    Lclient_address = named(new QLabel(QStringLiteral("Adres:"), GBclient), "Lclient_address");
    Lclient_tin = named(new QLabel(QStringLiteral("NIP:"), GBclient), "Lclient_tin");
    Lclient_cro = named(new QLabel(QStringLiteral("Regon:"), GBclient), "Lclient_cro");
    BBclient = named(new QPushButton(QStringLiteral("Wybierz"), GBclient), "BBclient");
    BBok = named(new QPushButton(QStringLiteral("OK"), this), "BBok");
    BBcancel = named(new QPushButton(QStringLiteral("Anuluj"), this), "BBcancel");
    // With auto-default off, no button is pressed by Enter; the event filter uses Enter to move
    // focus instead.
    BBok->setAutoDefault(false);
    BBcancel->setAutoDefault(false);
    BBclient->setAutoDefault(false);

    auto* top = new QFormLayout;
    top->addRow(Lregistry, Eregistry);
    top->addRow(Ldriver, Edriver);
    auto* client = new QFormLayout(GBclient);
    client->addRow(Lclient_code, Eclient_code);
    client->addRow(Lclient_shortname, Eclient_shortname);
    client->addRow(Lclient_name, Eclient_name);
    client->addRow(Lclient_address, Eclient_address);
    client->addRow(Lclient_tin, Eclient_nip);
    client->addRow(Lclient_cro, Eclient_regon);
    client->addRow(QString(), BBclient);
    auto* card = new QHBoxLayout;
    card->addWidget(Lcr_card_id);
    card->addWidget(Ecr_card_id, 1);
    card->addWidget(SBread_card);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(BBok);
    buttons->addWidget(BBcancel);
    auto* main = new QVBoxLayout(this);
    main->addLayout(top);
    main->addWidget(GBclient);
    main->addLayout(card);
    main->addLayout(buttons);

    // The filter is installed on the three editable fields only.
    for (QLineEdit* e : {Eregistry, Edriver, Ecr_card_id})
        e->installEventFilter(this);
    // The registration is upper-cased whenever the field is left.
    connect(Eregistry, &QLineEdit::editingFinished, this, &TFcars_edit::upper_case_registry);
    connect(Ecr_card_id, &QLineEdit::editingFinished, this, &TFcars_edit::upper_case_registry);
    connect(BBok, &QPushButton::clicked, this, &TFcars_edit::ok_clicked);
    connect(BBcancel, &QPushButton::clicked, this, &TFcars_edit::cancel_clicked);
    connect(BBclient, &QPushButton::clicked, this, &TFcars_edit::client_clicked);
    connect(SBread_card, &QToolButton::clicked, this, &TFcars_edit::read_card_clicked);
    ui::WindowTexts(this, "Fnew_car")
        .keys({"Caption", "GBclient", "BBclient", "Lregistry", "Ldriver", "Lclient_code", "Lclient_shortname",
               "Lclient_name", "Lclient_address", "Lclient_tin", "Lclient_cro", "BBok", "BBcancel"})
        .own_keys({"Lcr_card_id", "SBread_card"});
}

void TFcars_edit::set_card_reader_visible(bool visible) {
    for (QWidget* w : {static_cast<QWidget*>(Lcr_card_id), static_cast<QWidget*>(Ecr_card_id),
                       static_cast<QWidget*>(SBread_card)})
        w->setVisible(visible);
}

void TFcars_edit::clear_fields() {
    for (QLineEdit* e : {Eregistry, Edriver, Eclient_code, Eclient_shortname, Eclient_name, Eclient_address,
                         Eclient_nip, Eclient_regon, Ecr_card_id})
        e->clear();
}

void TFcars_edit::prepare_add() {
    clear_fields();
    SBread_card->setChecked(false);
    // The result starts as Rejected, so closing the window without OK reads as a cancel.
    setResult(QDialog::Rejected);
    Eregistry->setFocus();
}

void TFcars_edit::prepare_edit(const vehicle_record& v) {
    Eregistry->setText(v.registry);
    Edriver->setText(v.driver);
    Eclient_code->setText(v.client_code);
    Eclient_shortname->setText(v.client_shortname);
    Eclient_name->setText(v.client_name);
    Eclient_address->setText(v.client_address);
    Eclient_nip->setText(v.client_nip);
    Eclient_regon->setText(v.client_regon);
    Ecr_card_id->setText(v.cr_card_id);
    SBread_card->setChecked(false);
    setResult(QDialog::Rejected);
    Eregistry->setFocus();
}

vehicle_record TFcars_edit::record() const {
    // The order must follow the fields of `vehicle_record` (registry, driver, name, address, code,
    // NIP, short name, REGON, card), not the order of the form.
    return {Eregistry->text(),         Edriver->text(),       Eclient_name->text(),
            Eclient_address->text(),   Eclient_code->text(),  Eclient_nip->text(),
            Eclient_shortname->text(), Eclient_regon->text(), Ecr_card_id->text()};
}

void TFcars_edit::upper_case_registry() {
    Eregistry->setText(upper_ascii(Eregistry->text()));
}

void TFcars_edit::ok_clicked() {
    // Pressing OK leaves the registration field, which upper-cases it.
    upper_case_registry();
    // A registration or driver of blanks alone is as good as none.
    if (Eregistry->text().trimmed().isEmpty()) {
        ctx_.dialogs->error(ctx_.msg(u"M_FNEW_CAR_REGISTRY_CANT_BE_EMPTY"));
        Eregistry->setFocus();
        return;
    }
    if (Edriver->text().trimmed().isEmpty()) {
        ctx_.dialogs->error(ctx_.msg(u"M_FNEW_CAR_DRIVER_CANT_BE_EMPTY"));
        Edriver->setFocus();
        return;
    }
    // The client code is not trimmed; being read-only, it is either empty or a picked code.
    if (Eclient_code->text().isEmpty()) {
        ctx_.dialogs->error(ctx_.msg(u"M_FNEW_CAR_CLIENT_CANT_BE_EMPTY"));
        Eclient_code->setFocus();
        return;
    }
    accept();
}

void TFcars_edit::cancel_clicked() {
    reject();
}

void TFcars_edit::client_clicked() {
    // Without a picker set, or when picking is cancelled, the client fields stay as they are.
    if (!pick_client)
        return;
    std::optional<client_record> c = pick_client();
    if (!c)
        return;
    Eclient_code->setText(c->code);
    Eclient_shortname->setText(c->short_name);
    Eclient_name->setText(c->name);
    Eclient_address->setText(c->address);
    Eclient_nip->setText(c->nip);
    Eclient_regon->setText(c->regon);
}

void TFcars_edit::read_card_clicked() {
    // A click that unchecks the toggle does nothing; a click that checks it shows the prompt and
    // then asks for a read.
    if (!SBread_card->isChecked())
        return;
    ctx_.dialogs->information(QStringLiteral("Naciśnij OK i zbliż kartę do czytnika, aby ją odczytać."));
    if (card_read_requested)
        card_read_requested();
}

bool TFcars_edit::card_read(const QString& code) {
    // When no read is waiting, false is returned and the code is not used here.
    if (!SBread_card->isChecked())
        return false;
    Ecr_card_id->setText(code);
    // Unchecking the toggle means each press takes exactly one card.
    SBread_card->setChecked(false);
    ctx_.dialogs->information(QStringLiteral("Karta została odczytana."));
    return true;
}

bool TFcars_edit::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Both Return and keypad Enter are caught, and returning true stops the key from reaching
        // the dialog.
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            // Enter walks through the fields instead of closing the dialog.
            focusNextChild();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace tx
