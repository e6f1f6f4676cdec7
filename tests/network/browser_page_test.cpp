// The remote display page in a real browser (headless chromium): it shows the
// live number, and "- - - - -" when there is no signal.

#include "network/http_client.h"
#include "network/weight_service.h"
#include "scale/frame.h"
#include "support/workspace.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace tx;
using namespace tx::network;

namespace {

constexpr int patience_ms = 60000; // an upper bound for slow machines, never a measured time
const QByteArray key = "0123456789abcdef-browser";

QString chromium() {
    for (const char* name : {"chromium", "chromium-browser", "google-chrome"})
        if (const QString path = QStandardPaths::findExecutable(name); !path.isEmpty())
            return path;
    return {};
}

// The page's DOM after the browser ran it for a few seconds; the event loop
// turns meanwhile, so the service in this process answers.
QString rendered(const QString& browser, const QString& url) {
    QTemporaryDir profile;
    QProcess p;
    p.start(browser, {"--headless", "--no-sandbox", "--disable-gpu", "--no-first-run",
                      "--user-data-dir=" + profile.path(), "--virtual-time-budget=3000", "--dump-dom", url});
    if (!p.waitForStarted())
        return {};
    QTest::qWaitFor([&] { return p.state() == QProcess::NotRunning; }, patience_ms);
    if (p.state() != QProcess::NotRunning) {
        p.kill();
        p.waitForFinished();
    }
    return QString::fromUtf8(p.readAllStandardOutput());
}

QString weight_span(const QString& dom) {
    const qsizetype at = dom.indexOf("id=\"weight\"");
    if (at < 0)
        return {};
    const qsizetype start = dom.indexOf('>', at) + 1;
    return dom.mid(start, dom.indexOf('<', start) - start);
}

} // namespace

TEST(BrowserPage, ShowsTheLiveWeightAndNoSignal) {
    const QString browser = chromium();
    if (browser.isEmpty())
        GTEST_SKIP() << "chromium is not installed (scripts/setup.sh installs the Debian package chromium)";
    test::Workspace w;
    DisplayReading display{"18020", 18020, "kg", 1, true};
    ServiceConfig c;
    c.enabled = true;
    c.key = key;
    WeightService service(c, "Waga wjazdowa", w.ctx.data, [&] { return display; });
    ASSERT_TRUE(service.start());
    const QString base = QString("http://127.0.0.1:%1/").arg(service.port());

    const QString live = rendered(browser, base + "#" + key);
    if (live.isEmpty())
        GTEST_SKIP() << "chromium did not start here (no dump of the page)";
    EXPECT_EQ(weight_span(live), "18020") << live.toStdString();
    EXPECT_TRUE(live.contains("Waga wjazdowa"));

    display = {no_signal_text, std::nullopt, "kg", 1, false};
    service.display_changed();
    EXPECT_EQ(weight_span(rendered(browser, base + "#" + key)), no_signal_text);

    // A wrong key: the stream is refused and the page shows no number.
    display = {"18020", 18020, "kg", 1, true};
    service.display_changed();
    EXPECT_EQ(weight_span(rendered(browser, base + "#wrong-key-0123456789")), no_signal_text);
}
