#include "report/office_convert.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

namespace tx::report {

std::unique_ptr<OfficeConverter> OfficeConverter::find() {
    const QString program = QStandardPaths::findExecutable(QStringLiteral("soffice"));
    if (program.isEmpty())
        return nullptr;
    std::unique_ptr<OfficeConverter> c(new OfficeConverter(program));
    if (!c->work_.isValid())
        return nullptr;
    return c;
}

QString OfficeConverter::convert(const QString& source, const QString& target_extension, QString* error) {
    // Each run writes into a folder of its own, so a result is never an old file.
    const QString out = work_.filePath(QStringLiteral("out%1").arg(++runs_));
    QDir().mkpath(out);
    const QString filter = target_extension == u"xls" ? QStringLiteral("xls:MS Excel 97")
                                                      : QStringLiteral("xlsx:Calc MS Excel 2007 XML");
    const QString profile = QUrl::fromLocalFile(work_.filePath(QStringLiteral("profile"))).toString();
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program_, {QStringLiteral("-env:UserInstallation=") + profile, QStringLiteral("--headless"),
                       QStringLiteral("--norestore"), QStringLiteral("--nolockcheck"),
                       QStringLiteral("--convert-to"), filter, QStringLiteral("--outdir"), out, source});
    if (!p.waitForStarted()) {
        *error = QStringLiteral("Nie można uruchomić programu soffice.");
        return {};
    }
    if (!p.waitForFinished(timeout_ms)) {
        p.kill();
        p.waitForFinished();
        *error = QStringLiteral("Przekroczony czas konwersji pliku ") + QFileInfo(source).fileName();
        return {};
    }
    const QString result = out + u'/' + QFileInfo(source).completeBaseName() + u'.' + target_extension;
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0 || !QFileInfo::exists(result)) {
        *error = QStringLiteral("Błąd konwersji pliku ") + QFileInfo(source).fileName() + u' ' +
                 QString::fromLocal8Bit(p.readAll()).trimmed();
        return {};
    }
    return result;
}

} // namespace tx::report
