/*
 * Feeds lists of links to SiteWarningView::showIfNecessary and checks which warning windows come
 * up, in which order and how often. A replaced modal runner notes each window's name, lets the
 * test look at it, then clicks its support button, so nothing blocks. What has been shown is
 * remembered in the shared preferences, which therefore have to be cleared before each test. The
 * last test opens a view directly, without the runner, to draw it to a file.
 */
#include "RecordingWorkspace.h"
#include "app/DelegateTestDoubles.h"

#include "PlomtideUI/PTGenericSupportViewController.h"
#include "PlomtideUI/PTSupportDialogWindowController.h"
#include "ui/warnings/SiteWarningView.h"

#include <QDir>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace {
class SiteWarnings : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Flags left by an earlier test would suppress the windows this one expects.
        clearPreferences();
        // Each window is answered with the button the test names, as a user would.
        SiteWarningView::setModalRunner([this](SiteWarningView& view) {
            shown.append(view.configuration().name);
            if (inspect)
                inspect(view);
            view.contactSupportButton()->click();
        });
    }
    // The runner captures the fixture, so it must be removed before the fixture goes away. The
    // support dialog is shared and the clicks may have left it open.
    void TearDown() override
    {
        SiteWarningView::setModalRunner({});
        PTSupportDialogWindowController::shared().close();
    }

    static QList<QUrl> links(std::initializer_list<const char*> texts)
    {
        QList<QUrl> list;
        for (const char* text : texts)
            list.append(QUrl(QString::fromLatin1(text)));
        return list;
    }

    RecordingWorkspace* workspace = RecordingWorkspace::install();
    QStringList shown;
    // Optional look at a window before it is answered; while empty, the window is just recorded
    // and clicked.
    std::function<void(SiteWarningView&)> inspect;
};
} // namespace

TEST_F(SiteWarnings, OneWindowPerSiteInTheirOrderAndOnlyOnce)
{
    SiteWarningView::showIfNecessary(links({ "https://www.youtube.com/watch?v=1", "https://m.youtube.com/watch?v=2", "https://youtu.be/3",
        "https://www.bilibili.com/video/4", "mailto:someone", "https://example.com/5" }));
    // Three links belong to YouTube but give one window, and Bilibili comes first although its
    // link is later in the list: the sites' order counts, not the links'.
    EXPECT_EQ(shown, (QStringList { "Bilibili", "YouTube" }));
    for (const char* key : { "ZRDidShowBilibiliWarning", "ZRDidShowYouTubeWarning" })
        EXPECT_TRUE(ZRPreferences::shared().boolean(QString::fromLatin1(key), false)) << key;
    EXPECT_FALSE(ZRPreferences::shared().boolean(QStringLiteral("ZRDidShowTwitchWarning"), false));

    SiteWarningView::showIfNecessary(links({ "https://www.youtube.com/watch?v=9", "https://www.twitch.tv/channel" }));
    // The list of names keeps growing across calls, so the first two entries come from the earlier
    // call.
    EXPECT_EQ(shown, (QStringList { "Bilibili", "YouTube", "Twitch" })) << "only the one not yet shown";

    // Hosts are plain suffixes; a link without a host takes no part.
    const struct {
        const char* link;
        bool matches;
    } hosts[] = { { "https://notyoutube.com/x", true }, { "https://b23.tv/abc", true }, { "https://youtube.com.example.org/x", false },
        { "file:///home/youtube.com", false } };
    for (const auto& entry : hosts) {
        const QList<QUrl> list { QUrl(QString::fromLatin1(entry.link)) };
        // Either site may claim the link, which is how the b23.tv entry counts as a match.
        EXPECT_EQ(SiteWarningView::Configuration::youTube().matchesAny(list) || SiteWarningView::Configuration::bilibili().matchesAny(list),
            entry.matches)
            << entry.link;
    }
    EXPECT_FALSE(SiteWarningView::Configuration::youTube().matchesAny({}));
}

TEST_F(SiteWarnings, ANewEditionIsShownAgain)
{
    SiteWarningView::Configuration edition = SiteWarningView::Configuration::twitch();
    SiteWarningView::showIfNecessary(links({ "https://www.twitch.tv/a" }));
    edition.version = 2;
    // The edition passed here stands in for the built-in list. Version 2 has a preference key of
    // its own, so the flag set by the first call does not hold it back; the third call finds that
    // key set. Three calls thus give two windows.
    SiteWarningView::showIfNecessary(links({ "https://www.twitch.tv/a" }), { edition });
    SiteWarningView::showIfNecessary(links({ "https://www.twitch.tv/a" }), { edition });
    EXPECT_EQ(shown, (QStringList { "Twitch", "Twitch" }));
    EXPECT_TRUE(ZRPreferences::shared().boolean(QStringLiteral("ZRDidShowTwitch_2Warning"), false));
}

TEST_F(SiteWarnings, UnderstoodWaitsFiveSecondsAndEachSiteHasItsButtons)
{
    QStringList titles;
    QList<bool> enabled;
    inspect = [&](SiteWarningView& view) {
        const bool isYouTube = view.configuration().name == QLatin1String("YouTube");
        EXPECT_TRUE(view.moreInformationButton());
        EXPECT_EQ(view.logInButton() != nullptr, !isYouTube) << view.configuration().name.toStdString();
        EXPECT_TRUE(view.contactSupportButton()->isEnabled());
        // Text and state are read before each tick, so the first sample is the untouched window.
        // With five seconds this makes seven samples a window and fourteen for both; the last one
        // shows that a tick after zero changes nothing.
        for (int second = 0; second <= SiteWarningView::countDownSeconds + 1; ++second) {
            titles.append(view.acknowledgementButton()->text());
            enabled.append(view.acknowledgementButton()->isEnabled());
            view.tick();
        }
    };
    // The generic page is placed second, so finding it open later shows that it was chosen and not
    // just first in line.
    PTSupportDialogWindowController::shared().setSupportControllers({ new PTReportSendingViewController, new PTGenericSupportViewController });
    SiteWarningView::showIfNecessary(links({ "https://www.youtube.com/watch?v=1", "https://www.bilibili.com/video/4" }));
    ASSERT_EQ(titles.size(), 14);
    EXPECT_EQ(titles.mid(0, 7), (QStringList { "Understood (5)", "Understood (4)", "Understood (3)", "Understood (2)", "Understood (1)",
                                     "Understood", "Understood" }));
    EXPECT_EQ(enabled.mid(0, 7), (QList<bool> { false, false, false, false, false, true, true }));

    // "Contact Support..." closed each window and opened the generic page with the site's message.
    PTSupportDialogWindowController& dialog = PTSupportDialogWindowController::shared();
    ASSERT_TRUE(dialog.window() && dialog.window()->isVisible());
    ASSERT_TRUE(qobject_cast<PTGenericSupportViewController*>(dialog.currentController()));
    // Both windows were answered with the support button; YouTube was the later one, so its
    // message is the one left.
    EXPECT_EQ(dialog.currentController()->initialMessage(), QStringLiteral("Re: YouTube Warning\n\nPlease describe your question here."));
    EXPECT_FALSE(dialog.currentController()->allowsSendingUnmodifiedMessage());
}

TEST_F(SiteWarnings, RendersAWarningToAPicture)
{
    SiteWarningView view(SiteWarningView::Configuration::youTube());
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    view.tick();
    const QString folder = QStringLiteral(TROVIK_BINARY_DIR "/test-output");
    // Saving an image does not create missing folders.
    QDir().mkpath(folder);
    EXPECT_TRUE(view.grab().toImage().save(folder + QStringLiteral("/site-warning.png"), "PNG"));
    EXPECT_EQ(view.width(), 640);
    // The countdown still has the button disabled after one tick, and click() does nothing on a
    // disabled button.
    view.acknowledgementButton()->setEnabled(true);
    view.acknowledgementButton()->click();
    EXPECT_FALSE(view.isVisible());
}
