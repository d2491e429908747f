#include "PlomtideUI/PTAppDelegate.h"

#include "PlomtideUI/PTCrashCounter.h"
#include "PlomtideUI/PTUpdateAlertPresenter.h"
#include "Updating/HVUpdateProvider.h"
#include "ZRCoreUI/ZRMessageCenter.h"

#include <QCoreApplication>

PTAppDelegate::PTAppDelegate(QObject* parent)
    : QObject(parent)
{
    PTCrashCounter::shared().recordLaunch();
    // Only a quit through the event loop counts as clean; a crash never gets here.
    connect(qApp, &QCoreApplication::aboutToQuit, this, [] { PTCrashCounter::shared().recordCleanExit(); });
    followUpdateProviderInMessageCenter(HVUpdateProvider::shared());
}

void PTAppDelegate::followUpdateProviderInMessageCenter(HVUpdateProvider& provider)
{
    // A feed that could not be read says nothing about this build; the last answer stands.
    connect(&provider, &HVUpdateProvider::updateCheckFinished, this, [](const HVUpdateCheckResult& result) {
        if (result.status != HVUpdateCheckResult::Status::Failed)
            ZRMessageCenter::shared().setSeveralUpdatesBehind(result.isCurrentBuildOutdated);
    });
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
