/*
 * Checks what happens to links that gave no download when link processing ends: they are logged in
 * automated mode, opened in guided extraction or brought up in an alert. failed() makes such
 * links, linkProcessingDidEnd() hands them to the manager, and the outcome is read from the
 * recorded events and alerts. An answer has to be scripted before the links are handed over,
 * because the outcome is checked as soon as the call returns. The last test uses the real services
 * and the shared log.
 */
#include "main_window/MainWindowTestSupport.h"

#include "TrovikCore/history/SuppressedActionsLogManager.h"

#include <gtest/gtest.h>

namespace {
QList<ZRProcessedURL> failed(const QStringList& links)
{
    QList<ZRProcessedURL> result;
    for (const QString& link : links)
        result.append(ZRProcessedURL { QUrl(link), {} });
    return result;
}

const QString first = QStringLiteral("https://one.test/a");
const QString second = QStringLiteral("https://two.test/b");
const QString third = QStringLiteral("https://three.test/c");

TEST(MainWindowUnrecognizedLinks, AutomatedModeOnlyLogsThemUnderOneNotice)
{
    ZREnginePreferences::runInAutomatedMode.set(true);
    MainWindowRig rig;
    rig.manager.linkProcessingDidEnd(failed({ first, second, third }));
    // Three links share one notice, while each gets its own log entry in the order given.
    EXPECT_EQ(rig.services.events, (QStringList { QStringLiteral("notice Link ignored / Automated mode enabled"),
                                       QStringLiteral("suppressed 2 ") + first, QStringLiteral("suppressed 2 ") + second,
                                       QStringLiteral("suppressed 2 ") + third }));
    EXPECT_TRUE(rig.alerts.asked().isEmpty());
}

TEST(MainWindowUnrecognizedLinks, TwoLinksAskWithoutCheckboxAndReportTheFirst)
{
    MainWindowRig rig;
    rig.alerts.answer(ZRAlertSecondButtonReturn);
    rig.manager.linkProcessingDidEnd(failed({ first, second }));
    ASSERT_EQ(rig.alerts.asked().size(), 1);
    const ZRAlert& alert = rig.alerts.lastAlert();
    EXPECT_EQ(alert.messageText, QStringLiteral("Some links were skipped because Trovik doesn't recognize them."));
    EXPECT_EQ(alert.buttons, (QStringList { QStringLiteral("Try User-Guided Extraction"), QStringLiteral("Request Support..."),
                                 QStringLiteral("Ignore") }));
    EXPECT_FALSE(alert.showsSuppressionButton);
    // The support dialog takes one URL, so the first link goes there and the second is listed in
    // the message body.
    EXPECT_EQ(rig.services.events, QStringList { QStringLiteral("support ") + first });
    EXPECT_EQ(rig.services.supportMessage,
        QStringLiteral("Hello,\n\nthis link and a few others don't seem to be supported by Trovik:\n\nhttps://two.test/b"
                       "\n\n Please, add support for this site.\n\nBest regards,\n\n"));
}

TEST(MainWindowUnrecognizedLinks, OneLinkAnswers)
{
    struct Case {
        const char* name;
        int response;
        bool checkbox;
        QStringList events;
    };
    const QList<Case> cases {
        { "guided", ZRAlertFirstButtonReturn, false, { QStringLiteral("guided ") + first } },
        { "support", ZRAlertSecondButtonReturn, false, { QStringLiteral("support ") + first } },
        { "ignore", ZRAlertThirdButtonReturn, true, {} },
    };
    for (const Case& c : cases) {
        // Reset for each case, because the checkbox writes this preference and a true value would
        // open the link without asking.
        ZREnginePreferences::automaticallyOpenUnsupportedLinksInUGE.set(false);
        MainWindowRig rig;
        rig.alerts.answer(c.response, c.checkbox);
        rig.manager.linkProcessingDidEnd(failed({ first }));
        EXPECT_TRUE(rig.alerts.lastAlert().showsSuppressionButton) << c.name;
        EXPECT_EQ(rig.services.events, c.events) << c.name;
        // The ignore case shows that the checkbox is stored even when the link itself is dropped.
        EXPECT_EQ(ZREnginePreferences::automaticallyOpenUnsupportedLinksInUGE.get(), c.checkbox) << c.name;
    }
    EXPECT_EQ(ZRMainWindowQueueManager::supportRequestMessage({ QUrl(first) }),
        QStringLiteral("Hello,\n\nthis link doesn't seem to be supported by Trovik. Please, add support for this site.\n\nBest regards,\n\n"));
}

TEST(MainWindowUnrecognizedLinks, ACommunityIntegrationIsOfferedEvenWhenGuidedExtractionIsAutomatic)
{
    ZREnginePreferences::automaticallyOpenUnsupportedLinksInUGE.set(true);
    MainWindowRig rig;
    // The rig's services know an integration for this host, and the offer comes before the
    // automatic opening. No answer is scripted, so the install rests on the presenter's default
    // response.
    rig.manager.linkProcessingDidEnd(failed({ QStringLiteral("https://community.test/v") }));
    ASSERT_EQ(rig.alerts.asked().size(), 1);
    EXPECT_EQ(rig.alerts.lastAlert().buttons.first(), QStringLiteral("Install Custom Integration..."));
    EXPECT_EQ(rig.services.events, QStringList { QStringLiteral("install Community") });

    rig.manager.linkProcessingDidEnd(failed({ first }));
    EXPECT_EQ(rig.alerts.asked().size(), 1);
    EXPECT_EQ(rig.services.events.last(), QStringLiteral("guided ") + first);
}

TEST(MainWindowUnrecognizedLinks, AHiddenWindowGetsAnApplicationModalAlert)
{
    MainWindowRig rig;
    rig.alerts.answer(ZRAlertThirdButtonReturn);
    rig.manager.linkProcessingDidEnd(failed({ first, second }));
    // The content hasn't been shown yet, so there is no visible window to carry a sheet.
    EXPECT_FALSE(rig.alerts.asked().first().asSheet);

    rig.content.show();
    rig.alerts.answer(ZRAlertThirdButtonReturn);
    rig.manager.linkProcessingDidEnd(failed({ first, second }));
    EXPECT_TRUE(rig.alerts.asked().last().asSheet);
}
} // namespace

// Runs the real service instead of the recorder and ties the number 2 to UnsupportedLink, the same
// number the recorded events above contain.
TEST(MainWindowUnrecognizedLinks, TheApplicationRecordsThemInTheSharedLog)
{
    SuppressedActionsLogManager& log = SuppressedActionsLogManager::shared();
    // The log is one shared object, so it is emptied before and after to keep entries from leaking
    // between tests.
    log.clear();
    ZRMainWindowQueueServices services;
    services.logSuppressedAction(2, QUrl(first));
    services.logSuppressedAction(2, QUrl(second));
    EXPECT_EQ(log.actions(), (QList<SuppressedAction> { { QUrl(first), SuppressedAction::ActionType::UnsupportedLink },
                                 { QUrl(second), SuppressedAction::ActionType::UnsupportedLink } }));
    log.clear();
}
