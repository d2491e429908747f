/*
 * Fetches the configured feed and hands the outcome to whoever asked. Calls made during a running
 * check join it, leaving their completion in the queue and adding to the user-initiated flag. With
 * or without a feed, a check ends in finish(), which empties the queue, logs, and then tells the
 * completions, the signal's listeners and the presenter in that order.
 */
#include "Updating/HVUpdateProvider.h"

#include "Platform/SharedInstance.h"
#include "Updating/HVUpdateFeed.h"
#include "ZRCore/ZRLog.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTimer>

namespace {
using Slot = Platform::SharedInstance<HVUpdateProvider, HVUpdateProvider>;

// Limits the time without any data moving, not the whole download; when it runs out the reply
// finishes with an error.
constexpr int feedTimeoutMs = 30'000;
} // namespace

HVUpdateProvider& HVUpdateProvider::shared() { return Slot::get(); }

void HVUpdateProvider::setShared(std::unique_ptr<HVUpdateProvider> provider) { Slot::set(std::move(provider)); }

HVUpdateProvider::HVUpdateProvider(QObject* parent)
    : QObject(parent)
    , m_network(new QNetworkAccessManager(this))
{
}

HVUpdateProvider::~HVUpdateProvider() = default;

QVersionNumber HVUpdateProvider::currentVersion() const
{
    // A version set on the provider wins over the application's own.
    if (!m_currentVersion.isNull())
        return m_currentVersion;
    return QVersionNumber::fromString(QCoreApplication::applicationVersion());
}

void HVUpdateProvider::checkForUpdates(bool userInitiated, Completion completion)
{
    if (completion)
        m_completions.push_back(std::move(completion));
    // Once a user has asked, the flag holds for the whole check: a click during a background check
    // makes its one result user-initiated for all callers.
    m_pendingUserInitiated = m_pendingUserInitiated || userInitiated;
    if (isCheckingForUpdates())
        return;

    const QUrl feedURL(feedURLPreference.get().trimmed());
    if (feedURL.isEmpty()) {
        HVUpdateCheckResult result;
        result.status = HVUpdateCheckResult::Status::NoUpdateSource;
        result.currentVersion = currentVersion();
        // Put off to the event loop so that the completion does not run before checkForUpdates()
        // has returned.
        QTimer::singleShot(0, this, [this, result] { finish(result); });
        return;
    }

    QNetworkRequest request(feedURL);
    request.setTransferTimeout(feedTimeoutMs);
    // Redirects are followed, except from https down to http.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    QNetworkReply* reply = m_network->get(request);
    m_pendingReply = reply;
    connect(reply, &QNetworkReply::downloadProgress, reply, [reply](qint64 received, qint64) {
        // Stops an oversized feed while it is still arriving; the abort ends in finishReply() as a
        // failure. Exactly maximumSize bytes still pass.
        if (received > HVUpdateFeed::maximumSize)
            reply->abort();
    });
    connect(reply, &QNetworkReply::finished, this, [this, reply] { finishReply(reply); });
}

void HVUpdateProvider::finishReply(QNetworkReply* reply)
{
    // This runs inside the reply's own finished signal, so deletion has to wait for the event
    // loop.
    reply->deleteLater();
    HVUpdateCheckResult result;
    result.currentVersion = currentVersion();
    result.status = HVUpdateCheckResult::Status::Failed;

    // Reads as 0 when the reply carries no HTTP status, which the range test below also turns into
    // a failure.
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (reply->error() != QNetworkReply::NoError) {
        result.errorDescription = reply->errorString();
    } else if (status < 200 || status > 299) {
        result.errorDescription = QStringLiteral("HTTP status %1").arg(status);
    } else if (const std::optional<HVUpdateFeed> feed = HVUpdateFeed::parse(reply->read(HVUpdateFeed::maximumSize + 1))) {
        // Replaces the whole result, including the Failed status it was prepared with.
        result = feed->resultFor(currentVersion());
    } else {
        result.errorDescription = QStringLiteral("The update feed is not valid.");
    }
    // Cleared before finish(), so completions no longer find this reply pending.
    m_pendingReply = nullptr;
    finish(result);
}

void HVUpdateProvider::finish(HVUpdateCheckResult result)
{
    result.userInitiated = m_pendingUserInitiated;
    m_pendingUserInitiated = false;
    std::vector<Completion> completions;
    // The queue is emptied before anything is called: a completion that asks for another check
    // adds to the fresh queue, not to the list being walked below.
    completions.swap(m_completions);

    if (result.status == HVUpdateCheckResult::Status::Failed)
        ZRLog(QStringLiteral("Update check failed: ") + result.errorDescription);
    else if (result.status == HVUpdateCheckResult::Status::NoUpdateSource)
        ZRLog(QStringLiteral("No update feed configured."));
    else
        ZRLog(result.isUpdateAvailable() ? QStringLiteral("Update available: ") + result.availableVersion.toString()
                                         : QStringLiteral("No update available."));

    for (const Completion& completion : completions)
        completion(result);
    Q_EMIT updateCheckFinished(result);
    // Background checks reach only the completions and the signal; the presenter is kept for
    // checks a user asked for.
    if (result.userInitiated && m_presenter)
        m_presenter(result);
}
