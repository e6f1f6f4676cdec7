/*
 * Converts spreadsheet files to xls or xlsx by running soffice headless. find only returns a
 * converter when the program is on the path and its work directory is valid. convert_all starts
 * one process for all the sources, polls a fresh output folder to report progress and to stop a
 * conversion that stalls, then pairs each source with its expected output file or an error.
 * convert wraps it for a single file.
 */
#include "report/office_convert.h"

#include <QDir>
#include <QElapsedTimer>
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
    // A converter whose work directory could not be made is not returned.
    if (!c->work_.isValid())
        return nullptr;
    return c;
}

QString OfficeConverter::convert(const QString& source, const QString& target_extension, QString* error) {
    QStringList errors;
    const QStringList out = convert_all({source}, target_extension, {}, &errors);
    *error = errors.value(0);
    return out.value(0);
}

QStringList OfficeConverter::convert_all(const QStringList& sources, const QString& target_extension,
                                         const std::function<void(int)>& file_done, QStringList* errors) {
    errors->clear();
    QStringList results;
    // errors starts with one empty entry per source; only failed sources get a text later.
    for (int i = 0; i < sources.size(); ++i)
        errors->append(QString());
    // Each run writes into a folder of its own, so a result is never an old file.
    const QString out = work_.filePath(QStringLiteral("out%1").arg(++runs_));
    QDir().mkpath(out);
    QStringList expected;
    for (const QString& source : sources)
        expected << out + u'/' + QFileInfo(source).completeBaseName() + u'.' + target_extension;
    auto fail_all = [&](const QString& text) {
        for (QString& e : *errors)
            e = text;
        return QStringList(sources.size(), QString());
    };
    // Any extension other than "xls" gets the xlsx filter.
    const QString filter = target_extension == u"xls" ? QStringLiteral("xls:MS Excel 97")
                                                      : QStringLiteral("xlsx:Calc MS Excel 2007 XML");
    // soffice takes its profile from a folder inside the work directory, given as a file URL.
    const QString profile = QUrl::fromLocalFile(work_.filePath(QStringLiteral("profile"))).toString();
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program_, QStringList{QStringLiteral("-env:UserInstallation=") + profile, QStringLiteral("--headless"),
                                  QStringLiteral("--norestore"), QStringLiteral("--nolockcheck"),
                                  QStringLiteral("--convert-to"), filter, QStringLiteral("--outdir"), out} +
                          sources);
    if (!p.waitForStarted())
        return fail_all(QStringLiteral("Nie można uruchomić programu soffice."));
    // The files appear in the output folder one by one: each counts as done
    // (the progress shown) and gives the next one its own time.
    int done = 0;
    QElapsedTimer since_last;
    since_last.start();
    // The output folder is polled every 250 ms while soffice runs.
    while (!p.waitForFinished(250)) {
        int now = 0;
        for (const QString& e : expected)
            now += QFileInfo::exists(e) ? 1 : 0;
        if (now > done) {
            done = now;
            since_last.restart();
            if (file_done)
                file_done(done);
        }
        // The timeout counts from the last file that appeared, not from the start, so a long batch
        // is not stopped while files keep arriving.
        if (since_last.elapsed() > timeout_ms) {
            p.kill();
            p.waitForFinished();
            // The file reported is the one being worked on: with three sources and one done, the
            // second file's name; the index is capped at the last source.
            const QString late = QFileInfo(sources.value(std::min(done, int(sources.size()) - 1))).fileName();
            return fail_all(QStringLiteral("Przekroczony czas konwersji pliku ") + late);
        }
    }
    const QString output = QString::fromLocal8Bit(p.readAll()).trimmed();
    const bool ran = p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    for (int i = 0; i < sources.size(); ++i) {
        // A file counts as converted only when soffice exited normally with code 0 and the
        // expected file exists; otherwise its error carries the soffice output.
        if (ran && QFileInfo::exists(expected[i])) {
            results << expected[i];
            continue;
        }
        results << QString();
        (*errors)[i] = QStringLiteral("Błąd konwersji pliku ") + QFileInfo(sources[i]).fileName() + u' ' + output;
    }
    // The final call makes the progress reach the full count even when the last files appeared
    // after the last poll or failed.
    if (file_done && sources.size() > done)
        file_done(int(sources.size()));
    return results;
}

} // namespace tx::report
