/*
 * Posts a notice when a download ends and carries out the user's answer to it.
 * setupUserNotifications() registers the categories and handlers, scheduleNotification() packs
 * what an answer will need into userInfo, and _performAction() reads it back. An answer therefore
 * works from these entries alone, even when the download has left the queue. Success notices carry
 * a path and failure notices a failed flag, which decides between opening the file and retrying.
 */
#include "ZRAppDelegate.h"

#include "ZRDownloadNotificationCenter.h"

#include "TrovikCore/downloader/ZRDownloader.h"
#include "TrovikCore/queue/ZRDownloadsController.h"
#include "TrovikCore/settings/ZREnginePreferences.h"
#include "Platform/Workspace.h"
#include "Updating/HVUpdateProvider.h"
#include "ZRCore/ZRLocalization.h"
#include "ZRCore/ZRLog.h"

#include <QGuiApplication>
#include <QPointer>

namespace {
const QString openActionIdentifier = QStringLiteral("com.maroveld.Trovik.Open");
const QString revealActionIdentifier = QStringLiteral("com.maroveld.Trovik.RevealInFinder");
const QString retryActionIdentifier = QStringLiteral("com.maroveld.Trovik.Retry");
// Joined with "success" or "failure" both when categories are registered and when a notice is
// posted; the two places must agree, or the notice names a category that was not registered.
const QString categoryPrefix = QStringLiteral("com.maroveld.Trovik.download.");
const QString pathKey = QStringLiteral("com.maroveld.Trovik.path");
const QString uuidKey = QStringLiteral("com.maroveld.Trovik.uuid");
const QString urlKey = QStringLiteral("com.maroveld.Trovik.url");
const QString failedKey = QStringLiteral("com.maroveld.Trovik.failed");

// A string entry only: anything else counts as missing.
std::optional<QString> stringValue(const QVariantMap& userInfo, const QString& key)
{
    const QVariant value = userInfo.value(key);
    if (value.typeId() != QMetaType::QString)
        return std::nullopt;
    return value.toString();
}

// Looks for the download by its identifier first and falls back to its link only when the queue no
// longer has it.
void retry(ZRAppDelegate& delegate, const QVariantMap& userInfo)
{
    if (const std::optional<QString> uuid = stringValue(userInfo, uuidKey)) {
        for (ZRDownloader* downloader : ZRDownloadsController::shared().downloaders()) {
            if (downloader->uuid() != *uuid)
                continue;
            // A download already restarted or finished without error is left alone, so answering
            // an old notice does not disturb it.
            if (downloader->state() == ZRDownloader::State::Finished && downloader->error())
                downloader->restart();
            // Returns even when nothing was restarted; going on would take in the link of a
            // download that is still queued.
            return;
        }
    }
    // Gone from the queue: the link is taken in again like an opened one.
    const std::optional<QString> link = stringValue(userInfo, urlKey);
    if (!link)
        return;
    // Strict parsing refuses malformed text, and the next test also drops relative links:
    // "watch/1" is valid but names no site.
    const QUrl url(*link, QUrl::StrictMode);
    if (url.isValid() && !url.isRelative())
        delegate.handlerShouldProcessURL(url);
}
} // namespace

void ZRAppDelegate::setupUserNotifications()
{
    const ZRNotificationAction open { openActionIdentifier, Localized("Open") };
    const ZRNotificationAction reveal { revealActionIdentifier, Localized("Reveal in Folder") };
    const ZRNotificationAction retry { retryActionIdentifier, Localized("Retry") };
    const ZRNotificationCategory success { categoryPrefix + QStringLiteral("success"), { open, reveal }, Localized("Finished %li downloads") };
    const ZRNotificationCategory failure { categoryPrefix + QStringLiteral("failure"), { retry }, Localized("Failed %li downloads") };
    const ZRNotificationCategory update { HVUpdateProvider::notificationsCategory,
        { { HVUpdateProvider::updateNotificationInstallActionIdentifier, Localized("Install") } }, QString() };

    ZRDownloadNotificationCenter& center = ZRDownloadNotificationCenter::current();
    center.setNotificationCategories({ success, failure, update });
    // The handlers may outlive the delegate, so they hold a guarded pointer: answers are then
    // ignored, while notices are still presented.
    const QPointer<ZRAppDelegate> self(this);
    center.setHandlers(
        [self](const QString& actionIdentifier, const QVariantMap& userInfo) {
            if (self)
                self->userNotificationCenterDidReceive(actionIdentifier, userInfo);
        },
        [self](const QVariantMap& userInfo) { return !self || self->userNotificationCenterShouldPresent(userInfo); });
}

void ZRAppDelegate::scheduleNotification(ZRDownloader* downloader)
{
    if (!ZREnginePreferences::postsNotificationWhenDone.get())
        return;
    // Every error counts, a cancellation too.
    const bool succeeded = !downloader->error().has_value();

    ZRNotificationRequest request;
    // The download's own identifier names the notice, and the copy in userInfo lets retry() find
    // the download again.
    request.identifier = downloader->uuid();
    request.title = succeeded ? Localized("Download finished.") : Localized("Download failed.");
    request.subtitle = downloader->metadata().title.value_or(QString());
    request.categoryIdentifier = categoryPrefix + (succeeded ? QStringLiteral("success") : QStringLiteral("failure"));
    if (succeeded)
        request.userInfo.insert(pathKey, downloader->fileURL().toLocalFile());
    request.userInfo.insert(uuidKey, downloader->uuid());
    // Fully encoded, so the text passes the strict parsing in retry(). The key also marks the
    // notice as a download's, which userNotificationCenterShouldPresent() tests.
    request.userInfo.insert(urlKey, downloader->url().toString(QUrl::FullyEncoded));
    if (!succeeded)
        request.userInfo.insert(failedKey, true);

    // add() returns a text only on failure; it is logged and the user is not told.
    if (const std::optional<QString> error = ZRDownloadNotificationCenter::current().add(request))
        ZRLog(QStringLiteral("Could not schedule notification: ") + *error);
}

void ZRAppDelegate::userNotificationCenterDidReceive(const QString& actionIdentifier, const QVariantMap& userInfo)
{
    _performAction(actionIdentifier, userInfo);
}

bool ZRAppDelegate::userNotificationCenterShouldPresent(const QVariantMap& userInfo) const
{
    // The queue in front already shows how its downloads ended; other notices still show.
    return !(userInfo.contains(urlKey) && QGuiApplication::applicationState() == Qt::ApplicationActive);
}

void ZRAppDelegate::_performAction(const QString& actionIdentifier, const QVariantMap& userInfo)
{
    // Tested first because an update notice needs no entry from userInfo; true marks the check as
    // asked for by the user.
    if (actionIdentifier == HVUpdateProvider::updateNotificationInstallActionIdentifier) {
        HVUpdateProvider::shared().checkForUpdates(true);
        return;
    }
    // Any answer to a failure notice retries, a click on the notice too.
    if (userInfo.value(failedKey).toBool()) {
        retry(*this, userInfo);
        return;
    }
    // Reached for successful downloads, the only ones given a path. Notices without one end here
    // with no effect.
    if (const std::optional<QString> path = stringValue(userInfo, pathKey)) {
        // Only the Open action opens the file; any other answer shows it in its folder.
        if (actionIdentifier == openActionIdentifier)
            Platform::Workspace::shared().open(QUrl::fromLocalFile(*path));
        else
            Platform::Workspace::shared().reveal(*path);
    }
}
