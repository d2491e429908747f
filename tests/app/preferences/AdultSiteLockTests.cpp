/*
 * Checks that the adult sites box changes its setting only after the owner's password has been
 * accepted. A fake authenticator and a scripted alert presenter stand in for the system's check
 * and the question. Each test clicks the box through one helper, then compares the box, the stored
 * value, the passwords tried and the notifications posted. The check may run on another thread, so
 * the helper waits until the box is enabled again.
 */
#include "preferences/SettingsTestSupport.h"

#include "Platform/OwnerAuthentication.h"
#include "ScriptedAlertPresenter.h"
#include "TrovikCore/settings/ZREnginePreferences.h"
#include "ui/preferences/ZRAdvancedPreferencesViewController.h"

#include <QCheckBox>
#include <QLabel>
#include <QMutex>
#include <QTest>
#include <gtest/gtest.h>

namespace {
using Authentication = Platform::OwnerAuthentication;
using E = ZREnginePreferences;

// Accepts one password; records what it was asked, from whichever thread asks.
class FakeOwnerAuthentication : public Authentication {
public:
    // Lives in the fixture and not in the fake, because the fake is handed over to the
    // authentication class while the tests still need to read the passwords and switch
    // availability.
    struct Shared {
        QMutex lock;
        QStringList passwords;
        bool available = true;
    };
    explicit FakeOwnerAuthentication(Shared* shared)
        : m_shared(shared)
    {
    }
    bool canAuthenticate(QString* reason) const override
    {
        if (reason)
            *reason = m_shared->available ? QString() : QStringLiteral("no password check here");
        return m_shared->available;
    }
    Result authenticate(const QString& password) override
    {
        QMutexLocker locker(&m_shared->lock);
        // Recorded before any decision, so refused attempts count as well and an empty list proves
        // that no check was made.
        m_shared->passwords << password;
        if (!m_shared->available)
            return Result::Unavailable;
        return password == QLatin1String("right") ? Result::Authenticated : Result::Refused;
    }

private:
    Shared* m_shared;
};

class AdultSiteLockTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Starts from a known unlocked state, since the setting is stored outside the fixture.
        E::disableAdultSites.set(false);
        // Installed before the preferences are loaded, because loading asks whether a password can
        // be checked and sets the box accordingly.
        Authentication::setShared(std::make_unique<FakeOwnerAuthentication>(&authority));
        alerts = &ScriptedAlertPresenter::install();
        pane.loadPreferences();
        pane.show();
        box = pane.findChild<QCheckBox*>(QStringLiteral("_disableAdultSitesButton"));
        ASSERT_NE(box, nullptr);
    }
    // The fake points into the fixture, so it has to go before the fixture does.
    void TearDown() override { Authentication::setShared(nullptr); }

    // Clicks the box, answering the password question, and waits for the check to end.
    void clickWith(int response, const QString& password)
    {
        // The answer is queued before the click, as the click is what raises the question.
        alerts->answer(response, false, password);
        box->click();
        // A failed assertion here returns only from this helper; the calling test carries on with
        // its own checks.
        ASSERT_TRUE(QTest::qWaitFor([this] { return box->isEnabled(); }, 5000));
    }

    FakeOwnerAuthentication::Shared authority;
    ScriptedAlertPresenter* alerts = nullptr;
    ZRAdvancedPreferencesViewController pane;
    QCheckBox* box = nullptr;
};
} // namespace

TEST_F(AdultSiteLockTest, ChangesInBothDirectionsAskForThePasswordAndAreStoredOnlyWhenItIsRight)
{
    // Created before the first click, so it sees both switches, on and off.
    RecordingObserver switched(E::parentalControlsOptionsDidChangeNotification);
    clickWith(ZRAlertFirstButtonReturn, QStringLiteral("right"));
    EXPECT_TRUE(box->isChecked());
    EXPECT_EQ(storedSetting(QStringLiteral("disableAdultSites")).toBool(), true);
    ASSERT_EQ(alerts->asked().size(), 1);
    EXPECT_TRUE(alerts->lastAlert().accessoryTextFieldIsSecure);

    clickWith(ZRAlertFirstButtonReturn, QStringLiteral("right"));
    EXPECT_FALSE(box->isChecked());
    EXPECT_EQ(storedSetting(QStringLiteral("disableAdultSites")).toBool(), false);
    EXPECT_EQ(authority.passwords, (QStringList { QStringLiteral("right"), QStringLiteral("right") }));
    EXPECT_EQ(switched.posts, 2) << "the Supported Sites list follows every switch";
}

TEST_F(AdultSiteLockTest, CancelOrAWrongPasswordPutsTheBoxBackAndStoresNothing)
{
    clickWith(ZRAlertSecondButtonReturn, QStringLiteral("ignored"));
    EXPECT_FALSE(box->isChecked());
    EXPECT_TRUE(authority.passwords.isEmpty()) << "a cancelled question checks nothing";

    // Starts counting after the cancelled attempt, so the zero below speaks for the wrong password
    // alone.
    RecordingObserver switched(E::parentalControlsOptionsDidChangeNotification);
    clickWith(ZRAlertFirstButtonReturn, QStringLiteral("wrong"));
    EXPECT_FALSE(box->isChecked());
    EXPECT_FALSE(E::disableAdultSites.get());
    EXPECT_EQ(alerts->lastAlert().messageText, QStringLiteral("The password is not correct."));
    EXPECT_EQ(switched.posts, 0);
}

TEST_F(AdultSiteLockTest, WhereNoPasswordCanBeCheckedTheBoxIsDisabledAndThePaneSaysWhy)
{
    authority.available = false;
    // Availability is read again on each load, which is how the change made above reaches the box.
    pane.loadPreferences();
    EXPECT_FALSE(box->isEnabled());
    auto* note = pane.findChild<QLabel*>(QStringLiteral("_adultSitesLockNote"));
    ASSERT_NE(note, nullptr);
    // A widget counts as visible only when its parents are shown too, so this relies on the pane
    // being shown in the set-up.
    EXPECT_TRUE(note->isVisible());
    EXPECT_TRUE(note->text().contains(QStringLiteral("no password check here"))) << note->text().toStdString();
}

TEST_F(AdultSiteLockTest, ResetLeavesTheLockAsItIs)
{
    // Turned on first, so a reset that wrote the setting back to off would be noticed.
    clickWith(ZRAlertFirstButtonReturn, QStringLiteral("right"));
    pane.resetPreferences();
    EXPECT_TRUE(E::disableAdultSites.get());
    EXPECT_TRUE(box->isChecked());
}
