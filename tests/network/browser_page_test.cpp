// The remote display page in a real browser (headless chromium, driven over
// its DevTools pipe): it shows the live number as it changes, and "- - - - -"
// when there is no signal or the key is wrong.

#include "network/http_client.h"
#include "network/weight_service.h"
#include "scale/frame.h"
#include "support/workspace.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

using namespace tx;
using namespace tx::network;

namespace {

constexpr int patience_ms = 30000; // an upper bound for slow machines, never a measured time
const QByteArray key = "0123456789abcdef-browser";

QString chromium() {
    for (const char* name : {"chromium", "chromium-browser", "google-chrome"})
        if (const QString path = QStandardPaths::findExecutable(name); !path.isEmpty())
            return path;
    return {};
}

// Headless chromium with its DevTools protocol on file descriptors 3 (in) and
// 4 (out), messages ended by NUL; the event loop turns while it waits, so a
// service in this process answers the page.
class HeadlessBrowser {
public:
    explicit HeadlessBrowser(const QString& program) {
        if (::pipe(to_) != 0 || ::pipe(from_) != 0)
            return;
        fcntl(from_[0], F_SETFL, fcntl(from_[0], F_GETFL) | O_NONBLOCK);
        process_.setChildProcessModifier([this] {
            ::dup2(to_[0], 3);
            ::dup2(from_[1], 4);
        });
        process_.start(program, {"--headless", "--no-sandbox", "--disable-gpu", "--no-first-run",
                                 "--user-data-dir=" + profile_.path(), "--remote-debugging-pipe", "about:blank"});
        ::close(to_[0]);
        ::close(from_[1]);
        if (!process_.waitForStarted())
            return;
        const QJsonObject targets = call("Target.getTargets", {}, {});
        for (const QJsonValue t : targets.value("targetInfos").toArray())
            if (t.toObject().value("type").toString() == "page")
                target_ = t.toObject().value("targetId").toString();
        if (!target_.isEmpty())
            session_ = call("Target.attachToTarget", {{"targetId", target_}, {"flatten", true}}, {})
                           .value("sessionId")
                           .toString();
    }
    ~HeadlessBrowser() {
        ::close(to_[1]);
        ::close(from_[0]);
        process_.kill();
        process_.waitForFinished(5000);
    }
    bool ok() const { return !session_.isEmpty(); }

    void open(const QString& url) { call("Page.navigate", {{"url", url}}, session_); }
    QString text_of(const QString& id) {
        const QJsonObject r = call("Runtime.evaluate",
                                   {{"expression", QString("(document.getElementById('%1') || {}).textContent").arg(id)},
                                    {"returnByValue", true}},
                                   session_);
        return r.value("result").toObject().value("value").toString();
    }
    // Whether the element shows `text` within the patience.
    bool shows(const QString& id, const QString& text) {
        return QTest::qWaitFor([&] { return text_of(id) == text; }, patience_ms);
    }

private:
    QJsonObject call(const QString& method, const QJsonObject& params, const QString& session) {
        const int id = ++last_id_;
        QJsonObject m{{"id", id}, {"method", method}, {"params", params}};
        if (!session.isEmpty())
            m.insert("sessionId", session);
        const QByteArray bytes = QJsonDocument(m).toJson(QJsonDocument::Compact) + '\0';
        if (::write(to_[1], bytes.constData(), size_t(bytes.size())) != bytes.size())
            return {};
        QJsonObject result;
        (void)QTest::qWaitFor(
            [&] {
                char buf[65536];
                for (ssize_t n; (n = ::read(from_[0], buf, sizeof buf)) > 0;)
                    pending_.append(buf, n);
                for (qsizetype end; (end = pending_.indexOf('\0')) >= 0;) {
                    const QJsonObject answer = QJsonDocument::fromJson(pending_.first(end)).object();
                    pending_.remove(0, end + 1);
                    if (answer.value("id").toInt() == id) {
                        result = answer.value("result").toObject();
                        return true;
                    }
                }
                return false;
            },
            patience_ms);
        return result;
    }

    QTemporaryDir profile_;
    QProcess process_;
    int to_[2] = {-1, -1};
    int from_[2] = {-1, -1};
    int last_id_ = 0;
    QByteArray pending_;
    QString target_;
    QString session_;
};

} // namespace

TEST(BrowserPage, ShowsTheLiveWeightAndNoSignal) {
    const QString program = chromium();
    if (program.isEmpty())
        GTEST_SKIP() << "chromium is not installed (scripts/setup.sh installs the Debian package chromium)";
    test::Workspace w;
    DisplayReading display{"18020", 18020, "kg", 1, true};
    ServiceConfig c;
    c.enabled = true;
    c.key = key;
    auto service = std::make_unique<WeightService>(c, "Waga wjazdowa", w.ctx.data, [&] { return display; });
    ASSERT_TRUE(service->start());
    const QString base = QString("http://127.0.0.1:%1/").arg(service->port());

    HeadlessBrowser browser(program);
    if (!browser.ok())
        GTEST_SKIP() << "chromium did not start here (no DevTools session)";
    // A wrong key: the stream is refused and the page shows no number.
    browser.open(base + "#wrong-key-0123456789");
    QTest::qWait(2000);
    EXPECT_EQ(browser.text_of("weight"), no_signal_text);
    EXPECT_EQ(browser.text_of("station"), "");

    browser.open(base + "#" + key);
    EXPECT_TRUE(browser.shows("weight", "18020")) << browser.text_of("weight").toStdString();
    EXPECT_EQ(browser.text_of("station"), "Waga wjazdowa");
    EXPECT_EQ(browser.text_of("unit"), "kg");

    // The number follows the scale live, and no signal shows as no signal.
    display = {"18460", 18460, "kg", 1, false};
    service->display_changed();
    EXPECT_TRUE(browser.shows("weight", "18460")) << browser.text_of("weight").toStdString();
    display = {no_signal_text, std::nullopt, "kg", 1, false};
    service->display_changed();
    EXPECT_TRUE(browser.shows("weight", no_signal_text));

    // The station goes away: the page does not keep showing the last mass.
    display = {"18020", 18020, "kg", 1, true};
    service->display_changed();
    ASSERT_TRUE(browser.shows("weight", "18020"));
    service.reset();
    EXPECT_TRUE(browser.shows("weight", no_signal_text));
}
