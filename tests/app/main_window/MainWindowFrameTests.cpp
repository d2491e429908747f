/*
 * Checks that a main window's geometry is saved by the time it is destroyed and restored by the
 * next one, and that the alert presenter points at the window only while it exists.
 */
#include "ZRCoreUI/ZRAlertPresenter.h"
#include "ui/main_window/ZRMainWindow.h"

#include <QTest>
#include <gtest/gtest.h>
#include <memory>

TEST(MainWindowFrame, TheMainWindowReopensWhereTheUserLeftItAndCarriesTheAlerts)
{
    const QRect placed(120, 80, 900, 620);
    {
        ZRMainWindow window;
        EXPECT_EQ(ZRAlertPresenter::mainWindow(), &window);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        window.setGeometry(placed);
        window.hide();
    }
    EXPECT_EQ(ZRAlertPresenter::mainWindow(), nullptr);

    // The next launch's window.
    ZRMainWindow window;
    EXPECT_EQ(window.geometry(), placed);
}
