/*
 * Drives the one-time notices about AdLock and network monitors against a scripted process list,
 * with the alerts recorded instead of shown. The tests install the alert presenter and set the
 * process names before they call a detect function, then check the alert as well as the stored
 * setting that says the user was informed. Calling the same function again shows that one
 * explanation is enough.
 */
#include "ZRNetworkToolWarnings.h"

#include "Platform/RunningProcesses.h"
#include "ZRApplicationPreferences.h"
#include "ScriptedAlertPresenter.h"
#include "TrovikCore/settings/ZREnginePreferences.h"
#include "ZRCore/ZRPreferences.h"

#include <gtest/gtest.h>

namespace {
// Replaces the real process list, so the outcome does not depend on what runs on the test machine.
class ListedProcesses : public Platform::RunningProcesses {
public:
    explicit ListedProcesses(QStringList names) : m_names(std::move(names)) {}
    QStringList names() const override { return m_names; }

private:
    QStringList m_names;
};

void runProcesses(const QStringList& names)
{
    // The list is fixed at construction, so repeated detections see the same names until another
    // list is installed.
    Platform::RunningProcesses::setShared(std::make_unique<ListedProcesses>(names));
}
} // namespace

TEST(NetworkToolWarnings, ProcessNameRules)
{
    struct Case {
        const char* name;
        bool adLock;
        bool monitor;
    };
    // Matching ignores case, as "OpenSnitch-UI" and "adlock" show. It is no plain search for
    // "snitch": three names that contain it are refused, while "com.obdev.agent" is accepted
    // without it.
    const Case cases[] = {
        { "opensnitchd", false, true },
        { "OpenSnitch-UI", false, true },
        { "com.obdev.agent", false, true },
        { "MicroSnitch", false, false },        // a different tool by its "micro"
        { "snitch-LaunchBar", false, false },
        { "com.macpaw.snitch", false, false },
        { "AdLockService", true, false },
        { "adlock", true, false },
        { "bash", false, false },
    };
    for (const Case& c : cases) {
        const QString name = QString::fromLatin1(c.name);
        // Both checks run on each name, so a row also shows that one kind of tool is not taken for
        // the other.
        EXPECT_EQ(ZRNetworkToolWarnings::isAdLock(name), c.adLock) << c.name;
        EXPECT_EQ(ZRNetworkToolWarnings::isNetworkMonitor(name), c.monitor) << c.name;
    }
}

TEST(NetworkToolWarnings, AdLockIsExplainedOnceAndRemembered)
{
    ScriptedAlertPresenter& alerts = ScriptedAlertPresenter::install();
    // Two AdLock processes run at once, yet one alert is expected: the notice is per tool, not per
    // process.
    runProcesses({ QStringLiteral("bash"), QStringLiteral("AdLockService"), QStringLiteral("adlock-helper") });

    ZRNetworkToolWarnings::detectAdLock();
    ASSERT_EQ(alerts.asked().size(), 1);
    EXPECT_FALSE(alerts.asked().first().asSheet);
    EXPECT_TRUE(alerts.lastAlert().messageText.startsWith(QStringLiteral("Trovik has found that you are running AdLock.")));
    EXPECT_EQ(alerts.lastAlert().informativeText, QStringLiteral("This message will be shown only once."));
    EXPECT_EQ(alerts.lastAlert().buttons, QStringList { QStringLiteral("OK") });
    EXPECT_TRUE(ZRApplicationPreferences::didInformAboutAdlock.get());

    // The same processes still run, so the count stays at 1 because the user was already informed.
    ZRNetworkToolWarnings::detectAdLock();
    EXPECT_EQ(alerts.asked().size(), 1);
}

TEST(NetworkToolWarnings, NothingIsStoredWhileNoToolRuns)
{
    ScriptedAlertPresenter& alerts = ScriptedAlertPresenter::install();
    runProcesses({ QStringLiteral("bash"), QStringLiteral("MicroSnitch") });

    ZRNetworkToolWarnings::detectAdLock();
    ZRNetworkToolWarnings::detectNetworkMonitor();
    EXPECT_TRUE(alerts.asked().isEmpty());
    // This tests that the key is absent, not that it reads false; a stored false would fail too.
    // Otherwise a run without the tool would leave a trace in the settings.
    EXPECT_FALSE(ZRPreferences::shared().contains(ZRApplicationPreferences::didInformAboutAdlock.key()));
    EXPECT_FALSE(ZRPreferences::shared().contains(ZREnginePreferences::informedAboutLittleSnitchAndHandsOff.key()));
}

TEST(NetworkToolWarnings, NetworkMonitorIsExplainedOnceAndWrittenToTheFile)
{
    ScriptedAlertPresenter& alerts = ScriptedAlertPresenter::install();
    runProcesses({ QStringLiteral("opensnitchd"), QStringLiteral("opensnitch-ui") });

    ZRNetworkToolWarnings::detectNetworkMonitor();
    ASSERT_EQ(alerts.asked().size(), 1);
    EXPECT_EQ(alerts.lastAlert().messageText,
        QStringLiteral("Trovik has detected that you may be running Little Snitch - while running it is totally fine, please make "
                       "sure that you haven't denied Internet access to Trovik."));
    EXPECT_EQ(alerts.lastAlert().buttons, QStringList { QStringLiteral("OK") });
    // Synchronised: another reader of the same file sees it at once.
    ZRPreferences reader(ZRPreferences::shared().fileName());
    EXPECT_TRUE(ZREnginePreferences::informedAboutLittleSnitchAndHandsOff.get(reader));

    ZRNetworkToolWarnings::detectNetworkMonitor();
    EXPECT_EQ(alerts.asked().size(), 1);
}
