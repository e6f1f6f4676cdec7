#pragma once
// A table model whose column titles can be replaced: the translation sets the
// titles of every model-backed list through setHeaderData, as it does for the
// item-based lists.

#include <QAbstractTableModel>
#include <QStringList>

namespace tx::ui {

class TitledTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    TitledTableModel(QStringList titles, QObject* parent)
        : QAbstractTableModel(parent), titles_(std::move(titles)) {}

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    bool setHeaderData(int section, Qt::Orientation orientation, const QVariant& value, int role) override;
    const QStringList& titles() const { return titles_; }

protected:
    // Columns whose title (and cells) sit at the right: the numbers.
    virtual bool right_aligned(int /*column*/) const { return false; }

private:
    QStringList titles_;
};

} // namespace tx::ui
