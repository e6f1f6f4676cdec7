#pragma once
// TFprint_comportprinter: confirms a weighing with the thermal printer's
// ticket (norvel.txt), once or twice, or without a ticket.

#include "weighing/w_record.h"

#include <QDialog>
#include <QStringList>

class QPushButton;

namespace tx {

struct AppContext;
class SerialPort;

class TFprint_comportprinter : public QDialog {
    Q_OBJECT
public:
    // `header`: the company lines at the top of the ticket.
    TFprint_comportprinter(AppContext& ctx, QStringList header, QWidget* parent = nullptr);

    // The thermal printer's serial port (owned by the port roles of the main
    // window); printing requires it to be open. Without one nothing prints.
    void set_printer_port(const SerialPort* port) { port_ = port; }

    // Prepares the window for a weighing; `from_storing` shows "Zatwierdź bez
    // druk." (a finished weighing printed again from the report hides it).
    void open_for(const w_record& rec, bool from_storing);
    // Whether the last showing produced a ticket.
    bool printed() const { return printed_; }

    // Produces the ticket `times` times when the port is open. On a closed port
    // or a failed write shows the error and returns false.
    bool produce(int times);

    QPushButton* BBprint1 = nullptr;
    QPushButton* BBprint2 = nullptr;
    QPushButton* BBok = nullptr;
    QPushButton* BBback = nullptr;

public slots:
    void on_print1();
    void on_print2();
    void on_ok();

private:
    AppContext& ctx_;
    QStringList header_;
    const SerialPort* port_ = nullptr;
    w_record rec_;
    bool printed_ = false;
};

// The test print of the settings dialog: asks for confirmation, checks the
// port, produces the ticket of a sample weighing once and reports the end.
void test_print_ticket(AppContext& ctx, const SerialPort* port, const QStringList& header);

} // namespace tx
