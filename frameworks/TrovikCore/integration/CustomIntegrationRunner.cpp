/*
 * Carries one run from start() to a single finished() signal along one of two paths. Detection
 * gives the page to a capturing controller together with a copy of the matching rule; a script run
 * loads the page itself, waits the delay, evaluates the wrapped code and filters its value into
 * links. Success, failure, timeout and cancelling all meet in finish(), where m_finished lets only
 * the first of them count. The later script steps test that flag too, because timers and page
 * callbacks can still arrive after the end.
 */
#include "TrovikCore/integration/CustomIntegrationRunner.h"

#include "TrovikCore/settings/ZRWebLink.h"
#include "TrovikCore/web/ZRResourceCapturingController.h"
#include "TrovikCore/web/ZRWebProfile.h"
#include "ZRCore/ZRLocalization.h"

#include <QWebEnginePage>
#include <QWebEngineScript>

namespace {
ZRError noLinks(const QString& message) { return ZRError { ZRError::ErrorType::NeedsUserGuidedExtraction, message }; }
ZRError nothingFound() { return noLinks(Localized("The custom integration found no link on this page.")); }
} // namespace

CustomIntegrationRunner::CustomIntegrationRunner(const CustomIntegration& integration, const QUrl& pageURL, QObject* parent)
    : QObject(parent)
    , m_name(integration.name())
    , m_type(integration.executionType())
    , m_code(integration.code())
    , m_postLoadDelay(integration.postLoadDelay())
    , m_matcher(std::make_shared<CustomIntegration>())
    , m_pageURL(pageURL)
{
    // Only the three matching fields are copied, as matchesResource() is all the matcher is used
    // for.
    m_matcher->setResourceDetectionMatch(integration.resourceDetectionMatch());
    m_matcher->setResourceDetectionMatching(integration.resourceDetectionMatching());
    m_matcher->setResourceDetectionScope(integration.resourceDetectionScope());
    m_cap.setSingleShot(true);
    // This timer serves script runs only; a detecting run passes its maximum time to the
    // controller instead.
    connect(&m_cap, &QTimer::timeout, this, [this] {
        log(QStringLiteral("the script did not finish in time"));
        finish({ {}, nothingFound() });
    });
}

// The page is created without a parent, so it has to be deleted here if finish() has not already
// seen to it. If it is gone by now, the QPointer is null and the delete does nothing.
CustomIntegrationRunner::~CustomIntegrationRunner() { delete m_page; }

void CustomIntegrationRunner::log(const QString& message) const { CustomIntegration::Log::shared().log(m_name + QStringLiteral(": ") + message); }

// Yields an object holding either "value" or "error". Code that returns nothing gives a null
// value, which later counts as no links, and a thrown error is caught and turned into text. A
// syntax error breaks the whole expression, so the try block cannot catch it; scriptReturned()
// recognises that case by the absence of an object.
QString CustomIntegrationRunner::wrappedScript(const QString& code)
{
    // The line feed keeps a trailing line comment in the code from swallowing the closing brace.
    return QStringLiteral("(function () { try { const value = (function () {\n") + code
        + QStringLiteral("\n})(); return { value: value === undefined ? null : value }; } catch (error) { return { error: String(error) }; } })()");
}

QList<QUrl> CustomIntegrationRunner::linksFromScriptValue(const QVariant& value, const QUrl& pageURL, QStringList* refused)
{
    // A value that is neither text nor a list, such as a number, leaves this empty: no links, and
    // nothing listed as refused.
    QVariantList entries;
    if (value.typeId() == QMetaType::QString)
        entries.append(value);
    else if (value.typeId() == QMetaType::QVariantList)
        entries = value.toList();
    QList<QUrl> links;
    for (const QVariant& entry : std::as_const(entries)) {
        // An entry that is not text becomes empty here and is refused below; resolving an empty
        // reference would give the page's own address. On a page at /a/b.html, " c.mp4 " is
        // trimmed and resolves to /a/c.mp4.
        const QString text = entry.typeId() == QMetaType::QString ? entry.toString().trimmed() : QString();
        const QUrl link = !text.isEmpty() && text.size() <= maximumLinkLength ? pageURL.resolved(QUrl(text, QUrl::StrictMode)) : QUrl();
        // The count is tested before the repeat check, so once 1000 links are held even a repeat
        // is listed as refused.
        if (!link.isValid() || !ZRWebLink::isWebLink(link) || links.size() >= maximumLinks) {
            if (refused)
                refused->append(entry.toString().left(200));
            continue;
        }
        if (!links.contains(link))
            links.append(link);
    }
    return links;
}

void CustomIntegrationRunner::start()
{
    // A runner serves one run: m_started is never reset, so a second call does nothing.
    if (m_started)
        return;
    m_started = true;
    if (!ZRWebLink::isWebLink(m_pageURL)) {
        // finished() is emitted inside start() here, so callers have to connect to it before
        // starting.
        finish({ {}, noLinks(Localized("The integration runs on web pages only.")) });
        return;
    }
    log(QStringLiteral("loading ") + m_pageURL.toString());
    if (m_type == CustomIntegration::ExecutionType::resourceDetection)
        startDetection();
    else
        startScript();
}

void CustomIntegrationRunner::startDetection()
{
    // The filter shares ownership of the matcher, so the rule stays alive as long as the
    // controller keeps the filter.
    m_capture = new ZRResourceCapturingController(m_pageURL, [matcher = m_matcher](const QUrl& request) { return matcher->matchesResource(request); }, this);
    m_capture->setLimits({ m_limits.quietMs, m_limits.maximumMs, 5000 });
    connect(m_capture, &ZRResourceCapturingController::finished, this, [this](const std::optional<QUrl>& resource) {
        if (!resource) {
            log(QStringLiteral("no resource matched"));
            finish({ {}, nothingFound() });
            return;
        }
        log(QStringLiteral("matched ") + resource->toString());
        finish({ { *resource }, std::nullopt });
    });
    m_capture->loadAndEvaluateCode();
}

void CustomIntegrationRunner::startScript()
{
    m_page = new QWebEnginePage(ZRWebProfile::shared());
    m_page->setAudioMuted(true);
    connect(m_page, &QWebEnginePage::loadFinished, this, [this](bool ok) {
        if (m_finished || !m_page)
            return;
        // A page can finish loading again, for instance after it navigates; the first load alone
        // may schedule the script.
        disconnect(m_page, &QWebEnginePage::loadFinished, this, nullptr);
        if (!ok) {
            log(QStringLiteral("the page did not load"));
            finish({ {}, ZRError { ZRError::ErrorType::ConnectionFailure, Localized("The page could not be loaded.") } });
            return;
        }
        log(QStringLiteral("page loaded, running the script in %1 s").arg(m_postLoadDelay));
        QTimer::singleShot(m_postLoadDelay * 1000, this, &CustomIntegrationRunner::runScript);
    });
    // Started before the load, so loading, delay and script share one budget: with the default
    // 60000 ms, a page that loads in 5 s leaves 55 s for the rest.
    m_cap.start(m_limits.maximumMs);
    m_page->load(m_pageURL);
}

void CustomIntegrationRunner::runScript()
{
    if (m_finished || !m_page)
        return;
    // The answer arrives asynchronously, and the runner may have been deleted by then; the guarded
    // pointer drops it in that case.
    QPointer<CustomIntegrationRunner> self(this);
    // Inside the page's own renderer, with the page's scripts: integrations read players' settings.
    m_page->runJavaScript(wrappedScript(m_code), QWebEngineScript::MainWorld, [self](const QVariant& value) {
        if (self)
            self->scriptReturned(value);
    });
}

void CustomIntegrationRunner::scriptReturned(const QVariant& value)
{
    if (m_finished)
        return;
    // The wrapper always answers with an object; nothing at all means the code did not compile.
    if (value.typeId() != QMetaType::QVariantMap) {
        log(QStringLiteral("the script could not run; check it for syntax errors"));
        finish({ {}, noLinks(Localized("The custom integration's script could not run.")) });
        return;
    }
    const QVariantMap outcome = value.toMap();
    if (outcome.contains(QStringLiteral("error"))) {
        const QString error = outcome.value(QStringLiteral("error")).toString();
        log(QStringLiteral("the script failed: ") + error);
        finish({ {}, noLinks(Localized("The custom integration failed: %1").arg(error)) });
        return;
    }
    QStringList refused;
    const QList<QUrl> links = linksFromScriptValue(outcome.value(QStringLiteral("value")), m_pageURL, &refused);
    for (const QString& entry : std::as_const(refused))
        log(QStringLiteral("refused a link that is not http or https: ") + entry);
    log(QStringLiteral("the script returned %1 link(s)").arg(links.size()));
    finish(links.isEmpty() ? Result { {}, nothingFound() } : Result { links, std::nullopt });
}

void CustomIntegrationRunner::cancel()
{
    finish({ {}, ZRError { ZRError::ErrorType::Cancelled, Localized("Cancelled.") } });
}

void CustomIntegrationRunner::finish(Result result)
{
    if (m_finished)
        return;
    // Set before the cleanup, so a signal raised while the capture is cancelled or the page is
    // stopped finds the run already over and cannot report a second result.
    m_finished = true;
    m_cap.stop();
    if (m_capture)
        m_capture->cancel();
    if (m_page) {
        // Stopped now, so nothing of it plays on; deleted once out of its own signal.
        m_page->triggerAction(QWebEnginePage::Stop);
        m_page->deleteLater();
    }
    // Emitted last, when isRunning() is already false and the timer and the page have been
    // stopped.
    emit finished(result);
}
