/*
 * Settings page for the remote log: fill() reads the [dziennik] section of the station file into
 * the widgets and keeps a snapshot in filled_, and save() writes the section back only when the
 * fields differ from that snapshot, then announces the new configuration. The test button runs
 * test_connection on a short-lived thread and shows its answer. The free functions convert between
 * LogConfig and the page's fields, splitting the password out and joining it back, and decide when
 * OK must be refused.
 */
#include "servicelog/log_settings_page.h"

#include "core/app_context.h"
#include "core/station_file.h"
#include "servicelog/log_database.h"
#include "ui/named_widgets.h"
#include "ui/translation.h"

#include <QCheckBox>
#include <QDir>
#include <QFormLayout>
#include <QLineEdit>
#include <QSpinBox>
#include <QThread>
#include <QVBoxLayout>
#include <memory>

namespace tx::servicelog {

using ui::named;

// The stored connection string is split here so that the password lands in the masked field and
// the rest in the connection field.
LogPageFields page_fields(const LogConfig& config) {
    return {config.enabled, without_password(config.connection), connection_password(config.connection),
            config.login_timeout_s};
}

LogConfig config_of(const LogPageFields& fields, const QString& station) {
    LogConfig c;
    c.enabled = fields.enabled;
    // Surrounding whitespace is dropped before the password is joined back in; the result is the
    // string save() writes as "odbc".
    c.connection = with_password(fields.connection.trimmed(), fields.password);
    c.login_timeout_s = fields.login_timeout_s;
    c.station = station;
    return c;
}

QString page_refusal(const LogPageFields& fields) {
    // Only a switched-on log needs a connection, and a string of spaces counts as empty; a
    // switched-off page is accepted whatever it holds.
    if (fields.enabled && fields.connection.trimmed().isEmpty())
        return QStringLiteral("Podaj parametry połączenia ODBC albo nazwę źródła danych (DSN).");
    return {};
}

LogSettingsPage::LogSettingsPage(AppContext& ctx, QString station_file, QWidget* parent)
    : QWidget(parent), ctx_(ctx), station_file_(std::move(station_file)) {
    setObjectName(QStringLiteral("TSdziennik"));
    CBdziennik = named(new QCheckBox(QStringLiteral("Wysyłaj logowania, zdarzenia i ważenia do bazy danych firmy "
                                                    "(ODBC)"),
                                     this),
                       "CBdziennik");
    Edziennik_odbc = named(new QLineEdit(this), "Edziennik_odbc");
    Edziennik_odbc->setPlaceholderText(
        QStringLiteral("DRIVER={PostgreSQL Unicode};SERVER=10.0.0.5;PORT=5432;DATABASE=waga;UID=waga"));
    Edziennik_haslo = named(new QLineEdit(this), "Edziennik_haslo");
    Edziennik_haslo->setEchoMode(QLineEdit::Password);
    SEdziennik_limit = named(new QSpinBox(this), "SEdziennik_limit");
    // The login time-out is limited to 1 to 60 seconds.
    SEdziennik_limit->setRange(1, 60);
    SEdziennik_limit->setSuffix(QStringLiteral(" s"));
    Bdziennik_test = ui::named_button_no_autodefault(this, "Bdziennik_test", QStringLiteral("Test połączenia"));
    Ldziennik_test = named(new QLabel(this), "Ldziennik_test");
    Ldziennik_test->setWordWrap(true);
    Ldziennik_test->setTextInteractionFlags(Qt::TextSelectableByMouse);
    Lstation_ = named(new QLabel(this), "Ldziennik_stacja");
    Lstation_->setWordWrap(true);

    auto* form = new QFormLayout;
    form->addRow(ui::named_label(this, "Ldziennik_odbc", QStringLiteral("Połączenie ODBC (parametry albo DSN):")),
                 Edziennik_odbc);
    form->addRow(ui::named_label(this, "Ldziennik_haslo", QStringLiteral("Hasło:")), Edziennik_haslo);
    form->addRow(ui::named_label(this, "Ldziennik_limit", QStringLiteral("Limit czasu logowania:")),
                 SEdziennik_limit);
    auto* col = new QVBoxLayout(this);
    col->addWidget(CBdziennik);
    col->addLayout(form);
    auto* test_row = new QHBoxLayout;
    test_row->addWidget(Bdziennik_test);
    test_row->addStretch();
    col->addLayout(test_row);
    col->addWidget(Ldziennik_test);
    col->addStretch();
    col->addWidget(Lstation_);

    // Unticking greys out the three fields but leaves the test button usable.
    connect(CBdziennik, &QCheckBox::toggled, this, &LogSettingsPage::show_enabled);
    connect(Bdziennik_test, &QPushButton::clicked, this, &LogSettingsPage::start_test);
}

LogSettingsPage::~LogSettingsPage() {
    // A test still connecting ends within its login time-out.
    if (test_thread_)
        test_thread_->wait();
}

void LogSettingsPage::register_texts(QWidget* settings_window) {
    ui::WindowTexts(settings_window, "Fparams")
        .own_keys({"TSdziennik", "CBdziennik", "Ldziennik_odbc", "Ldziennik_haslo", "Ldziennik_limit",
                   "Bdziennik_test"});
}

void LogSettingsPage::fill() {
    // Loaded anew on each fill, so the page shows the file as it is at that moment.
    const StationFile file = StationFile::load(station_file_);
    const LogConfigReading reading = read_log_config(file);
    // The station comes from the reading even when it has errors; config_of needs it on save and
    // on test.
    station_ = reading.config.station;
    // A section with a wrong value shows what it holds, for mending.
    LogConfig shown = reading.config;
    if (!reading.errors.isEmpty()) {
        // Only the exact text "1" shows as ticked.
        shown.enabled = file.value(QStringLiteral("dziennik"), QStringLiteral("wlaczony")) == u"1";
        shown.connection = file.value(QStringLiteral("dziennik"), QStringLiteral("odbc"));
    }
    // filled_ keeps exactly what was shown, and save() compares against it; with errors that is
    // the raw file text, so a page left untouched is not rewritten.
    filled_ = page_fields(shown);
    CBdziennik->setChecked(filled_.enabled);
    Edziennik_odbc->setText(filled_.connection);
    Edziennik_haslo->setText(filled_.password);
    SEdziennik_limit->setValue(filled_.login_timeout_s);
    // One error per line in red; with no errors the label and its colour are cleared.
    Ldziennik_test->setText(reading.errors.join(u'\n'));
    Ldziennik_test->setStyleSheet(reading.errors.isEmpty() ? QString() : QStringLiteral("color: red"));
    Lstation_->setText(QStringLiteral("Stanowisko: %1. Ustawienia są zapisywane w pliku %2.")
                           .arg(station_, QDir::toNativeSeparators(station_file_)));
    // Called directly because setChecked emits toggled only when the state changes.
    show_enabled();
}

LogPageFields LogSettingsPage::fields() const {
    return {CBdziennik->isChecked(), Edziennik_odbc->text(), Edziennik_haslo->text(), SEdziennik_limit->value()};
}

bool LogSettingsPage::save() {
    const LogPageFields now = fields();
    const LogConfig config = config_of(now, station_);
    // Compared with what fill() showed: the connection ignores surrounding spaces, the password
    // does not. When nothing changed, nothing is written and neither the signal nor the event goes
    // out.
    if (now.enabled == filled_.enabled && now.connection.trimmed() == filled_.connection.trimmed() &&
        now.password == filled_.password && now.login_timeout_s == filled_.login_timeout_s)
        return true;
    // Loaded again here rather than kept from fill().
    const StationFile file = StationFile::load(station_file_);
    if (!file.save_values(QStringLiteral("dziennik"),
                          {{QStringLiteral("wlaczony"), now.enabled ? QStringLiteral("1") : QStringLiteral("0")},
                           {QStringLiteral("odbc"), config.connection},
                           {QStringLiteral("limit_czasu"), QString::number(now.login_timeout_s)}})) {
        // filled_ is left as it was, so the next save compares with the old values and tries
        // again.
        ctx_.dialogs->error(QStringLiteral("Nie można zapisać pliku %1. Ustawienia dziennika nie zostały "
                                           "zmienione.")
                                .arg(QDir::toNativeSeparators(station_file_)));
        return false;
    }
    filled_ = now;
    // The log takes the new configuration first, so that a log just switched
    // on has this change as its first event.
    emit saved(config);
    StationEvent e;
    e.kind = StationEvent::Kind::settings_saved;
    // The event carries the file's path in native separators.
    e.details = QDir::toNativeSeparators(station_file_);
    ctx_.publish(e);
    return true;
}

void LogSettingsPage::show_enabled() {
    const bool on = CBdziennik->isChecked();
    for (QWidget* w : std::initializer_list<QWidget*>{Edziennik_odbc, Edziennik_haslo, SEdziennik_limit})
        w->setEnabled(on);
}

void LogSettingsPage::start_test() {
    // One test at a time: the button is disabled while one runs, and this also stops a second
    // start.
    if (test_thread_)
        return;
    const LogPageFields f = fields();
    if (f.connection.trimmed().isEmpty()) {
        // Fields built only to get the refusal text for an empty connection.
        Ldziennik_test->setText(page_refusal({true, {}, {}, 1}));
        return;
    }
    LogConfig config = config_of(f, station_);
    // Switched on for the test, so a connection can be tried before the log is ticked.
    config.enabled = true;
    Bdziennik_test->setEnabled(false);
    Ldziennik_test->setText(QStringLiteral("Łączenie z bazą danych…"));
    // Shared between the worker lambda and the finished handler, each holding a copy of the
    // pointer, so the result lives until both are done with it.
    auto result = std::make_shared<ConnectionTest>();
    // The config is captured by value; the worker touches no widget.
    test_thread_ = QThread::create([config, result] { *result = test_connection(config); });
    // With this as context the handler runs on the page's thread, where it may touch the widgets;
    // clearing test_thread_ lets a new test start.
    connect(test_thread_, &QThread::finished, this, [this, result] {
        test_thread_->deleteLater();
        test_thread_ = nullptr;
        Bdziennik_test->setEnabled(true);
        Ldziennik_test->setText(result->text);
        Ldziennik_test->setStyleSheet(result->ok ? QStringLiteral("color: darkgreen") : QStringLiteral("color: red"));
        emit test_finished(result->ok);
    });
    test_thread_->start();
}

} // namespace tx::servicelog
