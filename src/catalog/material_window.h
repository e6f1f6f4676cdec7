#pragma once
// The material window `Fmaterial` ("Baza materiałów"): the material catalogue
// with add, edit, delete, copy and print, and in picking mode "Wybierz".

#include "catalog/catalog_window.h"
#include "catalog/material_store.h"

namespace tx {

class TFmaterial_edit;

// The same mechanism as the client window (CatalogWindow). After management
// the main window reloads its observed list.
class TFmaterial : public CatalogWindowOf<m_record> {
    Q_OBJECT
public:
    // Creates the edit dialog too, which reads the VAT rates once.
    explicit TFmaterial(AppContext& ctx, QWidget* parent = nullptr);
    ~TFmaterial() override;

    TFmaterial_edit* edit_dialog() const { return Fmaterial_edit; }
    // Without a card reader the card-code column is 0 wide and the edit
    // dialog hides its card-code field.
    void set_card_reader_visible(bool visible);

    QTreeWidget* LVmaterial = nullptr;
    QLabel* Lsearch = nullptr;

private:
    void read_catalog(bool present) override;
    QList<QTreeWidgetItem*> make_rows(const QString& upper_text) override;
    void prepare_new() override;
    void prepare_existing(int row) override;
    bool in_file(const QString& code, const QString& name) const override;
    QString entered_name() const override;
    bool add_entered() override;
    EditOutcome store_entered_edit(const QString& old_code, const QString& old_name,
                                   const ClashChooser& choose) override;
    bool remove(const QString& code, const QString& name) override;
    QString clipboard_text() const override;
    void print_table() override;

    TFmaterial_edit* Fmaterial_edit = nullptr;
    material_catalog catalog_;
    QString proposed_code_; // the code a new material's editor offered
    m_record opened_;       // the record as the editor opened it
};

} // namespace tx
