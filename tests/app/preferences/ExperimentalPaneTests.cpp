/*
 * Drives the pane of experimental settings through its own widgets and compares them with what is
 * stored. A delay row joins a check box to a text field, and whether a value is stored decides
 * both the tick and the field's visibility. The tests go both ways: from a click or typed text to
 * the setting, and from a setting changed in code back to the widgets.
 */
#include "preferences/SettingsTestSupport.h"

#include "TrovikCore/settings/ZREnginePreferences.h"
#include "ui/preferences/ZRExperimentalFeaturesViewController.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

namespace {
using Pane = ZRExperimentalFeaturesViewController;
using E = ZREnginePreferences;

class ExperimentalPane : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The keys are removed before the pane is built, so both delay rows start unticked
        // whatever an earlier test has stored.
        for (const char* key : { "delayBetweenDownloads", "delayBetweenPreparations", "enableSABR", "sabrUsesInitialWebResponse" })
            ZRPreferences::shared().remove(QLatin1String(key));
        pane = std::make_unique<Pane>();
        // A child widget reports isVisible() as false while its window is hidden, so the
        // visibility checks need the pane on screen.
        pane->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(pane.get()));
    }
    Pane::DelayRow* row(const char* name) { return pane->findChild<Pane::DelayRow*>(QLatin1String(name)); }
    // setText() does not emit editingFinished, so the signal is sent by hand to commit the text as
    // Return or a loss of focus would.
    static void type(QLineEdit* field, const QString& text)
    {
        field->setText(text);
        emit field->editingFinished();
    }

    std::unique_ptr<Pane> pane;
};
} // namespace

TEST_F(ExperimentalPane, TickingStoresFiveUntickingRemovesAndTheFieldShowsOnlyWhileAValueIsStored)
{
    for (const char* name : { "delayBetweenDownloads", "delayBetweenPreparations" }) {
        Pane::DelayRow* delay = row(name);
        ASSERT_NE(delay, nullptr) << name;
        EXPECT_FALSE(delay->box()->isChecked()) << name;
        EXPECT_FALSE(delay->field()->isVisible()) << name;

        delay->box()->click();
        EXPECT_EQ(storedSetting(QLatin1String(name)).toInt(), 5) << name;
        EXPECT_TRUE(delay->field()->isVisible()) << name;
        EXPECT_EQ(delay->field()->text(), QStringLiteral("5")) << name;

        type(delay->field(), QStringLiteral("12"));
        EXPECT_EQ(storedSetting(QLatin1String(name)).toInt(), 12) << name;

        delay->box()->click();
        // toInt() would give 0 for a missing key and for a stored 0 alike; isValid() shows that
        // unticking removes the key.
        EXPECT_FALSE(storedSetting(QLatin1String(name)).isValid()) << name;
        EXPECT_FALSE(delay->field()->isVisible()) << name;
        delay->box()->click();
        EXPECT_EQ(delay->field()->text(), QStringLiteral("5")) << name << ": back with 5, not the earlier number";
    }
}

TEST_F(ExperimentalPane, ZeroIsAValueAndUnreadableTextKeepsTheStoredOne)
{
    // Set after the pane has been built, so the row has to pick up the change by itself, and a
    // stored 0 must count as a value rather than as no delay.
    E::delayBetweenDownloads.set(0);
    Pane::DelayRow* delay = row("delayBetweenDownloads");
    EXPECT_TRUE(delay->box()->isChecked());
    EXPECT_TRUE(delay->field()->isVisible());
    EXPECT_EQ(delay->field()->text(), QStringLiteral("0"));

    // The rows run in order on one field, so each result builds on the last: "abc" leaves the 0
    // from above, the empty text leaves 7, a negative number is accepted and the spaces around 40
    // are ignored.
    const QList<std::pair<QString, qint64>> typed {
        { QStringLiteral("abc"), 0 }, { QStringLiteral("7"), 7 }, { QStringLiteral("7 s"), 7 }, { QString(), 7 },
        { QStringLiteral("-3"), -3 }, { QStringLiteral(" 40 "), 40 },
    };
    for (const auto& [text, stored] : typed) {
        type(delay->field(), text);
        EXPECT_EQ(E::delayBetweenDownloads.get(), stored) << text.toStdString();
        // Rejected text does not stay in the field: it is replaced by the stored number, written
        // the way the locale writes it.
        EXPECT_EQ(delay->field()->text(), QLocale().toString(stored)) << text.toStdString();
    }
}

TEST_F(ExperimentalPane, TheSwitchesWriteAtOnceAndFollowChangesMadeElsewhere)
{
    auto* sabr = pane->findChild<QCheckBox*>(QStringLiteral("enableSABR"));
    auto* initial = pane->findChild<QCheckBox*>(QStringLiteral("sabrUsesInitialWebResponse"));
    sabr->click();
    EXPECT_TRUE(storedSetting(QStringLiteral("enableSABR")).toBool());
    initial->click();
    EXPECT_TRUE(storedSetting(QStringLiteral("sabrUsesInitialWebResponse")).toBool());

    // Changed in code and not through the pane, so the box has to follow without a reload.
    E::enableSABR.set(false);
    EXPECT_FALSE(sabr->isChecked());
    // The key was absent until now, so storing 3 must both reveal the field and fill it.
    E::delayBetweenPreparations.set(3);
    EXPECT_TRUE(row("delayBetweenPreparations")->field()->isVisible());
    EXPECT_EQ(row("delayBetweenPreparations")->field()->text(), QStringLiteral("3"));
    EXPECT_EQ(pane->paneName(), QStringLiteral("Experimental"));
}
