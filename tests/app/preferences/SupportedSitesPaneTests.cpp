/*
 * Drives the supported-sites pane through its widgets, feeding it two short site lists and
 * scripted answers to its alerts. The tests type, click, show the pane or post a notification,
 * then read back the rows, the count line, the selection and the settings area. The option getters
 * and setters in the lists are bound to the fixture's Stored value, so an edit made in the pane
 * can be checked there. Preferences are shared by the whole process, so the fixture clears the
 * ones that matter before it builds the pane.
 */
#include "preferences/SettingsTestSupport.h"

#include "PlomtideUI/PTBooleanOptionViewController.h"
#include "PlomtideUI/PTIntegerOptionViewController.h"
#include "PlomtideUI/PTMultipleValueOptionViewController.h"
#include "PlomtideUI/PTOptionsBaseViewController.h"
#include "ScriptedAlertPresenter.h"
#include "TrovikCore/settings/ZREnginePreferences.h"
#include "ZRApplicationPreferences.h"
#include "ui/preferences/supported_sites/ZRSupportedSitesViewController.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QTest>
#include <gtest/gtest.h>

namespace {
using Pane = ZRSupportedSitesViewController;
using E = ZREnginePreferences;

// Backing store for the three Vimeo options. The starting values matter: the editors must first
// show number 3 and choice "b", and a test then changes them to 0 and "a".
struct Stored {
    bool flag = false;
    qint64 number = 3;
    QString choice = QStringLiteral("b");
};

// Makes a downloader without options, using the name for both leading string fields. The two list
// functions below then change only what differs.
ZRSupportedSite site(const char* name, const char* host, bool adult = false)
{
    return { QString::fromLatin1(name), QString::fromLatin1(name), QString::fromLatin1(host), adult, true, {} };
}

// The option lambdas keep the raw pointer, so the Stored object must outlive any pane built from
// this list.
QList<ZRSupportedSite> downloaders(Stored* stored)
{
    ZRSupportedSite vimeo = site("Vimeo", "vimeo.com");
    // The order here is the order in which a test expects the editors. The Enumerable option pairs
    // stored values with titles, so a stored "b" shows as "Second".
    vimeo.options = {
        { ZRDownloaderOption::Kind::Boolean, QStringLiteral("Prefer originals"), [stored] { return QVariant(stored->flag); },
            [stored](const QVariant& v) { stored->flag = v.toBool(); }, {} },
        { ZRDownloaderOption::Kind::Integer, QStringLiteral("Parts"), [stored] { return QVariant(stored->number); },
            [stored](const QVariant& v) { stored->number = v.toLongLong(); }, {} },
        { ZRDownloaderOption::Kind::Enumerable, QStringLiteral("Player"), [stored] { return QVariant(stored->choice); },
            [stored](const QVariant& v) { stored->choice = v.toString(); },
            { { QStringLiteral("a"), QStringLiteral("First") }, { QStringLiteral("b"), QStringLiteral("Second") } } },
    };
    // Unsorted, so that the pane's own sorting shows. The two Bili entries are hidden ones that no
    // search may bring up, tube8 and XTube are adult, and Site18 has 18 in its name without being
    // adult.
    return { site("YouTube", "www.youtube.com"), site("tube8", "tube8.com", true), vimeo, site("Bilibili", "www.bilibili.com"),
        site("BiliIntl", "m.biliintl.com"), site("alpha", "alpha.example"), site("Site18", "site.example"),
        site("XTube", "xtube.com", true), site("Beta", "beta.example") };
}

// Overlaps the downloaders on Vimeo: the pane must list that site once and still offer the
// downloader's three options, since this entry has none. Pages has an empty host, so only its name
// can match a search.
QList<ZRSupportedSite> extractors()
{
    ZRSupportedSite page = site("Pages", "");
    page.isDownloader = false;
    ZRSupportedSite again = site("Vimeo", "vimeo.com");
    again.isDownloader = false;
    return { page, again };
}

class SupportedSitesPane : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A confirmation, lock or help flag left by an earlier test would change what the pane
        // asks or shows, so these go before the pane is built.
        for (const char* key : { "userConfirmedAgeOver18", "disableAdultSites", "ZRDidShowSupportedSitesHelp" })
            ZRPreferences::shared().remove(QLatin1String(key));
        alerts = &ScriptedAlertPresenter::install();
        pane = std::make_unique<Pane>([this] { return downloaders(&stored); }, &extractors);
    }
    QStringList listed() const
    {
        QStringList names;
        for (const ZRDownloaderClassWrapper* row : pane->arrangedObjects())
            names << row->downloaderName();
        return names;
    }
    // The search runs within setText, as the tests read the rows straight afterwards without an
    // event loop. The widget helpers here look up object names, and findChild gives null for a
    // name that no child has.
    void type(const QString& text) { pane->findChild<QLineEdit*>(QStringLiteral("_searchField"))->setText(text); }
    QCheckBox* adultBox() const { return pane->findChild<QCheckBox*>(QStringLiteral("_includeAdultSitesButton")); }
    // An empty result means the label is hidden. isVisibleTo asks about the label relative to the
    // pane, so it works in tests that never show the pane.
    QString label() const
    {
        auto* label = pane->findChild<QLabel*>(QStringLiteral("_noSelectionOrSettingsLabel"));
        return label->isVisibleTo(pane.get()) ? label->text() : QString();
    }
    QString countLine() const { return pane->findChild<QLabel*>(QStringLiteral("_supportedSitesCountTextField"))->text(); }

    // Declared before pane and so destroyed after it, which keeps the pointer held by the option
    // lambdas valid for the pane's whole life.
    Stored stored;
    ScriptedAlertPresenter* alerts = nullptr;
    std::unique_ptr<Pane> pane;
};
} // namespace

TEST_F(SupportedSitesPane, SearchesNameAndHostWithoutRegardToCaseOrSurroundingSpace)
{
    // The order ignores case: in plain code-point order "alpha" would come after "YouTube".
    EXPECT_EQ(listed(), (QStringList { "alpha", "Beta", "Pages", "Site18", "Vimeo", "YouTube" })) << "each site once, hidden ones never";
    EXPECT_EQ(countLine(), QStringLiteral("6 sites listed"));
    EXPECT_EQ(pane->selectedRow(), 0);

    // " Tube\n" is trimmed to "Tube" and finds only YouTube, because the adult sites are still
    // excluded. "vimeo.c" and "EXAMPLE" match through the host, and "18" finds Site18 as ordinary
    // text.
    const QList<std::pair<QString, QStringList>> searches {
        { QStringLiteral(" Tube\n"), { "YouTube" } },
        { QStringLiteral("TUBE"), { "YouTube" } },
        { QStringLiteral("vimeo.c"), { "Vimeo" } },
        { QStringLiteral("EXAMPLE"), { "alpha", "Beta", "Site18" } },
        { QStringLiteral("18"), { "Site18" } },
        { QStringLiteral("bili"), {} },
    };
    for (const auto& [text, names] : searches) {
        type(text);
        EXPECT_EQ(listed(), names) << text.toStdString();
        EXPECT_EQ(countLine(), QStringLiteral("%1 sites listed").arg(names.size())) << text.toStdString();
    }
    // The last search, "bili", left no rows, so there is nothing to select.
    EXPECT_EQ(pane->selectedRow(), std::nullopt);
    EXPECT_EQ(label(), QStringLiteral("No Selection"));
    EXPECT_EQ(pane->filterPredicate(),
        QStringLiteral("(downloaderName CONTAINS[c] \"bili\" OR urlHost CONTAINS[c] \"bili\") AND (isAdultSite == NO) AND (isHidden == NO)"));
}

TEST_F(SupportedSitesPane, AdultSitesComeOnlyAfterTheAgeQuestionAndEighteenListsThemAll)
{
    // The second button refuses the age question and the first accepts it. A refusal has to put
    // the box back, as the click itself has already ticked it.
    alerts->answer(ZRAlertSecondButtonReturn);
    adultBox()->click();
    EXPECT_EQ(alerts->asked().size(), 1);
    EXPECT_FALSE(adultBox()->isChecked()) << "refused";
    EXPECT_FALSE(listed().contains(QStringLiteral("tube8")));

    alerts->answer(ZRAlertFirstButtonReturn);
    adultBox()->click();
    EXPECT_TRUE(adultBox()->isChecked());
    EXPECT_TRUE(E::userConfirmedAgeOver18.get());
    EXPECT_EQ(listed(), (QStringList { "alpha", "Beta", "Pages", "Site18", "tube8", "Vimeo", "XTube", "YouTube" }));

    // Once adult sites are included, "18" stops being plain text: it lists tube8 and XTube, and
    // Site18 drops out because it is not adult.
    const QList<std::pair<QString, QStringList>> searches {
        { QStringLiteral(" Tube\n"), { "tube8", "XTube", "YouTube" } },
        { QStringLiteral("18"), { "tube8", "XTube" } },
        { QStringLiteral("bili"), {} },
    };
    for (const auto& [text, names] : searches) {
        type(text);
        EXPECT_EQ(listed(), names) << text.toStdString();
    }
    // Off and on again. The count stays at two, the refusal and the acceptance, because the stored
    // confirmation answers for the second tick.
    adultBox()->click();
    adultBox()->click();
    EXPECT_EQ(alerts->asked().size(), 2) << "a recorded confirmation is not asked again";
}

TEST_F(SupportedSitesPane, TheParentalLockTurnsTheBoxOffAndHidesItUntilLifted)
{
    // With the confirmation already stored, the click includes adult sites without an alert.
    E::userConfirmedAgeOver18.set(true);
    adultBox()->click();
    ASSERT_TRUE(listed().contains(QStringLiteral("XTube")));
    // isVisible is true only when the ancestors are shown too, so the checks on the box need a
    // visible pane.
    pane->show();
    // The preference is written before the notification goes out, so the pane finds the new value
    // when it reacts.
    E::disableAdultSites.set(true);
    ZRNotificationCenter::defaultCenter().post(E::parentalControlsOptionsDidChangeNotification);
    EXPECT_FALSE(adultBox()->isChecked());
    EXPECT_FALSE(adultBox()->isVisible());
    EXPECT_FALSE(listed().contains(QStringLiteral("XTube")));
    E::disableAdultSites.set(false);
    ZRNotificationCenter::defaultCenter().post(E::parentalControlsOptionsDidChangeNotification);
    EXPECT_TRUE(adultBox()->isVisible());
    // Lifting the lock brings back the box but not its tick; the user has to include adult sites
    // again.
    EXPECT_FALSE(adultBox()->isChecked());
}

TEST_F(SupportedSitesPane, TheSettingsAreaShowsTheSelectedSitesEditorsWhichWriteAtOnce)
{
    // The search leaves a single row and the pane selects it by itself. Pages is no downloader, so
    // it has no settings controller at all, whereas Beta below gets one with no editors.
    type(QStringLiteral("Pages"));
    EXPECT_EQ(label(), QStringLiteral("No Settings Available"));
    EXPECT_EQ(pane->currentSettingsController(), nullptr);
    type(QStringLiteral("beta"));
    EXPECT_EQ(label(), QString()) << "a downloader without options shows an empty settings area";
    ASSERT_NE(pane->currentSettingsController(), nullptr);
    EXPECT_TRUE(pane->currentSettingsController()->editors().isEmpty());

    type(QStringLiteral("vimeo"));
    PTOptionsBaseViewController* options = pane->currentSettingsController();
    ASSERT_NE(options, nullptr);
    ASSERT_EQ(options->editors().size(), 3);
    auto* flag = qobject_cast<PTBooleanOptionViewController*>(options->editors().at(0));
    auto* number = qobject_cast<PTIntegerOptionViewController*>(options->editors().at(1));
    auto* choice = qobject_cast<PTMultipleValueOptionViewController*>(options->editors().at(2));
    ASSERT_TRUE(flag && number && choice);
    EXPECT_EQ(choice->popUp()->currentText(), QStringLiteral("Second"));
    EXPECT_EQ(number->field()->value(), 3);
    flag->checkBox()->click();
    EXPECT_TRUE(stored.flag);
    number->field()->setValue(0);
    // setValue does not emit editingFinished, so the signal that ends an edit is sent by hand.
    emit number->field()->editingFinished();
    EXPECT_EQ(stored.number, 0);
    choice->popUp()->setCurrentIndex(0);
    // activated comes only from user action, not from setCurrentIndex, so it is emitted here as
    // well.
    emit choice->popUp()->activated(0);
    EXPECT_EQ(stored.choice, QStringLiteral("a"));
}

TEST_F(SupportedSitesPane, RetypingTheSameSearchKeepsTheSelectionAndItsSettings)
{
    type(QStringLiteral("e"));
    // All six visible sites contain an "e" in name or host, so row 3 is Site18.
    pane->selectRow(3);
    ASSERT_EQ(pane->selectedRow(), 3);
    PTOptionsBaseViewController* before = pane->currentSettingsController();
    // Trimmed, this is the same search. The same controller pointer afterwards shows that the
    // settings area was not rebuilt, which could cost the user an edit in progress.
    type(QStringLiteral(" e "));
    EXPECT_EQ(pane->selectedRow(), 3);
    EXPECT_EQ(pane->currentSettingsController(), before);
    ZRNotificationCenter::defaultCenter().post(E::parentalControlsOptionsDidChangeNotification);
    EXPECT_EQ(pane->selectedRow(), 3);
}

TEST_F(SupportedSitesPane, TheHelpComesOnceAQuarterSecondAfterTheFirstAppearance)
{
    // The first button is OK, the second Learn More.
    alerts->answer(ZRAlertFirstButtonReturn);
    pane->show();
    EXPECT_TRUE(alerts->asked().isEmpty());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !alerts->asked().isEmpty(); }, 2000));
    EXPECT_TRUE(alerts->lastAlert().messageText.startsWith(QStringLiteral("Here is a list of sites")));
    EXPECT_EQ(alerts->lastAlert().buttons, (QStringList { "OK", "Learn More" }));
    EXPECT_TRUE(storedSetting(QStringLiteral("ZRDidShowSupportedSitesHelp")).toBool());

    pane->hide();
    pane->show();
    // Longer than the quarter second, so a second help alert would have come by now. Calling
    // showHelp directly asks again despite the stored flag.
    QTest::qWait(400);
    EXPECT_EQ(alerts->asked().size(), 1);
    pane->showHelp();
    EXPECT_EQ(alerts->asked().size(), 2);
}
