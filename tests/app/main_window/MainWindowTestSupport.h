/*
 * Puts the main window's content over a queue of its own and replaces the services, power
 * management and alerts around it with recorders. Tests add, finish or remove downloads through
 * MainWindowRig; the queue manager answers by calling RecordingQueueServices, which appends text
 * to `events` or keeps the latest dock value. Nothing delayed runs by itself: after() queues it
 * until runDelayed(). The events are compared as text, so changing a format here means changing
 * the tests too.
 */
#pragma once

#include "FakePowerManagement.h"
#include "main_window/QueueViewTestsSupport.h"
#include "ScriptedAlertPresenter.h"

#include "ui/main_window/ZRDropZoneView.h"
#include "ui/main_window/ZRMainWindowContentView.h"
#include "ui/main_window/ZRMainWindowQueueManager.h"
#include "ui/main_window/ZRMainWindowQueueServices.h"

#include "ZRCoreUI/ZRSystemNotification.h"

#include "TrovikCore/settings/ZREnginePreferences.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QMenu>
#include <QMimeData>
#include <QPointer>
#include <QTest>

// Records what the controller asks of the application; delayed work waits until the test runs it.
class RecordingQueueServices : public ZRMainWindowQueueServices {
public:
    // `context` is a QPointer, so it turns null when the object is destroyed, and its work is then
    // dropped instead of run.
    struct Delayed {
        double seconds;
        QPointer<const QObject> context;
        std::function<void()> work;
    };

    void after(double seconds, const QObject* context, std::function<void()> work) override
    {
        delayed.append({ seconds, context, std::move(work) });
    }
    // Runs the delayed work due within `seconds`, in order, also work queued meanwhile.
    void runDelayed(double seconds = 1.0)
    {
        // No clock is involved: an entry's delay is only compared with the limit, and entries run
        // in queue order, not by due time. With a limit of 1 and delays of 0.5, 3 and 0, the first
        // and third run and the 3 stays for a later call. The size is read anew each round, so
        // work appended by a running entry is reached too.
        for (qsizetype i = 0; i < delayed.size();) {
            if (delayed[i].seconds > seconds) {
                ++i;
                continue;
            }
            // Taken out before it runs, because the work may append to `delayed` and move its
            // elements. Index i then already points at the next entry.
            Delayed next = delayed.takeAt(i);
            if (next.context)
                next.work();
        }
    }
    void setDockProgress(double value) override { dockProgress = value; }
    void setDockBadge(std::optional<qint64> count) override { badge = count; }
    void scheduleNotification(ZRDownloader*) override { events.append(QStringLiteral("notification")); }
    void askForRatings() override { events.append(QStringLiteral("ratings")); }
    void addFileToMediaApplication(const QString& filePath, PTMediaAppsAppleScriptSupport::VideoKind kind, const QString&,
        const QString&, const QString&) override
    {
        events.append(QStringLiteral("media %1 %2").arg(QFileInfo(filePath).fileName()).arg(int(kind)));
    }
    bool putComputerToSleep() override
    {
        events.append(QStringLiteral("sleep"));
        return ZRMainWindowQueueServices::putComputerToSleep();
    }
    void quit() override { events.append(QStringLiteral("quit")); }
    void showFloatingNotification(const ZRSystemNotification& notification) override
    {
        events.append(QStringLiteral("notice ") + notification.message + QStringLiteral(" / ") + notification.subtitle.value_or(QString()));
    }
    void logSuppressedAction(int actionType, const QUrl& url) override
    {
        events.append(QStringLiteral("suppressed %1 %2").arg(actionType).arg(url.toString()));
    }
    std::optional<QString> communityIntegrationHandling(const QUrl& url) override
    {
        // Only this made-up host has an integration, so other links take the ordinary path.
        return url.host() == QLatin1String("community.test") ? std::optional<QString>(QStringLiteral("Community")) : std::nullopt;
    }
    void installCommunityIntegration(const QString& entry) override { events.append(QStringLiteral("install ") + entry); }
    void openInUserGuidedExtraction(const QUrl& url) override { events.append(QStringLiteral("guided ") + url.toString()); }
    void showSupportDialog(const QUrl& url, const QString& message) override
    {
        events.append(QStringLiteral("support ") + url.toString());
        supportMessage = message;
    }

    // Link intake takes the clipboard when it holds text.
    bool handlePasteboardContent(const QMimeData* content) override
    {
        // A null content counts as empty text: it is recorded but not taken.
        const QString text = content ? content->text() : QString();
        events.append(QStringLiteral("clipboard ") + text);
        return !text.isEmpty();
    }
    void openURLsSheet() override { events.append(QStringLiteral("open URLs sheet")); }
    void openHistory() override { events.append(QStringLiteral("history")); }
    void openUserGuidedExtraction() override { events.append(QStringLiteral("user-guided extraction")); }

    QStringList events;
    QList<Delayed> delayed;
    double dockProgress = 0;
    std::optional<qint64> badge;
    QString supportMessage;
};

// The main window's content over a queue of its own, with recorded services, power and alerts.
struct MainWindowRig {
    MainWindowRig()
        : power(FakePowerManagement::install())
        , alerts(ScriptedAlertPresenter::install())
        , controller(makeHubTestController())
        , hub(*controller, QueueViewRig::silentHooks())
        , content(hub, *controller, rowHooks(), &services)
        , manager(*content.queueManager())
    {
        resetHubPreferences();
        content.resize(800, 500);
    }

    static ZRQueueManagerBase::Hooks rowHooks()
    {
        ZRQueueManagerBase::Hooks hooks;
        hooks.makeRow = [](QWidget* parent) { return new QLabel(parent); };
        hooks.bindRow = [](QWidget*, ZRDownloader*) {};
        return hooks;
    }

    HubTestDownloader* add(const QString& title = QStringLiteral("video"))
    {
        auto* downloader = new HubTestDownloader(title);
        controller->addDownloaders({ downloader });
        return downloader;
    }
    HubTestDownloader* finished(const std::optional<ZRError::ErrorType>& error = std::nullopt, const QString& title = QStringLiteral("video"))
    {
        HubTestDownloader* downloader = add(title);
        downloader->start();
        if (error)
            downloader->endWith(*error);
        else
            downloader->end();
        return downloader;
    }

    // Fades take a quarter of a second.
    static bool waitFor(const std::function<bool()>& condition)
    {
        QElapsedTimer timer;
        timer.start();
        // The condition is tested first, so one that holds already costs no wait. Otherwise
        // qWait() keeps the event loop running, so that animations advance, for about two seconds
        // at most.
        while (!condition() && timer.elapsed() < 2000)
            QTest::qWait(20);
        return condition();
    }

    // Members are built in the order declared here: the fakes and services come before the content
    // that uses them, and `manager` is last because it refers into `content`. Destruction runs the
    // other way, so the content goes before its hub, controller and services.
    FakePowerManagement* power;
    ScriptedAlertPresenter& alerts;
    RecordingQueueServices services;
    std::unique_ptr<ZRDownloadsController> controller;
    ZRProgressManager hub;
    ZRMainWindowContentView content;
    ZRMainWindowQueueManager& manager;
};
