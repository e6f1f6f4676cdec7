#pragma once
// The settings page of the remote log ("Dziennik"): the [dziennik] section of
// konfig_net.txt, edited with the password in a masked field of its own, and
// "Test połączenia", which connects as the sender would (on a thread of its
// own, so the dialog stays responsive) and tells what answered or why not.

#include "servicelog/log_config.h"

#include <QString>
#include <QWidget>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QThread;

namespace tx {
struct AppContext;
}

namespace tx::servicelog {

// The page's fields and what they mean for the configuration.
struct LogPageFields {
    bool enabled = false;
    QString connection; // without the password
    QString password;
    int login_timeout_s = LogConfig::default_login_timeout_s;
};
LogPageFields page_fields(const LogConfig& config);
LogConfig config_of(const LogPageFields& fields, const QString& station);
// Why the fields cannot be saved, or empty.
QString page_refusal(const LogPageFields& fields);

class LogSettingsPage : public QWidget {
    Q_OBJECT
public:
    // `station_file`: konfig_net.txt of the working directory.
    LogSettingsPage(AppContext& ctx, QString station_file, QWidget* parent = nullptr);
    ~LogSettingsPage() override;

    // Fills the fields from the file as it is now.
    // Its translatable texts, among those of the settings window it is a page of.
    void register_texts(QWidget* settings_window);
    void fill();
    LogPageFields fields() const;
    // Why OK cannot go on (the operator is told by the dialog), or empty.
    QString refusal() const { return page_refusal(fields()); }
    // Writes the section when it changed; false after telling the operator
    // why the file could not be written.
    bool save();

    QCheckBox* CBdziennik = nullptr;
    QLineEdit* Edziennik_odbc = nullptr;
    QLineEdit* Edziennik_haslo = nullptr;
    QSpinBox* SEdziennik_limit = nullptr;
    QPushButton* Bdziennik_test = nullptr;
    QLabel* Ldziennik_test = nullptr;

signals:
    // The configuration written to the file, for the running log to take over.
    void saved(const tx::servicelog::LogConfig& config);
    // "Test połączenia" has its answer.
    void test_finished(bool ok);

private:
    void start_test();
    void show_enabled();

    AppContext& ctx_;
    const QString station_file_;
    QString station_;
    LogPageFields filled_;
    QLabel* Lstation_ = nullptr;
    QThread* test_thread_ = nullptr;
};

} // namespace tx::servicelog
