/*
 * Drives the intro assistant and its pages as a user would and checks page order, button effects
 * and stored settings. Tests that run the whole window hand a modal runner to
 * ZRIntroWindowController; runModal calls it with the dialog, so clicks and checks happen inside
 * that call and no real modal loop has to be ended. Other tests build one page alone and work its
 * widgets directly. The runner and the conversion program check are static, so they outlast a
 * window and are cleared after each test. Opened web pages and alerts land in recorders installed
 * before each test.
 */
#include "preferences/SettingsTestSupport.h"

#include "RecordingWorkspace.h"
#include "ScriptedAlertPresenter.h"
#include "TrovikCore/settings/ZREnginePreferences.h"
#include "Updating/HVUpdateProvider.h"
#include "ZRApplicationPreferences.h"
#include "ZRMakerWebPages.h"
#include "ZRSettingsMenu.h"
#include "ui/intro/VantileOfferViewController.h"
#include "ui/intro/ZRBasicPreferencesPageViewController.h"
#include "ui/intro/ZRBrowserExtensionsPageController.h"
#include "ui/intro/ZRIntroWindowController.h"
#include "ui/intro/ZRWhatsNewPageViewController.h"
#include "ui/preferences/ChromeGuidedInstallationView.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <gtest/gtest.h>

namespace {
using E = ZREnginePreferences;

// Names a page by its class. The welcome and quick start pages match none of the four casts, so
// they are told apart by their buttons: a page with a "License Agreement" button is "welcome",
// whatever else remains is "quick start". A new page class without a branch here would therefore
// be reported as one of those two.
QString kind(const ZRIntroPageViewController* page)
{
    if (qobject_cast<const ZRBasicPreferencesPageViewController*>(page))
        return QStringLiteral("basic");
    if (qobject_cast<const ZRBrowserExtensionsPageController*>(page))
        return QStringLiteral("extensions");
    if (qobject_cast<const ZRWhatsNewPageViewController*>(page))
        return QStringLiteral("new");
    if (qobject_cast<const VantileOfferViewController*>(page))
        return QStringLiteral("offer");
    return page->button(QStringLiteral("License Agreement")) ? QStringLiteral("welcome") : QStringLiteral("quick start");
}

// Gives the names in the order of controllers(), so a comparison with an expected list checks both
// which pages exist and their sequence.
QStringList pageKinds(const ZRIntroWindowController& intro)
{
    QStringList kinds;
    for (const ZRIntroPageViewController* page : intro.controllers())
        kinds << kind(page);
    return kinds;
}

class IntroAssistant : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Removing the stored key puts each test in the state before the first launch, which is
        // what lets the "new" page appear unless a test sets the preference itself.
        ZRPreferences::shared().remove(ZRApplicationPreferences::trovik4FirstLaunch.key());
        workspace = RecordingWorkspace::install();
        alerts = &ScriptedAlertPresenter::install();
    }
    void TearDown() override
    {
        // The runners capture locals of the test body by reference, such as the window and the
        // walked list. One left installed would refer to destroyed objects when a later test runs.
        ZRIntroWindowController::setModalRunner({});
        ZRIntroWindowController::setConversionProgramInstalledCheck({});
    }
    // Presses a button on the page shown at that moment, so successive calls with the same title
    // act on successive pages. A missing button fails the test with the title and page name, but
    // the assertion returns only from this helper and the caller carries on.
    void click(ZRIntroWindowController& intro, const QString& title)
    {
        QPushButton* button = intro.shownPage()->button(title);
        ASSERT_NE(button, nullptr) << title.toStdString() << " on " << kind(intro.shownPage()).toStdString();
        button->click();
    }
    RecordingWorkspace* workspace = nullptr;
    ScriptedAlertPresenter* alerts = nullptr;
};
} // namespace

TEST_F(IntroAssistant, ThePagesDependOnTheAgreementTheFirstLaunchAndTheConversionProgram)
{
    // Each row differs in what removes a page: without the agreement the first three pages and
    // "new" are gone, a set first launch preference drops "new", and an installed conversion
    // program drops "offer". The third row has the agreement but both other flags set, which
    // leaves four pages.
    const struct {
        bool showsAgreement;
        bool shownBefore;
        bool conversionProgramInstalled;
        QStringList pages;
    } cases[] = {
        { true, false, false, { "welcome", "basic", "extensions", "new", "quick start", "offer" } },
        { true, true, false, { "welcome", "basic", "extensions", "quick start", "offer" } },
        { true, true, true, { "welcome", "basic", "extensions", "quick start" } },
        { false, false, false, { "quick start", "offer" } },
        { false, true, true, { "quick start" } },
    };
    for (const auto& item : cases) {
        SCOPED_TRACE(item.pages.join(u',').toStdString());
        ZRApplicationPreferences::trovik4FirstLaunch.set(item.shownBefore);
        ZRIntroWindowController::setConversionProgramInstalledCheck([&] { return item.conversionProgramInstalled; });
        ZRIntroWindowController intro;
        // Must be set before runModal, as the pages are compared right after that call.
        intro.showsAgreement = item.showsAgreement;
        // Answers at once without showing the dialog, so runModal returns with the first page
        // still current.
        ZRIntroWindowController::setModalRunner([](QDialog&) { return true; });
        ASSERT_TRUE(intro.runModal());
        EXPECT_EQ(pageKinds(intro), item.pages);
        EXPECT_EQ(intro.shownPage(), intro.controllers().first());
        // The window is never shown here, so isVisible would be false for every button.
        // isVisibleTo asks whether the button would appear if the window did. A page that has no
        // Back button at all passes too.
        EXPECT_FALSE(intro.controllers().first()->button(QStringLiteral("Back")) && intro.controllers().first()->button(QStringLiteral("Back"))->isVisibleTo(intro.window()))
            << "the first page offers no way back";
    }
}

TEST_F(IntroAssistant, NextWalksThroughThePagesBackStepsOneAndTheLastPageEndsTheRun)
{
    ZRIntroWindowController::setConversionProgramInstalledCheck([] { return false; });
    ZRIntroWindowController intro;
    intro.showsAgreement = true;
    QStringList walked;
    // Runs inside runModal and plays the user's part; the checks on the open and closed window
    // have to be made here.
    ZRIntroWindowController::setModalRunner([&](QDialog& window) {
        window.show();
        // One step forward and one back must land on the first page again, otherwise the walk
        // below would start in the wrong place.
        click(intro, QStringLiteral("Continue"));
        click(intro, QStringLiteral("Back"));
        EXPECT_EQ(kind(intro.shownPage()), QStringLiteral("welcome"));
        // Six pages need five presses of Continue. The sixth name is added after the loop because
        // that page is left with Done instead.
        for (int page = 0; page < 5; ++page) {
            walked << kind(intro.shownPage());
            click(intro, QStringLiteral("Continue"));
        }
        walked << kind(intro.shownPage());
        EXPECT_TRUE(window.isVisible());
        click(intro, QStringLiteral("Done"));
        EXPECT_FALSE(window.isVisible());
        EXPECT_EQ(window.result(), QDialog::Accepted);
        return true;
    });
    EXPECT_TRUE(intro.runModal());
    EXPECT_EQ(walked, (QStringList { "welcome", "basic", "extensions", "new", "quick start", "offer" }));

    // A later run of the same window keeps its pages and starts where the last one ended.
    ZRApplicationPreferences::trovik4FirstLaunch.set(true);
    ZRIntroWindowController::setModalRunner([](QDialog&) { return true; });
    EXPECT_TRUE(intro.runModal());
    // The first launch preference is now true, so a freshly built list would lack "new" and hold
    // five pages. Six shows that the list from the first run was kept.
    EXPECT_EQ(intro.controllers().size(), 6);
    EXPECT_EQ(kind(intro.shownPage()), QStringLiteral("offer"));
}

TEST_F(IntroAssistant, SkipEndsTheRunFromTheWelcomePage)
{
    ZRIntroWindowController intro;
    intro.showsAgreement = true;
    ZRIntroWindowController::setModalRunner([&](QDialog& window) {
        window.show();
        click(intro, QStringLiteral("Skip"));
        EXPECT_FALSE(window.isVisible());
        return true;
    });
    EXPECT_TRUE(intro.runModal());
}

TEST_F(IntroAssistant, TheBasicSettingsPageWritesEachSettingAtOnce)
{
    // Written before the page is built, because the page takes its initial widget states from the
    // preferences. Each value is also the opposite of, or different from, what the actions below
    // should store.
    E::automaticallyStartsDownloads.set(true);
    E::downloadsSubtitles.set(false);
    E::forceMP4Downloads.set(false);
    E::maxNumberOfConcurrentDownloads.set(3);
    E::qualitySelectionPreference.set(ZRQualitySelectionPreference::Best);
    ZRBasicPreferencesPageViewController page;
    EXPECT_TRUE(page._automaticallyStartsDownloadsButton->isChecked());
    EXPECT_FALSE(page._downloadsSubtitlesButton->isChecked());
    EXPECT_EQ(page._maxNumberOfConcurrentDownloadsTextField->value(), 3);

    page._automaticallyStartsDownloadsButton->click();
    page._downloadsSubtitlesButton->click();
    page._forceMP4FormatButton->click();
    page._maxNumberOfConcurrentDownloadsTextField->setValue(7);
    // Read back by key name rather than through the preference objects, so the stored keys
    // themselves are checked. No save or close step comes between the clicks and these reads.
    EXPECT_EQ(storedSetting(QStringLiteral("automaticallyStartsDownloads")).toBool(), false);
    EXPECT_EQ(storedSetting(QStringLiteral("downloadsSubtitles")).toBool(), true);
    EXPECT_EQ(storedSetting(QStringLiteral("forceMP4Downloads")).toBool(), true);
    EXPECT_EQ(storedSetting(QStringLiteral("maxNumberOfConcurrentDownloads")).toInt(), 7);

    RecordingObserver quality(ZRSettingsMenu::qualitySelectionPreferenceDidChangeNotification);
    // Looks the row up by its data, so the test does not depend on the order of the entries;
    // findData gives -1 when the value is absent.
    const int hd = page._qualityPreferencePopUpButton->findData(int(ZRQualitySelectionPreference::HD));
    ASSERT_GE(hd, 0);
    page._qualityPreferencePopUpButton->setCurrentIndex(hd);
    // setCurrentIndex does not emit activated, the signal Qt sends for a user's pick, so the
    // handler is called directly with the new row.
    page.qualityPreferenceChanged(hd);
    EXPECT_EQ(E::qualitySelectionPreference.get(), ZRQualitySelectionPreference::HD);
    EXPECT_EQ(quality.posts, 0) << "this page posts no quality notification";
}

TEST_F(IntroAssistant, OpeningTheBasicSettingsTurnsUpdatesOnAndItsOneBoxSetsBothUpdateKeys)
{
    // Both keys start off, so finding them on afterwards can only come from building the page.
    HVUpdateProvider::automaticallyChecksPreference.set(false);
    HVUpdateProvider::automaticallyDownloadsPreference.set(false);
    ZRBasicPreferencesPageViewController page;
    EXPECT_TRUE(HVUpdateProvider::automaticallyChecksPreference.get());
    EXPECT_TRUE(HVUpdateProvider::automaticallyDownloadsPreference.get());

    // Opening the page has left the box checked, so the first click turns both keys off and the
    // second turns them on again. The order of the two values matters.
    for (bool on : { false, true }) {
        page._automaticallyDownloadAndInstallUpdatesButton->click();
        EXPECT_EQ(storedSetting(QStringLiteral("HVAutomaticallyChecksForUpdates")).toBool(), on);
        EXPECT_EQ(storedSetting(QStringLiteral("HVAutomaticallyDownloadsUpdates")).toBool(), on);
    }
}

TEST_F(IntroAssistant, TheHandOffWithoutPresetsIsRefusedWithTheAlertAndThePopUpGoesBack)
{
    E::postprocessingPreference.set(ZRPostprocessingPreference::MP4);
    ZRBasicPreferencesPageViewController page;
    EXPECT_FALSE(page._vantilePresetsPopUpButton->isVisibleTo(&page));
    // Here the enum value serves as the row number, so the entries of this pop-up must stay in the
    // order of the enum.
    page._postprocessingPopUpButton->setCurrentIndex(int(ZRPostprocessingPreference::Vantile));
    page.postprocessingChanged(int(ZRPostprocessingPreference::Vantile));
    EXPECT_EQ(alerts->askedMessages(), QStringList { QStringLiteral("There are no available presets.") });
    EXPECT_EQ(page._postprocessingPopUpButton->currentIndex(), int(ZRPostprocessingPreference::MP4));
    EXPECT_EQ(E::postprocessingPreference.get(), ZRPostprocessingPreference::MP4);

    // A choice that needs no presets is stored, which shows that the refusal before it did not
    // leave the pop-up stuck.
    page._postprocessingPopUpButton->setCurrentIndex(int(ZRPostprocessingPreference::AudioOnly));
    page.postprocessingChanged(int(ZRPostprocessingPreference::AudioOnly));
    EXPECT_EQ(storedSetting(QStringLiteral("postprocessingPreference")).toInt(), int(ZRPostprocessingPreference::AudioOnly));
}

TEST_F(IntroAssistant, TheOtherPagesOpenTheirWebPagesAndTheGuidedInstallationSitsOnTheAssistant)
{
    ZRWhatsNewPageViewController whatsNew;
    whatsNew.button(QStringLiteral("Learn More..."))->click();
    VantileOfferViewController offer;
    offer._buyOrInstallButton->click();
    offer._downloadFreeTrialButton->click();
    EXPECT_EQ(workspace->openedUrls, (QList<QUrl> { QUrl(ZRMakerWebPages::whatsNewArticle.get()), QUrl(ZRMakerWebPages::vantilePurchasePage.get()),
                                         QUrl(ZRMakerWebPages::vantileTrialPage.get()) }));

    QDialog assistant;
    // The dialog is the parent and deletes the page, so the raw pointer needs no cleanup. It is
    // also where the guided installation is looked for below.
    auto* extensions = new ZRBrowserExtensionsPageController(&assistant);
    assistant.show();
    extensions->installButtons().at(1)->click();
    EXPECT_NE(assistant.findChild<ZRBrowserInstaller::ChromeGuidedInstallationViewController*>(), nullptr);
    extensions->installButtons().at(0)->click();
    // Three addresses were opened above, so the two install clicks together add exactly one. Both
    // lists are summed because a page may be opened plainly or with a named application.
    EXPECT_EQ(workspace->openedUrls.size() + workspace->openedWithApplication.size(), 4);
}

TEST_F(IntroAssistant, RendersEachPageToAPicture)
{
    ZRIntroWindowController::setConversionProgramInstalledCheck([] { return false; });
    ZRIntroWindowController intro;
    intro.showsAgreement = true;
    const QString folder = QStringLiteral(TROVIK_BINARY_DIR "/test-output");
    QDir().mkpath(folder);
    ZRIntroWindowController::setModalRunner([&](QDialog& window) {
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
        // The picture is taken before next() moves on, so file number and page agree: the fifth is
        // intro-5-quick-start.png, with the space turned into a hyphen. The call to next() on the
        // last page comes after its picture is saved.
        for (int page = 0; page < intro.controllers().size(); ++page) {
            QTest::qWait(50);
            const QString name = kind(intro.shownPage()).replace(u' ', u'-');
            EXPECT_TRUE(window.grab().toImage().save(folder + QStringLiteral("/intro-%1-%2.png").arg(page + 1).arg(name), "PNG"));
            intro.shownPage()->next();
        }
        return true;
    });
    EXPECT_TRUE(intro.runModal());
}
