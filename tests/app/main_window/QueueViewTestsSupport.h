/*
 * Gives the queue view tests a controller, hub and manager wired together, with silent hooks and a
 * clock that moves only by hand. Downloads enter through the controller and the tests read the
 * resulting order from the manager, so the path between them is exercised too.
 */
#pragma once

#include "main_window/HubTestsSupport.h"

#include "ui/main_window/ZRCollectionView.h"
#include "ui/main_window/ZRProgressManager.h"
#include "ui/main_window/ZRQueueManagerBase.h"

#include <QLabel>

// An engine queue, its hub and one queue view whose rows are labels showing their title.
struct QueueViewRig {
    // The body runs after all members exist, so preferences are reset once the manager is built,
    // and a test's own settings must follow the rig.
    QueueViewRig()
        : controller(makeHubTestController())
        , hub(*controller, silentHooks())
        , manager(hub, *controller, rowHooks())
    {
        resetHubPreferences();
    }

    static ZRProgressManager::Hooks silentHooks()
    {
        ZRProgressManager::Hooks hooks;
        hooks.isApplicationActive = [] { return true; };
        hooks.applicationDelegateExists = [] { return false; };
        hooks.playSound = [](const QString&) {};
        return hooks;
    }

    ZRQueueManagerBase::Hooks rowHooks()
    {
        ZRQueueManagerBase::Hooks hooks;
        hooks.makeRow = [](QWidget* parent) { return new QLabel(parent); };
        hooks.bindRow = [](QWidget* row, ZRDownloader* downloader) {
            static_cast<QLabel*>(row)->setText(downloader->metadata().title.value_or(QString()));
        };
        // Holds the rig's address, so the rig must stay where it was built.
        hooks.clock = [this] { return now; };
        return hooks;
    }

    HubTestDownloader* add(const std::optional<QString>& title)
    {
        auto* downloader = new HubTestDownloader(title);
        controller->addDownloaders({ downloader });
        return downloader;
    }

    QStringList titles() const
    {
        QStringList result;
        for (const ZRDownloader* downloader : manager.downloaders())
            result.append(downloader->metadata().title.value_or(QStringLiteral("<none>")));
        return result;
    }

    // Declaration order matters: the controller must exist before the hub and manager that take
    // references to it, and is destroyed after them.
    QDateTime now = QDateTime::currentDateTimeUtc();
    std::unique_ptr<ZRDownloadsController> controller;
    ZRProgressManager hub;
    ZRQueueManagerBase manager;
};
