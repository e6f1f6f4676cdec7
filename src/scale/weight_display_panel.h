#pragma once
// The weight display of the main window: `Ldisplay` with its unit `Ljednost`,
// the scale selector and the simulation buttons. The rules live in ScalePorts.

#include <QWidget>

class QLabel;
class QToolButton;
class QPushButton;

namespace tx {

class ScalePorts;

class WeightDisplayPanel : public QWidget {
    Q_OBJECT
public:
    WeightDisplayPanel(ScalePorts& ports, QWidget* parent = nullptr);

    QLabel* display() const { return Ldisplay; }
    QLabel* unit() const { return Ljednost; }

private:
    void show_reading();

    ScalePorts& ports_;
    QLabel* Ldisplay;
    QLabel* Ljednost;
    QWidget* Pweight_num;
    QToolButton* SBweight_num1;
    QToolButton* SBweight_num2;
    QWidget* Psymul;
    QWidget* Psymul_small;
};

} // namespace tx
