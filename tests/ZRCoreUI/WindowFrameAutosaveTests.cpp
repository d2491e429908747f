/*
 * Checks that a window's frame is stored under its name and given back to a later window attached
 * with the same name. The first test goes through the settings file with two preference stores, as
 * two launches would. The second stays within one store and relies on the save made while the
 * window is showing. Attaching comes before showing in both, so that the changes are seen.
 */
#include "TestEnvironment.h"

#include "ZRCore/ZRPreferences.h"
#include "ZRCoreUI/ZRWindowFrameAutosave.h"

#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>
#include <memory>

namespace {
// Both tests use this file, so each keeps to window names of its own.
QString settingsFile() { return TestEnvironment::current().configHome() + QStringLiteral("/frames-test.conf"); }
} // namespace

TEST(WindowFrameAutosave, AWindowComesBackWhereItWasAfterARestart)
{
    const QRect moved(140, 90, 610, 430);
    {
        // The inner scope destroys the window and the store before the second store opens the
        // file.
        ZRPreferences preferences(settingsFile());
        QWidget window;
        window.resize(300, 200);
        ZRWindowFrameAutosave::attach(&window, QStringLiteral("TestWindow"), preferences);
        window.show();
        window.setGeometry(moved);
        window.hide();
        // Writes the store out, so that the next one reads the frame from the file.
        preferences.synchronize();
    }

    // A new store over the same file, as at the next launch.
    ZRPreferences preferences(settingsFile());
    QWidget window;
    // Differs from the saved 610 by 430, so a match below can only come from the restored frame.
    window.resize(300, 200);
    ZRWindowFrameAutosave::attach(&window, QStringLiteral("TestWindow"), preferences);
    EXPECT_EQ(window.geometry(), moved);

    // A window of another name keeps its own size.
    QWidget other;
    other.resize(300, 200);
    ZRWindowFrameAutosave::attach(&other, QStringLiteral("OtherWindow"), preferences);
    EXPECT_EQ(other.size(), QSize(300, 200));
}

TEST(WindowFrameAutosave, AFrameChangedWhileShownIsSavedWithoutBeingHidden)
{
    ZRPreferences preferences(settingsFile());
    QWidget window;
    ZRWindowFrameAutosave::attach(&window, QStringLiteral("ShownWindow"), preferences);
    window.show();
    window.setGeometry(QRect(60, 70, 500, 320));
    // The window is not hidden and the save may come late, so the key is polled for up to three
    // seconds.
    EXPECT_TRUE(QTest::qWaitFor([&] { return preferences.contains(ZRWindowFrameAutosave::key(QStringLiteral("ShownWindow"))); }, 3000));

    QWidget again;
    ZRWindowFrameAutosave::attach(&again, QStringLiteral("ShownWindow"), preferences);
    EXPECT_EQ(again.geometry(), QRect(60, 70, 500, 320));
}
