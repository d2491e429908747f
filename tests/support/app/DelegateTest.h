#pragma once

#include "app/DelegateTestDoubles.h"

#include "TestEnvironment.h"
#include "ZRAppDelegate.h"
#include "ZRCoreUI/ZRPreferencePanesWindowController.h"
#include "ui/guided_extraction/ZRGuidedExtractionWindowController.h"

#include <gtest/gtest.h>
#include <memory>

// An application delegate over a fresh settings file, with the engine and updater and the tray
// item as recorders and nothing to migrate. A test's SetUp() calls this one first, installs the
// doubles it needs and then makes the delegate.
class DelegateTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        clearPreferences();
        delegateServices = &RecordingDelegateServices::install();
        menuBarItem = &RecordingMenuBarItem::install();
        ZRPreferencePanesWindowController::destroySharedController();
    }

    void TearDown() override
    {
        delegate.reset();
        // Windows go before the application object does.
        ZRPreferencePanesWindowController::destroySharedController();
        ZRGuidedExtractionWindowController::setShared(nullptr);
    }

    // No earlier installation to migrate from.
    static SandboxMigration::Roots emptyRoots()
    {
        const QString root = TestEnvironment::current().root();
        return { root + QStringLiteral("/no-legacy-home"), root + QStringLiteral("/support"), QStringLiteral("com.maroveld.trovik") };
    }

    void makeDelegate() { delegate = std::make_unique<ZRAppDelegate>(emptyRoots()); }

    RecordingDelegateServices* delegateServices = nullptr;
    RecordingMenuBarItem* menuBarItem = nullptr;
    std::unique_ptr<ZRAppDelegate> delegate;
};
