/*
 * Opens the About window and inspects it from outside through its child widgets, found by type or
 * by text. The controller passes the version and the acknowledgements to the window and sends the
 * support request on to a delegate. A delegate is handed over as a plain QObject, so it counts
 * only if it implements the interface, and it may be destroyed before the controller.
 */
#include "ZRAboutWindow/ZRAboutWindowController.h"
#include "ZRAboutWindow/ZRAboutWindowControllerDelegate.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>
#include <QTextBrowser>
#include <gtest/gtest.h>

namespace {
// Q_INTERFACES lets qobject_cast find the interface on a QObject. As the class is declared in a
// source file, its moc output has to be included at the end of that file.
class SupportRecorder : public QObject, public ZRAboutWindowControllerDelegate {
    Q_OBJECT
    Q_INTERFACES(ZRAboutWindowControllerDelegate)
public:
    void showSupport() override { ++requests; }
    int requests = 0;
};

// Matches the button by its exact English text and returns nullptr if there is none, so callers
// check the result before clicking.
QPushButton* supportButton(QWidget* window)
{
    for (QPushButton* button : window->findChildren<QPushButton*>())
        if (button->text() == QStringLiteral("Support"))
            return button;
    return nullptr;
}
} // namespace

TEST(ZRAboutWindowController, ShowsNameVersionAndAcknowledgements)
{
    // Set before the controller is built, so that the version is in place when the window is made.
    QCoreApplication::setApplicationVersion(QStringLiteral("4.2.1"));
    ZRAboutWindowController controller;
    controller.setAcknowledgmentText(QStringLiteral("Uses FFmpeg.\n\nUses LAME."));
    controller.showWindow();

    QWidget* window = controller.window();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    QStringList labels;
    for (QLabel* label : window->findChildren<QLabel*>())
        labels << label->text();
    EXPECT_TRUE(labels.contains(QStringLiteral("Version 4.2.1"))) << labels.join(u'|').toStdString();
    EXPECT_EQ(window->findChild<QTextBrowser*>()->toPlainText(), QStringLiteral("Uses FFmpeg.\n\nUses LAME."));

    // Changing the text while the window is open shows the new text.
    controller.setAcknowledgmentText(QStringLiteral("Other."));
    EXPECT_EQ(window->findChild<QTextBrowser*>()->toPlainText(), QStringLiteral("Other."));
    controller.showWindow();
    EXPECT_EQ(controller.window(), window); // one window, reused
}

TEST(ZRAboutWindowController, SupportButtonAsksTheDelegateWhileItLives)
{
    ZRAboutWindowController controller;
    // Made on the heap because the test has to destroy it while the controller lives on.
    auto* recorder = new SupportRecorder;
    controller.setDelegate(recorder);
    controller.showWindow();

    QPushButton* button = supportButton(controller.window());
    ASSERT_NE(button, nullptr);
    button->click();
    EXPECT_EQ(recorder->requests, 1);

    delete recorder; // held weakly: a gone delegate is simply not asked
    EXPECT_EQ(controller.delegate(), nullptr);
    // Nothing is counted any more; the test passes if the click returns normally.
    button->click();
}

TEST(ZRAboutWindowController, AnObjectWithoutTheInterfaceIsNoDelegate)
{
    ZRAboutWindowController controller;
    QObject plain;
    controller.setDelegate(&plain);
    EXPECT_EQ(controller.delegate(), nullptr);
    // Asked directly, without a window: a request with no delegate must do nothing.
    controller.requestSupport();
}

#include "ZRAboutWindowControllerTests.moc"
