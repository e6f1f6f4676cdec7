/*
 * Reads the [usluga] and [odbiorca] sections of a station file into a NetConfig and gathers one
 * message per refused value. Each section is read through a SectionReader that remembers whether
 * any of its values was refused. A section turns on only when its on-flag is 1 and nothing in it
 * was refused. An unreadable file yields just the station name and that file's message, with both
 * sections left off. When both sections come out on, following is switched off with a message.
 */
#include "network/net_config.h"

#include "core/station_file.h"

#include <QRegularExpression>

namespace tx::network {

namespace {

const QString service_section = QStringLiteral("usluga");
const QString follow_section = QStringLiteral("odbiorca");

// The value without a trailing "  ; comment".
QString bare(const QString& value) {
    // The ';' must follow at least one blank, so "8642  ; main" reads as "8642" while "abc;x"
    // keeps its ';'.
    static const QRegularExpression comment(QStringLiteral("\\s+;.*$"));
    QString v = value;
    v.remove(comment);
    return v.trimmed();
}

// Reads one section's common values; every refusal goes into `errors`.
class SectionReader {
public:
    // Holds references to the file and the error list, so both must outlive the reader, as they do
    // in the callers below.
    SectionReader(const StationFile& file, QString section, QStringList& errors)
        : file_(file), section_(std::move(section)), errors_(errors) {}

    bool failed() const { return failed_; }

    QString text(const QString& key) const { return bare(file_.value(section_, key)); }

    // 0 or 1; a missing key is `fallback`.
    bool flag(const QString& key, bool fallback) {
        if (!file_.find(section_, key))
            return fallback;
        const QString v = text(key);
        if (v == u"0" || v == u"1")
            return v == u"1";
        // Any other text, such as "yes", is refused and reads as off.
        refuse(key, QStringLiteral("Dozwolone wartości: 0 lub 1."));
        return false;
    }

    quint16 port() {
        const QString key = QStringLiteral("port");
        if (!file_.find(section_, key))
            return default_port;
        bool ok = false;
        const int p = text(key).toInt(&ok);
        if (ok && p >= 1 && p <= 65535)
            return quint16(p);
        // A value out of range or not a number, e.g. "0" or "70000", falls back to the default
        // port, yet the refusal still keeps the section off.
        refuse(key, QStringLiteral("Dozwolone wartości: od 1 do 65535."));
        return default_port;
    }

    QByteArray key() {
        const QString k = text(QStringLiteral("klucz"));
        // A missing key reads as empty text and is refused like a short one. The length counts
        // UTF-16 units of the text, while the returned key is its UTF-8 bytes.
        if (k.size() < min_key_length || k.contains(QRegularExpression(QStringLiteral("\\s")))) {
            refuse(QStringLiteral("klucz"),
                   QStringLiteral("Klucz musi mieć co najmniej %1 znaków, bez odstępów.").arg(min_key_length));
            return {};
        }
        return k.toUtf8();
    }

    void refuse(const QString& key, const QString& expected) {
        errors_ << file_.bad_value_text(section_, key, expected);
        failed_ = true;
    }

private:
    const StationFile& file_;
    QString section_;
    QStringList& errors_;
    bool failed_ = false;
};

ServiceConfig read_service(const StationFile& file, QStringList& errors) {
    SectionReader r(file, service_section, errors);
    ServiceConfig c;
    // When the flag is off or refused, the section keeps its defaults and its other values go
    // unchecked.
    if (!r.flag(QStringLiteral("wlaczona"), false))
        return c;
    // The address is optional; without it the service keeps the local-host default.
    if (file.find(service_section, QStringLiteral("adres"))) {
        const QString a = r.text(QStringLiteral("adres"));
        if (!c.address.setAddress(a))
            r.refuse(QStringLiteral("adres"),
                     QStringLiteral("Podaj adres IP, na którym stanowisko ma słuchać (np. 127.0.0.1 albo 0.0.0.0)."));
    }
    c.port = r.port();
    c.key = r.key();
    c.enabled = !r.failed();
    return c;
}

FollowConfig read_follow(const StationFile& file, QStringList& errors) {
    SectionReader r(file, follow_section, errors);
    FollowConfig c;
    if (!r.flag(QStringLiteral("wlaczony"), false))
        return c;
    c.host = r.text(QStringLiteral("adres"));
    // Allows only letters, digits, '.', '_', ':' and '-', at least one of them, so an empty or
    // missing adres is refused.
    static const QRegularExpression host_name(QStringLiteral("^[A-Za-z0-9._:-]+$"));
    if (!host_name.match(c.host).hasMatch())
        r.refuse(QStringLiteral("adres"), QStringLiteral("Podaj adres IP albo nazwę stanowiska udostępniającego wagę."));
    c.port = r.port();
    c.key = r.key();
    c.enabled = !r.failed();
    return c;
}

} // namespace

NetConfigReading read_net_config(const StationFile& file) {
    NetConfigReading r;
    r.config.station = file.station_name();
    if (const QString unreadable = file.unreadable_text(); !unreadable.isEmpty()) {
        r.errors << unreadable;
        return r;
    }
    r.config.service = read_service(file, r.errors);
    r.config.follow = read_follow(file, r.errors);
    if (r.config.service.enabled && r.config.follow.enabled) {
        // One station is either the source of the weight or shows another's:
        // serving a weight that came from elsewhere would pass it on unseen.
        r.errors << QStringLiteral("Plik %1: stanowisko nie może jednocześnie udostępniać wagi ([usluga]) i "
                                   "pokazywać wagi innego stanowiska ([odbiorca]). Pokazywanie wagi innego "
                                   "stanowiska pozostaje wyłączone.")
                        .arg(file.path());
        r.config.follow.enabled = false;
    }
    return r;
}

} // namespace tx::network
