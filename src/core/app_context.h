#pragma once
// The run-time state that the forms share, created once at start-up and handed
// to every form; a test builds its own over a temporary folder and doubles.

#include "core/app_settings.h"
#include "core/clock.h"
#include "core/data_folder.h"
#include "core/message_table.h"
#include "core/devices.h"
#include "core/dialogs.h"
#include "core/station_events.h"

#include <QDate>
#include <QString>

namespace tx {

namespace ui {
class SpreadsheetFactory;
}

struct AppContext {
    QString working_dir; // ends without a separator
    DataFolder data;
    AppSettings settings;
    MessageTable messages;
    QString operator_name;
    // The station's name (konfig_net.txt [stacja] nazwa, else the computer's
    // name): in the lock file, on captures, in the logs.
    QString station_name;
    // Program-wide flag: the client and material windows were opened to pick a row.
    bool picking = false;
    // The technical switch that shows the serial traffic log; never saved.
    bool show_traffic_log = false;
    // The next weighing document number (nast_dok.txt, weighing/doc_number.h).
    int next_doc_number = 1;
    // Set (to the day) when next_doc_number could not be saved: the number is
    // ahead of the file and goes into it with the next document.
    QDate next_doc_number_unsaved_on;

    Dialogs* dialogs = nullptr;
    Printers* printers = nullptr;
    Clipboard* clipboard = nullptr;
    Sound* sound = nullptr;
    SerialPortFactory* ports = nullptr;
    Clock* clock = nullptr;
    // What happens at this station, for the listeners on higher floors; may be unset.
    StationEvents* events = nullptr;
    // Starts the spreadsheet engine of the reports (ui/spreadsheet.h).
    ui::SpreadsheetFactory* spreadsheets = nullptr;

    QString msg(QStringView key) const { return messages.text(key); }
    // Tells the station's listeners what happened: now (unless the event has
    // its time), by the operator at the desk (unless it names one).
    void publish(StationEvent event) const {
        if (!events)
            return;
        if (!event.at.isValid())
            event.at = (clock ? clock->now() : QDateTime::currentDateTime()).toUTC();
        if (event.operator_name.isEmpty())
            event.operator_name = operator_name;
        events->publish(event);
    }
    bool is_administrator() const { return operator_name == QStringLiteral("ADMINISTRATOR"); }
    // A file relative to the working directory.
    QString work_file(const QString& name) const { return working_dir + u'/' + name; }
};

} // namespace tx
