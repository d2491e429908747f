#include "PlomtideUI/PTAppDelegate.h"

#include "PlomtideUI/PTCrashCounter.h"
#include "PlomtideUI/PTUpdateAlertPresenter.h"
#include "Updating/HVUpdateProvider.h"

#include <QCoreApplication>

PTAppDelegate::PTAppDelegate(QObject* parent)
    : QObject(parent)
{
    PTCrashCounter::shared().recordLaunch();
    // Only a quit through the event loop counts as clean; a crash never gets here.
    connect(qApp, &QCoreApplication::aboutToQuit, this, [] { PTCrashCounter::shared().recordCleanExit(); });
}

PTAppDelegate::~PTAppDelegate() = default;

void PTAppDelegate::applicationDidFinishLaunching()
{
    HVUpdateProvider& updates = HVUpdateProvider::shared();
    updates.setUserInterfacePresenter(&PTUpdateAlertPresenter::present);
    if (updates.automaticallyChecksForUpdates())
        updates.checkForUpdates(false);
}

PTAppDelegate::TerminateReply PTAppDelegate::applicationShouldTerminate() { return TerminateReply::Now; }
