#include "weighing/registry_box.h"

#include <QAbstractItemView>
#include <QAbstractListModel>
#include <QCompleter>
#include <QFocusEvent>
#include <QLineEdit>
#include <QListView>

namespace tx {

// The choices as rows; only the rows on screen are ever asked for.
class RegistryBox::Model : public QAbstractListModel {
public:
    Model(const RegistryChoices& choices, QObject* parent) : QAbstractListModel(parent), choices_(choices) {}
    void reset(const std::function<void()>& change) {
        beginResetModel();
        change();
        endResetModel();
    }
    int rowCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : choices_.size();
    }
    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole))
            return {};
        return choices_.at(index.row());
    }

private:
    const RegistryChoices& choices_;
};

class RegistryBox::Edit : public QLineEdit {
public:
    Edit(RegistryBox* box) : QLineEdit(box), box_(box) {}

protected:
    void focusOutEvent(QFocusEvent* event) override {
        QLineEdit::focusOutEvent(event);
        if (event->reason() != Qt::PopupFocusReason)
            emit box_->left();
    }

private:
    RegistryBox* box_;
};

RegistryBox::RegistryBox(QWidget* parent) : QComboBox(parent) {
    setEditable(true);
    setLineEdit(new Edit(this));
    setInsertPolicy(QComboBox::NoInsert);
    // The combo box's own completer writes the first match into the field
    // while the operator types: the field must keep what was typed.
    lineEdit()->setCompleter(nullptr);

    model_ = new Model(choices_, this);
    auto* popup = new QListView;
    popup->setUniformItemSizes(true); // no row is measured but the first
    popup->setEditTriggers(QAbstractItemView::NoEditTriggers);
    popup->setSelectionBehavior(QAbstractItemView::SelectRows);
    popup->setSelectionMode(QAbstractItemView::SingleSelection);
    popup->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    completer_ = new QCompleter(model_, this);
    completer_->setPopup(popup);
    // The choices already start with the text: the completer shows them all
    // and selects none, so Enter alone keeps the typed text. It is attached
    // to the field, not set on it, so the field's typing does not drive it.
    completer_->setCompletionMode(QCompleter::UnfilteredPopupCompletion);
    completer_->setMaxVisibleItems(10);
    completer_->setWidget(lineEdit());
    connect(completer_, qOverload<const QString&>(&QCompleter::highlighted), this,
            [this](const QString& text) { lineEdit()->setText(text); });
    connect(completer_, qOverload<const QString&>(&QCompleter::activated), this, [this](const QString& text) {
        lineEdit()->setText(text);
        emit choice_picked();
    });
}

void RegistryBox::set_choices(RegistryChoices choices) {
    model_->reset([&] { choices_ = std::move(choices); });
}

void RegistryBox::show_choices() {
    if (choices_.isEmpty() || !isVisible()) {
        hidePopup();
        return;
    }
    completer_->complete();
    // The popup comes up with no row current: Enter alone keeps the text.
    completer_->popup()->setCurrentIndex({});
}

bool RegistryBox::choices_shown() const {
    return completer_->popup()->isVisible();
}

void RegistryBox::showPopup() {
    show_choices();
}

void RegistryBox::hidePopup() {
    completer_->popup()->hide();
}

void RegistryBox::hideEvent(QHideEvent* event) {
    hidePopup();
    set_choices({});
    QComboBox::hideEvent(event);
}

} // namespace tx
