#pragma once

#include "TrovikCore/integration/CustomIntegration.h"
#include "TrovikCore/settings/ZRError.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QUrl>
#include <optional>

class QWebEnginePage;
class ZRResourceCapturingController;

// Runs one integration on one page, off-screen and muted on the application's browser
// profile, and says which links it found. A detecting integration takes the first resource
// the page loads that its match accepts. A script integration waits its delay after the page
// loaded, then runs its code inside the page as the body of a function: what the function
// returns is a link (a string) or a list of links, each resolved against the page's address;
// anything else gives none. Only http and https links come out; others are refused and logged.
// A run ends once, and its page is closed then.
class CustomIntegrationRunner : public QObject {
    Q_OBJECT
public:
    struct Result {
        QList<QUrl> links;
        std::optional<ZRError> error; // set when no link came out
    };

    struct Limits {
        int quietMs = 3000;     // a detecting run ends this long after the last request once loaded
        int maximumMs = 60000;  // the whole run, the delay included
    };

    // The integration's fields are taken now; later edits do not reach a run under way.
    CustomIntegrationRunner(const CustomIntegration& integration, const QUrl& pageURL, QObject* parent = nullptr);
    ~CustomIntegrationRunner() override;

    void setLimits(const Limits& limits) { m_limits = limits; }
    void start();
    void cancel();
    bool isRunning() const { return m_started && !m_finished; }

    // The links in what a script returned, in its order, without repeats; refused entries are
    // listed in `refused`.
    static QList<QUrl> linksFromScriptValue(const QVariant& value, const QUrl& pageURL, QStringList* refused = nullptr);
    // The code as the page runs it: its value, or the error it threw, as an object.
    static QString wrappedScript(const QString& code);

    static constexpr int maximumLinks = 1000;
    static constexpr int maximumLinkLength = 8192;

signals:
    void finished(const CustomIntegrationRunner::Result& result);

private:
    void log(const QString& message) const;
    void startDetection();
    void startScript();
    void runScript();
    void scriptReturned(const QVariant& value);
    void finish(Result result);

    QString m_name;
    CustomIntegration::ExecutionType m_type;
    QString m_code;
    int m_postLoadDelay;
    std::shared_ptr<CustomIntegration> m_matcher; // a copy of the matching rule
    QUrl m_pageURL;
    Limits m_limits;
    QPointer<ZRResourceCapturingController> m_capture;
    QPointer<QWebEnginePage> m_page;
    QTimer m_cap;
    bool m_started = false;
    bool m_finished = false;
};
