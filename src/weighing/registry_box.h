#pragma once
// The registration fields of the weighing dialog: an editable drop-down whose
// list is a model over the offered registrations (the sorted index of the
// vehicle catalogue, or a short list of its own), shown in a completer popup
// of ten rows. The popup never takes the keyboard and never changes the text:
// the operator's keys go on into the field, and only an entry picked with the
// arrow keys and Enter, or with the mouse, replaces what was typed.

#include "catalog/vehicle_store.h"

#include <QComboBox>

class QCompleter;

namespace tx {

class RegistryBox : public QComboBox {
    Q_OBJECT
public:
    explicit RegistryBox(QWidget* parent = nullptr);

    // The list the popup offers.
    void set_choices(RegistryChoices choices);
    const RegistryChoices& choices() const { return choices_; }
    // Shows the list under the field when it has entries and the field is on
    // screen; hides it otherwise.
    void show_choices();
    bool choices_shown() const;

    // The drop-down button opens the same popup.
    void showPopup() override;
    void hidePopup() override;

protected:
    // A hidden field offers nothing, so it holds no copy of the catalogue.
    void hideEvent(QHideEvent* event) override;

signals:
    // An entry was picked (arrow keys and Enter, or the mouse); the text holds it.
    void choice_picked();
    // The operator left the field, with the whole text. Opening the list
    // takes the focus from the field for a moment (its line edit then says
    // the editing finished), but the operator is still typing: that is not
    // leaving, nor is any other popup taking the focus.
    void left();

private:
    class Edit;
    class Model;
    Model* model_;
    QCompleter* completer_;
    RegistryChoices choices_;
};

} // namespace tx
