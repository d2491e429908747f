/*
 * Exercises the app delegate's support set-up through four tests on one fixture: warnings about
 * unusual settings, the support dialog, web links that open it, and the state items of a report.
 * Each test changes shared state, such as preferences, the dialog or the downloads controller, and
 * then reads back what the delegate or a provider makes of it. Lists are mostly reduced to their
 * titles and compared whole, so a missing, extra or misplaced entry fails the check. Because that
 * state outlives a single check, the tests put some of it back between steps or at their end.
 */
#include "RecordingWorkspace.h"
#include "app/DelegateTest.h"

#include "PlomtideCore/PTFFmpegLocator.h"
#include "PlomtideUI/PTGenericSupportViewController.h"
#include "PlomtideUI/PTSupportDialogWindowController.h"
#include "TrovikCore/queue/ZRDownloadsController.h"
#include "TrovikCore/settings/ZREnginePreferences.h"
#include "ZRTrovikApplicationStateProvider.h"
#include "ui/support/ZRURLReportingController.h"
#include "ui/support/ZRVacationWarningViewController.h"

#include <QFileInfo>
#include <gtest/gtest.h>

namespace {
// A downloader whose transfer hooks do nothing, so no data moves once it is queued. The state test
// counts on this: it expects the item to still read "waitingToStart [0.00]" after being added.
class QueuedDownload : public ZRDownloader {
public:
    explicit QueuedDownload(const QUrl& url)
        : ZRDownloader(url, {})
    {
    }
    QString downloaderClassName() const override { return QStringLiteral("QueuedDownload"); }

protected:
    void beginTransfer() override {}
    void suspendTransfer() override {}
};

// Keeps the order and any duplicates, so comparing the result checks the sequence as well as the
// content. An empty list of warnings gives an empty list of titles.
QStringList titles(const QList<PTSettingsWarning>& warnings)
{
    QStringList list;
    for (const PTSettingsWarning& warning : warnings)
        list.append(warning.title);
    return list;
}

// Drops the value and the multiline flag of each item, which is why the state test checks those
// separately.
QStringList titles(const QList<ZRApplicationStateItem>& items)
{
    QStringList list;
    for (const ZRApplicationStateItem& item : items)
        list.append(item.title);
    return list;
}

class SupportConfiguration : public DelegateTest {
protected:
    // The override replaces the base set-up, so that has to be called explicitly; it runs before
    // the delegate is made, and the test bodies use the delegate straight away.
    void SetUp() override
    {
        DelegateTest::SetUp();
        makeDelegate();
    }
};
} // namespace

TEST_F(SupportConfiguration, SettingsWarningsFollowTheTableOrder)
{
    EXPECT_TRUE(delegate->potentiallyMisconfiguredSettings().isEmpty()) << "the defaults explain nothing";

    // Ten connections are still accepted and eleven are the first to warn, so this pair pins the
    // limit from both sides.
    ZREnginePreferences::maximumNumberOfConnectionsPerDownload.set(10);
    EXPECT_TRUE(delegate->potentiallyMisconfiguredSettings().isEmpty());
    ZREnginePreferences::maximumNumberOfConnectionsPerDownload.set(11);
    // Asserted rather than expected, because the next line takes the first element and needs a
    // list that isn't empty.
    ASSERT_EQ(titles(delegate->potentiallyMisconfiguredSettings()), QStringList { "Connections per Download" });
    EXPECT_EQ(delegate->potentiallyMisconfiguredSettings().first().preferencePaneClassName, QStringLiteral("ZRGeneralPreferencesViewController"));
    // Back under the limit, or the connections title would also turn up in the next comparison.
    ZREnginePreferences::maximumNumberOfConnectionsPerDownload.set(4);

    ZREnginePreferences::forceHLSAndDASHReencode.set(true);
    // Both switches are on but one title is expected: turning postprocessing off adds no warning
    // of its own.
    ZREnginePreferences::disableHLSAndDASHPostprocessing.set(true);
    EXPECT_EQ(titles(delegate->potentiallyMisconfiguredSettings()), QStringList { "Forced postprocessing of HLS and DASH streams" });

    // The forced reencode was switched on before all of these, yet its title is expected seventh
    // of eight. The order therefore can't come from the sequence in which settings were changed.
    ZREnginePreferences::downloadSubtitlesOnly.set(true);
    ZREnginePreferences::maximumNumberOfConnectionsPerDownload.set(16);
    ZRDownloadCenter::ProxyConfiguration proxy;
    proxy.host = QStringLiteral("127.0.0.1");
    proxy.port = 3128;
    ZREnginePreferences::setProxy(proxy);
    ZREnginePreferences::runInAutomatedMode.set(true);
    ZREnginePreferences::areChunkedDownloadsEnabled.set(false);
    ZREnginePreferences::usesNativeM3U8Downloads.set(false);
    PTFFmpegLocator::customFFmpegPath.set(QStringLiteral("/opt/ffmpeg/ffmpeg"));
    const QList<PTSettingsWarning> all = delegate->potentiallyMisconfiguredSettings();
    EXPECT_EQ(titles(all),
        (QStringList { "Download Subtitles Only", "Connections per Download", "Proxy Server", "Automated Mode", "Chunked Downloads",
            "Non-Native HLS Stream Downloads", "Forced postprocessing of HLS and DASH streams", "Custom FFmpeg Binary" }));
    // Runs parallel to the titles, so the third pane, the network one, belongs to "Proxy Server".
    QStringList panes;
    for (const PTSettingsWarning& warning : all)
        panes.append(warning.preferencePaneClassName);
    EXPECT_EQ(panes,
        (QStringList { "ZRSubtitlesPreferencesViewController", "ZRGeneralPreferencesViewController", "ZRNetworkPreferencesViewController",
            "ZRAdvancedPreferencesViewController", "ZRAdvancedPreferencesViewController", "ZRAdvancedPreferencesViewController",
            "ZRAdvancedPreferencesViewController", "ZRAdvancedPreferencesViewController" }));
    EXPECT_EQ(all.first().message,
        QStringLiteral("You've set Trovik to only download subtitles. If the video doesn't include subtitles, the download will end in an error."));
    ZREnginePreferences::setProxy(std::nullopt);
}

TEST_F(SupportConfiguration, TheDialogGetsItsThreePagesTheVacationAndTheSummary)
{
    // Has to run before the dialog is read, since the checks below look at the pages, warnings and
    // vacation it supplies.
    delegate->setupSupport();
    PTSupportDialogWindowController& dialog = PTSupportDialogWindowController::shared();
    QStringList pages;
    for (PTReportSendingViewController* page : dialog.supportControllers())
        pages.append(page->pageTitle());
    EXPECT_EQ(pages, (QStringList { "Report a Link", "Contact Support", "Help" }));
    // The cast yields null for any other class, so this checks the page's type where the line
    // before checked only its title.
    EXPECT_TRUE(qobject_cast<ZRURLReportingController*>(dialog.supportControllers().first()));
    EXPECT_EQ(dialog.settingsWarnings().size(), 0);
    ZREnginePreferences::runInAutomatedMode.set(true);
    EXPECT_EQ(titles(dialog.settingsWarnings()), QStringList { "Automated Mode" }) << "asked anew each time";
    // Stops the test here if no provider is set, since the next line calls it.
    ASSERT_TRUE(PTGenericSupportViewController::additionalReportStringProvider);
    EXPECT_EQ(PTGenericSupportViewController::additionalReportStringProvider(), ZRApplicationPreferences::shortenedLogString());

    // Half-open: the first midnight is inside, the last one is not.
    const struct {
        // Built without a time zone, so these are local times. The first entry lies one
        // millisecond before the range and the fourth is its last millisecond.
        QDateTime date;
        bool away;
    } dates[] = {
        { QDateTime(QDate(2026, 7, 25), QTime(23, 59, 59, 999)), false },
        { QDateTime(QDate(2026, 7, 26), QTime(0, 0)), true },
        { QDateTime(QDate(2026, 8, 1), QTime(12, 0)), true },
        { QDateTime(QDate(2026, 8, 5), QTime(23, 59, 59, 999)), true },
        { QDateTime(QDate(2026, 8, 6), QTime(0, 0)), false },
    };
    for (const auto& entry : dates)
        EXPECT_EQ(dialog.vacation(entry.date).has_value(), entry.away) << entry.date.toString(Qt::ISODateWithMs).toStdString();
    // The range ends at midnight on 6 August, which is outside it, so the notice has to name 5
    // August. The expected text is formatted with the default locale, so the check doesn't depend
    // on one language.
    const ZRVacationWarningViewController notice(ZRAppDelegate::vacationDateRange());
    EXPECT_TRUE(notice.text().contains(QLocale().toString(QDate(2026, 8, 5), QLocale::LongFormat))) << "the last day away";
    dialog.close();
}

TEST_F(SupportConfiguration, SupportWebLinksOpenTheDialog)
{
    ZRURLReportingController::supportServer.set(QStringLiteral("https://support.example.com"));
    const struct {
        const char* link;
        bool opens;
    } links[] = {
        { "https://support.example.com/support/trovik", true },
        { "https://support.example.com/support/trovik/faq#downloads", true },
        { "https://other.example.com/support/trovik", false },
        { "https://www.support.example.com/support/trovik", false },
        { "https://support.example.com/support/other", false },
        { "https://support.example.com/", false },
        { "ftp://support.example.com/support/trovik", false },
    };
    for (const auto& entry : links) {
        // Without closing it first, a dialog opened by an earlier row would still be visible and
        // fail the rows that expect none.
        PTSupportDialogWindowController::shared().close();
        EXPECT_EQ(delegate->continueUserActivity(QUrl(QString::fromLatin1(entry.link))), entry.opens) << entry.link;
        // The window may be null, in which case the expression below is false and counts as not
        // open.
        const QWidget* window = PTSupportDialogWindowController::shared().window();
        EXPECT_EQ(window && window->isVisible(), entry.opens) << entry.link;
    }
    PTSupportDialogWindowController::shared().close();
    // The preference is static and would otherwise keep the example server after this test.
    ZRURLReportingController::supportServer.set(ZRURLReportingController::supportServer.defaultValue());
}

TEST_F(SupportConfiguration, StateItemsComeInTheirOrder)
{
    RecordingWorkspace::install();
    const ZRTrovikApplicationStateProvider provider;
    const QStringList base = titles(ZRBasicApplicationStateProvider().stateItems());
    // Some file systems record no creation time. The birth time is then invalid and the title is
    // left out of the expected list, so the test passes on either kind.
    const bool hasCreationDate = QFileInfo(ZRPreferences::shared().fileName()).birthTime().isValid();
    const QStringList creation = hasCreationDate ? QStringList { "Preferences File Creation" } : QStringList {};
    const QStringList queue = titles(ZRDownloadsController::shared().applicationStateItemsDescribingQueues());
    // With no queue titles the comparisons below would still pass, but would say nothing about
    // where those items belong.
    ASSERT_FALSE(queue.isEmpty());

    QList<ZRApplicationStateItem> items = provider.stateItems();
    EXPECT_EQ(titles(items), creation + QStringList { "Custom Integrations" } + queue + QStringList { "Downloaders" } + base);
    EXPECT_TRUE(items.contains(ZRApplicationStateItem { QStringLiteral("Custom Integrations"), false, QStringLiteral("None") }));
    EXPECT_TRUE(items.contains(ZRApplicationStateItem { QStringLiteral("Downloaders"), false, QStringLiteral("None") }));

    // The page open in guided extraction comes second.
    ZRGuidedExtractionWindowController::openURLInUserGuidedExtraction(QUrl(QStringLiteral("https://guided.example.com/page")));
    auto* first = new QueuedDownload(QUrl(QStringLiteral("https://state.example.com/a.mp4")));
    auto* second = new QueuedDownload(QUrl(QStringLiteral("https://state.example.com/b.mp4")));
    // Only the second download gets a referrer, so the two descriptions cover the form with that
    // line and the form without it.
    second->setRefererURL(QUrl(QStringLiteral("https://state.example.com/page")));
    ZRDownloadsController::shared().addDownloaders({ first, second });
    items = provider.stateItems();
    // Reuses the queue titles read before the downloads were added: filling the queue may change
    // values, but not which titles appear.
    QStringList expected = creation + QStringList { "Custom Integrations" } + queue + QStringList { "Downloaders" } + base;
    expected.insert(1, QStringLiteral("User-Guided Extraction URL"));
    EXPECT_EQ(titles(items), expected);
    EXPECT_EQ(items.at(1).value, QStringLiteral("https://guided.example.com/page"));

    const auto downloaders = std::find_if(items.cbegin(), items.cend(), [](const ZRApplicationStateItem& item) { return item.title == "Downloaders"; });
    // Guards the dereferences below, as the end iterator must not be read.
    ASSERT_NE(downloaders, items.cend());
    EXPECT_TRUE(downloaders->isMultiline);
    // The value starts on a new line and separates the downloads with an empty one, in the order
    // they were added.
    EXPECT_EQ(downloaders->value,
        QLatin1Char('\n') + ZRTrovikApplicationStateProvider::description(*first) + QStringLiteral("\n\n")
            + ZRTrovikApplicationStateProvider::description(*second));
    // Without referrer, quality and error: the printed object, its link, its state and its debug line.
    EXPECT_EQ(ZRTrovikApplicationStateProvider::description(*first),
        first->printedDescription() + QStringLiteral("\n\thttps://state.example.com/a.mp4\n\tState: waitingToStart [0.00]\n\tDebug Info: ")
            + first->downloadDebugInfo());
    EXPECT_TRUE(ZRTrovikApplicationStateProvider::description(*second).contains(
        QStringLiteral("\n\tReferred from: https://state.example.com/page\n\tState: ")));
    // The controller is shared, so the two downloads are taken out again rather than left in its
    // queue.
    ZRDownloadsController::shared().removeDownloaders({ first, second });
}
