#pragma once

#include "Updating/HVUpdateCheckResult.h"
#include "ZRCore/ZRPreference.h"

#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>

class QNetworkAccessManager;
class QNetworkReply;

// Looks for a newer build in the update feed and tells the user; it never installs anything
// by itself, so an update is never being downloaded or installed behind the user's back.
class HVUpdateProvider : public QObject {
    Q_OBJECT
public:
    using Completion = std::function<void(const HVUpdateCheckResult&)>;

    // Empty: no feed, every check reports that no update is available.
    static inline const ZRPreference<QString> feedURLPreference { "HVUpdateFeedURL", QString() };
    static inline const ZRPreference<bool> automaticallyChecksPreference { "HVAutomaticallyChecksForUpdates", true };
    static inline const ZRPreference<bool> automaticallyDownloadsPreference { "HVAutomaticallyDownloadsUpdates", false };

    // The notification category of update notices and its "install" action.
    static inline const QString notificationsCategory = QStringLiteral("com.maroveld.updating.notification.category");
    static inline const QString updateNotificationInstallActionIdentifier = QStringLiteral("com.maroveld.updating.notification.install");

    static HVUpdateProvider& shared();
    static void setShared(std::unique_ptr<HVUpdateProvider> provider);

    explicit HVUpdateProvider(QObject* parent = nullptr);
    ~HVUpdateProvider() override;

    // Reads the feed and reports through `updateCheckFinished` and `completion` (always on
    // the GUI thread, later, never from inside this call). A check already running is joined.
    void checkForUpdates(bool userInitiated, Completion completion = {});
    bool isCheckingForUpdates() const { return !m_pendingReply.isNull(); }
    bool isCurrentlyDownloadingOrInstallingUpdate() const { return false; }

    bool automaticallyChecksForUpdates() const { return automaticallyChecksPreference.get(); }
    void setAutomaticallyChecksForUpdates(bool on) const { automaticallyChecksPreference.set(on); }
    bool automaticallyDownloadsUpdates() const { return automaticallyDownloadsPreference.get(); }
    void setAutomaticallyDownloadsUpdates(bool on) const { automaticallyDownloadsPreference.set(on); }

    // The running build; the application version unless set (tests and tools set it).
    QVersionNumber currentVersion() const;
    void setCurrentVersion(const QVersionNumber& version) { m_currentVersion = version; }

    // Shows a user-initiated result (available, up to date, failed). The interface layer installs
    // it; without one the result is only logged.
    using Presenter = std::function<void(const HVUpdateCheckResult&)>;
    void setUserInterfacePresenter(Presenter presenter) { m_presenter = std::move(presenter); }

Q_SIGNALS:
    void updateCheckFinished(const HVUpdateCheckResult& result);

private:
    void finishReply(QNetworkReply* reply);
    void finish(HVUpdateCheckResult result);

    QNetworkAccessManager* m_network = nullptr;
    QPointer<QNetworkReply> m_pendingReply;
    std::vector<Completion> m_completions;
    bool m_pendingUserInitiated = false;
    QVersionNumber m_currentVersion;
    Presenter m_presenter;
};
