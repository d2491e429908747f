#pragma once

#include <functional>
#include <memory>

class ZRMainWindow;

// What the application delegate asks of the download engine and the updater while it starts and
// quits. The engine's shared queue and the shared update provider answer unless a test installs
// a double.
class ZRDelegateServices {
public:
    virtual ~ZRDelegateServices() = default;

    // The launch-time queue check: the engine restores the saved queue or resets it. The check
    // brings the main window forward later, once `mainWindow` answers with one.
    virtual void checkLaunchQueue(std::function<ZRMainWindow*()> mainWindow) = 0;
    // Any download paused or running (states 3, 4 and 5).
    virtual bool hasPausedOrRunningDownloads() const = 0;
    virtual bool isUpdateInProgress() const = 0;
    virtual void saveUnfinishedDownloads() = 0;
    // Touches the engine's shared history store so that it exists before any download ends.
    virtual void createHistoryStore() = 0;

    static ZRDelegateServices& shared();
    static void setShared(std::unique_ptr<ZRDelegateServices> services);
};
