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

#include "tarvomex_version.h"

#include <QApplication>
#include <QDir>
#include <QTimer>
#include <cstdio>

namespace {

// --help and --version are answered without a display, before Qt starts.
bool answered_info_request(int argc, char** argv) {
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    QString answer;
    switch (tx::info_request(arguments)) {
    case tx::InfoRequest::none:
        return false;
    case tx::InfoRequest::help:
        answer = tx::help_text(tx::user_working_folder());
        break;
    case tx::InfoRequest::version:
        answer = tx::version_text(QStringLiteral(TARVOMEX_VERSION));
        break;
    }
    std::fputs(answer.toLocal8Bit().constData(), stdout);
    return true;
}

} // namespace

int main(int argc, char** argv) {
    if (answered_info_request(argc, argv))
        return 0;
    // Without TZ the C library looks at /etc/localtime again for every local
    // time it works out, a file system call per indicator frame; named once,
    // the zone is read once (Qt still reports the system's zone by its name).
    if (qEnvironmentVariableIsEmpty("TZ"))
        qputenv("TZ", ":/etc/localtime");
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tarvomex"));
    QApplication::setApplicationVersion(QStringLiteral(TARVOMEX_VERSION));
    // Ties the windows to the menu entry (its name and icon) on desktops that ask.
    QGuiApplication::setDesktopFileName(QStringLiteral("tarvomex"));
    // Without the system's Polish Qt texts the standard dialogs stay in English.
    tx::QtTextLanguage qt_language;

    tx::ui::QtDialogs dialogs;
    tx::InstanceGuard guard;
    if (!guard.acquire()) {
        // A second copy ends before it reads or writes any data.
        dialogs.error(tx::second_copy_text());
        return 1;
    }

    // The default data folder installed with the program, if this is an
    // installed copy (a build in a clone has none beside it).
    const QString installed_data =
        QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral(TARVOMEX_INSTALLED_DATA "/dane"));
    const tx::WorkingFolder working =
        tx::choose_working_folder(QDir::currentPath(), installed_data, tx::user_working_folder());
    if (working.error) {
        dialogs.error(*working.error);
        return 1;
    }
    // Chosen once here; the program never changes it afterwards.
    if (!QDir::setCurrent(working.path)) {
        dialogs.error(QStringLiteral("Nie można przejść do folderu roboczego %1.").arg(QDir::toNativeSeparators(working.path)));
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
