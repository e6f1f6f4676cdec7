#pragma once
// What happens at this station, told to whoever listens on a higher floor
// (the remote log, the photos of a weighing). The lower floors that make
// things happen publish here and never know who listens; nothing listening
// costs one signal emission.

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QStringList>
#include <optional>

namespace tx {

struct StationEvent {
    enum class Kind {
        login,
        logout,
        weighing_stored,  // an initial, final, single or intermediate weighing written
        weighing_edited,  // an on-site or finished weighing rewritten
        weighing_deleted, // an on-site or finished weighing removed
        card_weighing,    // a weighing stored by the card reader, nobody at the desk
        auto_capture,     // a steady mass captured by the automatic capture
        settings_saved,
        archive_made,
        error, // a message shown to the operator
    };
    Kind kind = Kind::error;
    QDateTime at; // UTC
    QString operator_name;
    QString document; // the weighing document number
    QString vehicle;  // the registration
    std::optional<double> mass; // a finished weighing's net mass, else the first mass
    int mode = 0;     // the weighing mode that stored it (weighing/weighing_context.h)
    QString record;   // the weighing's line as written to its file (weighing/w_record.h)
    QStringList parts; // a multi-part weighing's part lines, as written
    QString previous_document; // an edit that changed the document number: the number before
    QString key;      // an error's message key (core/message_table.h), when the text has one
    QString details;  // free text: a message text, a file name
};

class StationEvents : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    void publish(const StationEvent& event) { emit happened(event); }

signals:
    void happened(const tx::StationEvent& event);
};

} // namespace tx
