#pragma once
// The calendar window Fcalendar: one month calendar and OK. It keeps the last
// picked date between openings.

#include <QDate>
#include <QDialog>

class QCalendarWidget;
class QPushButton;

namespace tx {

class TFcalendar : public QDialog {
    Q_OBJECT
public:
    TFcalendar(QDate today, QWidget* parent = nullptr);
    QDate picked() const;

    QCalendarWidget* MC = nullptr;
    QPushButton* BBok = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
};

} // namespace tx
