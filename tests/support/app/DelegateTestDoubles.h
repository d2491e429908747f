#pragma once

#include "ZRApplicationPreferences.h"
#include "ZRDelegateServices.h"
#include "ZRMenuBarItemControl.h"
#include "ui/guided_extraction/ZRGuidedExtractionWindowController.h"

#include <QStringList>
#include <functional>
#include <memory>

// Every stored key removed, so a test starts from a fresh installation.
inline void clearPreferences()
{
    ZRPreferences& store = ZRPreferences::shared();
    const QStringList keys = store.storedValues().keys();
    for (const QString& key : keys)
        store.remove(key);
}

// Makes a fresh T, hands it to a setShared() and returns it.
template <typename T, typename Setter>
T& installShared(Setter setShared)
{
    auto made = std::make_unique<T>();
    T& installed = *made;
    setShared(std::move(made));
    return installed;
}

// The engine and updater as the delegate sees them, with the calls it made.
class RecordingDelegateServices : public ZRDelegateServices {
public:
    bool pausedOrRunning = false;
    bool updateInProgress = false;
    QStringList calls;
    bool migrationDoneAtQueueCheck = false;

    void checkLaunchQueue(std::function<ZRMainWindow*()>) override
    {
        calls.append(QStringLiteral("checkLaunchQueue"));
        migrationDoneAtQueueCheck = ZRApplicationPreferences::didPerformSandboxMigration.get();
    }
    bool hasPausedOrRunningDownloads() const override { return pausedOrRunning; }
    bool isUpdateInProgress() const override { return updateInProgress; }
    void saveUnfinishedDownloads() override { calls.append(QStringLiteral("saveUnfinishedDownloads")); }
    void createHistoryStore() override { calls.append(QStringLiteral("createHistoryStore")); }

    static RecordingDelegateServices& install() { return installShared<RecordingDelegateServices>(&ZRDelegateServices::setShared); }
};

class RecordingMenuBarItem : public ZRMenuBarItemControl {
public:
    int visibilityUpdates = 0;
    bool menuBarKeyAtUpdate = false;
    int toggles = 0;
    bool popoverShown = false;
    bool trayAvailable = true;

    void updateVisibility() override
    {
        ++visibilityUpdates;
        menuBarKeyAtUpdate = ZRApplicationPreferences::showTrovikInMenuBar.get();
    }
    bool isPopoverShown() const override { return popoverShown; }
    void togglePopover() override
    {
        ++toggles;
        popoverShown = !popoverShown;
    }
    bool canBeShown() const override { return trayAvailable; }

    static RecordingMenuBarItem& install() { return installShared<RecordingMenuBarItem>(&ZRMenuBarItemControl::setShared); }
};

// A guided-extraction window whose close check the test scripts.
class ScriptedGuidedExtraction : public ZRGuidedExtractionWindowController {
public:
    bool allowsClose = true;
    int closeChecks = 0;
    bool wasAddingLinksAtCloseCheck = false;
    std::function<void()> onCloseCheck;

    bool windowShouldClose(QWidget*) override
    {
        ++closeChecks;
        wasAddingLinksAtCloseCheck = _isAddingLinksToQueue;
        if (onCloseCheck)
            onCloseCheck();
        return allowsClose;
    }

    static ScriptedGuidedExtraction& install() { return installShared<ScriptedGuidedExtraction>(&ZRGuidedExtractionWindowController::setShared); }

protected:
    // The pages these tests name are not loopback ones; none is fetched.
    void loadPage(const QUrl&) override {}
};
