#pragma once
// The technical panel `Pa_rs_log`: the traffic of the scale (`Mlog`) and of the
// card reader (`Mcr_log`), saving both, a typed test frame and the query
// timer's "pauza" and "start".

#include <QWidget>

class QLineEdit;
class QPlainTextEdit;

namespace tx {

class ScalePorts;

class TrafficLogPanel : public QWidget {
    Q_OBJECT
public:
    TrafficLogPanel(ScalePorts& ports, QWidget* parent = nullptr);

    QPlainTextEdit* scale_memo() const { return Mlog; }
    QPlainTextEdit* card_memo() const { return Mcr_log; }

public slots:
    void Brs_inputClick();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void show_logs();

    ScalePorts& ports_;
    // The logs went on while the panel was hidden: they are laid out when it
    // is shown, not line by line meanwhile (an indicator sends ten a second).
    bool behind_ = true;
    QPlainTextEdit* Mlog;
    QPlainTextEdit* Mcr_log;
    QLineEdit* Ers_input;
};

} // namespace tx
