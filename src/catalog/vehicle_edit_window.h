#pragma once
// TFcars_edit: the dialog that adds or edits one vehicle of the catalogue.

#include "catalog/client_store.h"
#include "catalog/vehicle_store.h"

#include <QDialog>
#include <functional>
#include <optional>

class QLineEdit;
class QLabel;
class QGroupBox;
class QPushButton;
class QToolButton;

namespace tx {

struct AppContext;

class TFcars_edit : public QDialog {
    Q_OBJECT
public:
    explicit TFcars_edit(AppContext& ctx, QWidget* parent = nullptr);

    // Opens the client catalogue for picking and returns the chosen client
    // (nullopt when cancelled). Wired by the main window; without it the
    // button does nothing.
    std::function<std::optional<client_record>()> pick_client;
    // Called when the card button goes down, so the card reader hands the next
    // card to this dialog (card_read). Without it nothing else happens.
    std::function<void()> card_read_requested;

    // Prepares the dialog for a new vehicle: every field empty.
    void prepare_add();
    // Prepares it for editing the given vehicle.
    void prepare_edit(const vehicle_record& v);
    // The vehicle as the fields hold it.
    vehicle_record record() const;
    // The card field with its caption and read button, shown only with a card reader.
    void set_card_reader_visible(bool visible);

    QLineEdit* Eregistry;
    QLineEdit* Edriver;
    QLineEdit* Eclient_code;
    QLineEdit* Eclient_shortname;
    QLineEdit* Eclient_name;
    QLineEdit* Eclient_address;
    QLineEdit* Eclient_nip;
    QLineEdit* Eclient_regon;
    QLineEdit* Ecr_card_id;
    QToolButton* SBread_card;
    QGroupBox* GBclient;
    QPushButton* BBclient;
    QPushButton* BBok;
    QPushButton* BBcancel;
    QLabel* Lregistry;
    QLabel* Ldriver;
    QLabel* Lclient_code;
    QLabel* Lclient_shortname;
    QLabel* Lclient_name;
    QLabel* Lclient_address;
    QLabel* Lclient_tin;
    QLabel* Lclient_cro;
    QLabel* Lcr_card_id;

public slots:
    // Validates; accepts the dialog when the vehicle is complete.
    void ok_clicked();
    void cancel_clicked();
    void client_clicked();
    void read_card_clicked();
    // A card arrived while this dialog is active. Taken (true) only while the
    // card button is down.
    bool card_read(const QString& code);
    // Leaving the registration or card field upper-cases the registration.
    void upper_case_registry();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void clear_fields();
    AppContext& ctx_;
};

} // namespace tx
