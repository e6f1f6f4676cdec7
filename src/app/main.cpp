#include "core/app_context.h"
#include "app/instance_guard.h"
#include "app/main_window.h"
#include "app/reporting_dialogs.h"
#include "app/startup.h"
#include "core/text_util.h"
#include "report/spreadsheet_engine.h"
#include "ui/qt_devices.h"
#include "ui/qt_dialogs.h"
#include "ui/qt_serial_port.h"

#include <QApplication>
#include <QDir>
#include <QTimer>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tarvomex"));
    // Without the system's Polish Qt texts the standard dialogs stay in English.
    const auto qt_polish = tx::install_polish_qt_translations();

    tx::ui::QtDialogs dialogs;
    tx::InstanceGuard guard;
    if (!guard.acquire()) {
        // A second copy ends before it reads or writes any data.
        dialogs.error(tx::second_copy_text());
        return 1;
    }

    tx::AppContext ctx;
    ctx.working_dir = QDir::currentPath();
    // Every error and warning the operator sees is told to the station's listeners.
    tx::ReportingDialogs reporting_dialogs(dialogs, ctx);
    tx::ui::QtPrinters printers(ctx.work_file(QStringLiteral("wydruki")));
    tx::ui::QtClipboard clipboard;
    tx::ui::QtSound sound;
    tx::SystemClock clock;
    tx::ui::QtSerialPortFactory ports(ctx.working_dir);
    tx::report::SpreadsheetEngine spreadsheets;
    ctx.dialogs = &reporting_dialogs;
    ctx.printers = &printers;
    ctx.clipboard = &clipboard;
    ctx.sound = &sound;
    ctx.clock = &clock;
    tx::StationEvents events;
    ctx.events = &events;
    ctx.ports = &ports;
    ctx.spreadsheets = &spreadsheets;

    if (!tx::prepare_data_folder(ctx)) {
        dialogs.error(tx::missing_data_folder_text());
        return 1;
    }
    // Detected once, before any number is read or written.
    tx::decimal_separator();
    tx::reset_settings(ctx);

    QStringList arguments = QApplication::arguments();
    arguments.removeFirst();
    tx::TForm1 form(ctx, arguments);
    form.show();
    QTimer::singleShot(0, &form, [&form] {
        if (!form.start_working())
            QApplication::exit(1);
    });
    return QApplication::exec();
}
