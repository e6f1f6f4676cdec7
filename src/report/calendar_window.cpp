/*
 * A dialog holding one month calendar and an OK button. Both OK and activating a date, by double
 * click or Enter, accept the dialog, and picked reads the calendar's selected date afterwards.
 */
#include "report/calendar_window.h"

#include "ui/named_widgets.h"
#include "ui/translation.h"

#include <QCalendarWidget>
#include <QVBoxLayout>

namespace tx {

TFcalendar::TFcalendar(QDate today, QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("Fcalendar"));
    setWindowTitle(QStringLiteral("Kalendarz"));
    MC = ui::named(new QCalendarWidget(this), "MC");
    MC->setSelectedDate(today);
    MC->setGridVisible(true);
    MC->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    BBok = ui::named_button(this, "BBok", QStringLiteral("OK"));
    BBok->setDefault(true);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(MC);
    layout->addWidget(BBok, 0, Qt::AlignHCenter);
    connect(BBok, &QPushButton::clicked, this, &QDialog::accept);
    connect(MC, &QCalendarWidget::activated, this, &QDialog::accept);
}

// Month and day names in the program's language, whatever the system's is.
void TFcalendar::showEvent(QShowEvent* event) {
    // The locale is set on every showing rather than once in the constructor, so each opening uses
    // the program locale current at that moment.
    MC->setLocale(ui::program_locale());
    QDialog::showEvent(event);
}

QDate TFcalendar::picked() const {
    return MC->selectedDate();
}

} // namespace tx
