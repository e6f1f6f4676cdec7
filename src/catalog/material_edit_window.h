#pragma once
// The material edit dialog `Fmaterial_edit` ("Edycja materiału"): code, name,
// prices with the VAT rate, stock levels, the observed flag and the
// card-reader code. The gross price is always computed from net and rate.

#include "catalog/catalog_window.h"
#include "catalog/material_store.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace tx {

// Enter moves between the fields and OK is refused while the data folder
// cannot be reached (server_unreachable), as CatalogEditDialog does.
class TFmaterial_edit : public CatalogEditDialog {
    Q_OBJECT
public:
    // Fills the VAT choices from vat.txt once (warning when it is missing).
    explicit TFmaterial_edit(AppContext& ctx, QWidget* parent = nullptr);

    // New material: the proposed code, empty texts, the first VAT rate,
    // card-reader code 1, not observed.
    void prepare_add(const QString& code);
    // Existing material, numbers in their display form.
    void prepare_edit(const m_record& r);
    // The fields as a record (valid after OK).
    m_record record() const;
    // The card-reader code with its caption, shown only with a card reader.
    // Hidden, it keeps its value, so OK still stores the code it had.
    void set_card_reader_visible(bool visible);

    QLineEdit* Emem_id = nullptr;
    QLineEdit* Emem_name = nullptr;
    QLineEdit* Eprice_net = nullptr;
    QComboBox* CBvat = nullptr;
    QLineEdit* Eprice_gross = nullptr;
    QLineEdit* Enorm = nullptr;
    QLineEdit* Estock = nullptr;
    QToolButton* SBhelp_archive = nullptr;
    QCheckBox* CBmaterial_obs = nullptr;
    QLineEdit* Ecr_pin = nullptr;
    QPushButton* BBok = nullptr;
    QPushButton* BBcancel = nullptr;

public slots:
    void on_ok();
    // Net price edited or VAT rate changed: the gross price anew.
    void recompute_gross();
    // Leaving the net price: a number is rewritten with 2 decimals.
    void on_price_net_left();
    void on_help();

private:
    void finish_prepare();
};

} // namespace tx
