/*
 * Sets up a fresh temporary folder per test with a "dane" data subfolder, and points the context
 * at it, at the workspace's own scripted devices and at printers writing under "wydruki". The
 * context holds addresses of the workspace's own members, so they stay valid only while the
 * workspace lives. Data files pass through code page 1250 both ways.
 */
#include "support/workspace.h"

#include "core/data_file.h"

#include <QDir>
#include <QFile>

namespace tx::test {

Workspace::Workspace() {
    QDir(tmp_.path()).mkpath(QStringLiteral("dane"));
    ctx.working_dir = tmp_.path();
    ctx.data = DataFolder::at(tmp_.path() + QStringLiteral("/dane/"));
    ctx.operator_name = QStringLiteral("ADMINISTRATOR");
    printers = std::make_unique<ui::QtPrinters>(tmp_.path() + QStringLiteral("/wydruki"));
    ctx.dialogs = &dialogs;
    ctx.clipboard = &clipboard;
    ctx.sound = &sound;
    ctx.clock = &clock;
    ctx.events = &events;
    ctx.ports = &ports;
    ctx.printers = printers.get();
}

void Workspace::write_data(const QString& name, const QString& text) const {
    QString t = text;
    // CR LF is first folded to LF so it is not doubled: "a\r\nb\n" becomes "a\nb\n", then
    // "a\r\nb\r\n".
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\n', QStringLiteral("\r\n"));
    QFile f(ctx.data.file(name));
    if (f.open(QIODevice::WriteOnly))
        f.write(encode_1250(t));
}

QByteArray Workspace::read_bytes(const QString& path) const {
    QFile f(path);
    // A missing or unreadable file gives an empty array, the same as an empty file.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QString Workspace::read_data(const QString& name) const { return decode_1250(read_bytes(ctx.data.file(name))); }

} // namespace tx::test
