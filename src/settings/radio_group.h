#pragma once
// A titled group of radio buttons that may also have no choice at all (a
// stored value the items do not offer), with the items in a grid.

#include <QButtonGroup>
#include <QGroupBox>
#include <QStringList>

namespace tx {

class RadioGroup : public QGroupBox {
public:
    RadioGroup(const QString& title, const QStringList& items, int columns, QWidget* parent = nullptr);

    // The chosen item, -1 for none.
    int index() const { return buttons_.checkedId(); }
    // Chooses an item; -1 or an index outside the items leaves no choice.
    void set_index(int index);
    int count() const { return int(buttons_.buttons().size()); }
    QAbstractButton* item(int index) const { return buttons_.button(index); }
    // Emits idClicked(int) when the operator picks an item.
    QButtonGroup& buttons() { return buttons_; }

private:
    QButtonGroup buttons_;
};

} // namespace tx
