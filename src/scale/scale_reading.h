#pragma once
// The current weight as the main window shows it: the text of `Ldisplay` and the
// unit of `Ljednost`. Every weighing takes its mass from here.

#include <QObject>
#include <QString>
#include <optional>

namespace tx {

struct AppSettings;

class ScaleReading : public QObject {
    Q_OBJECT
public:
    explicit ScaleReading(QObject* parent = nullptr);

    // A mass formatted with the configured decimals and ".", the empty text
    // (the last frame held no usable mass) or "- - - - -" (no signal).
    const QString& text() const { return text_; }
    const QString& unit() const { return unit_; }

    // A weighing may take the shown mass only when this holds: the text is
    // neither empty nor "- - - - -".
    bool usable() const;
    // The shown mass as a number for a weighing; nullopt when the reading is not
    // usable or its text does not convert.
    std::optional<double> mass() const;

    // `simulated`: the mass comes from the simulation buttons, not from an indicator.
    void set_text(const QString& text, bool simulated = false);
    bool simulated() const { return simulated_; }
    void set_unit(const QString& unit);

    // The unit label the settings ask for: "Mg" with masses in Mg, else the
    // configured unit.
    static QString unit_for(const AppSettings& settings);

signals:
    void changed();

private:
    QString text_ = QStringLiteral("0");
    QString unit_ = QStringLiteral("kg");
    bool simulated_ = false;
};

} // namespace tx
