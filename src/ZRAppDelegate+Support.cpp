/*
 * Sets up the support dialog and supplies what it asks for. setupSupport gives the shared dialog
 * its update provider, vacation dates and support pages, and registers the delegate as the source
 * of settings warnings, which potentiallyMisconfiguredSettings then builds from the current
 * preferences. It also sets the opener for the history window. Apart from that,
 * continueUserActivity recognises links to the support site and opens the same dialog for them.
 */
#include "ZRAppDelegate.h"

#include "PlomtideCore/PTFFmpegLocator.h"
#include "PlomtideUI/PTGenericSupportViewController.h"
#include "PlomtideUI/PTShowHelpSupportViewController.h"
#include "PlomtideUI/PTSupportDialogWindowController.h"
#include "TrovikCore/settings/ZREnginePreferences.h"
#include "Updating/HVUpdateProvider.h"
#include "ZRApplicationPreferences.h"
#include "ZRCore/ZRLocalization.h"
#include "ZRWindowOpeners.h"
#include "ui/history/ZRHistoryWindowController.h"
#include "ui/support/ZRURLReportingController.h"
#include "ui/support/ZRVacationWarningViewController.h"

PTSupportDialogWindowController::DateRange ZRAppDelegate::vacationDateRange()
{
    // Both ends are midnight in local time, so the range stops as its last date begins and does
    // not take in that day.
    return { QDateTime(QDate(2026, 7, 26), QTime(0, 0)), QDateTime(QDate(2026, 8, 6), QTime(0, 0)) };
}

void ZRAppDelegate::setupSupport()
{
    PTSupportDialogWindowController& dialog = PTSupportDialogWindowController::shared();
    dialog.setUpdateProvider(&HVUpdateProvider::shared());
    dialog.setKnownVacationDateRanges({ vacationDateRange() });
    // A factory rather than an instance: a new view is built for the range and parent passed in.
    dialog.setCustomVacationWarningViewControllerClass([](const PTSupportDialogWindowController::DateRange& range, QWidget* parent) {
        return new ZRVacationWarningViewController(range, parent);
    });
    dialog.setSettingsWarningsProvider(this);
    dialog.setSupportControllers({ new ZRURLReportingController, new PTGenericSupportViewController, new PTShowHelpSupportViewController });
    // Evaluated when the provider is called, so the log text is read then and not at setup.
    PTGenericSupportViewController::additionalReportStringProvider = [] { return ZRApplicationPreferences::shortenedLogString(); };
    // The menus and the touch bar open the history through this.
    ZRWindowOpeners::setOpener(ZRWindowOpeners::Window::History, [] { ZRHistoryWindowController::shared().showWindow(); });
    // Tells the destructor that there is an opener to clear; a delegate that never got this far
    // leaves the slot alone.
    m_installedHistoryOpener = true;
}

// Reads the preferences afresh on each call and adds one warning for each condition that holds, in
// the order written below. The list is empty when none does.
QList<PTSettingsWarning> ZRAppDelegate::potentiallyMisconfiguredSettings() const
{
    const QString advanced = QStringLiteral("ZRAdvancedPreferencesViewController");
    QList<PTSettingsWarning> warnings;
    // Title and message come in as plain literals and are localized only when the warning is
    // added. The last argument names the preference pane the setting belongs to.
    const auto warnIf = [&warnings](bool condition, const char* title, const char* message, const QString& pane) {
        if (condition)
            warnings.append({ Localized(title), Localized(message), pane });
    };
    warnIf(ZREnginePreferences::downloadSubtitlesOnly.get(), "Download Subtitles Only",
        "You've set Trovik to only download subtitles. If the video doesn't include subtitles, the download will end in an error.",
        QStringLiteral("ZRSubtitlesPreferencesViewController"));
    // The limit itself is still accepted: 10 connections give no warning, 11 do.
    warnIf(ZREnginePreferences::maximumNumberOfConnectionsPerDownload.get() > 10, "Connections per Download",
        "You have increased number of connections per download to a high value against Trovik's warning. The site may be refusing "
        "connections from you due to this.",
        QStringLiteral("ZRGeneralPreferencesViewController"));
    warnIf(ZREnginePreferences::proxy().has_value(), "Proxy Server",
        "Make sure that the proxy server that you've set is up and running correctly.", QStringLiteral("ZRNetworkPreferencesViewController"));
    warnIf(ZREnginePreferences::runInAutomatedMode.get(), "Automated Mode",
        "You are running Trovik in automated mode which suppresses any UI input that Trovik may require. Please make sure that you've "
        "tried disabling it as Trovik might be trying to show you some dialog.",
        advanced);
    // This check and the next are negated, because here it is the switched-off setting that causes
    // trouble.
    warnIf(!ZREnginePreferences::areChunkedDownloadsEnabled.get(), "Chunked Downloads",
        "You have disabled chunked downloads which can be causing download issues, mainly e.g. with YouTube.", advanced);
    warnIf(!ZREnginePreferences::usesNativeM3U8Downloads.get(), "Non-Native HLS Stream Downloads",
        "You have disabled native HLS Stream download engine which can be causing download issues, e.g. with Vimeo.", advanced);
    // Two separate settings share one warning, so having both on still adds a single entry.
    warnIf(ZREnginePreferences::forceHLSAndDASHReencode.get() || ZREnginePreferences::disableHLSAndDASHPostprocessing.get(),
        "Forced postprocessing of HLS and DASH streams",
        "You have set Trovik to either always re-encode or not to postprocess at all HLS and DASH Streams. This can be a source of "
        "various issues.",
        advanced);
    warnIf(PTFFmpegLocator::customFFmpegPath.get().has_value(), "Custom FFmpeg Binary",
        "You are using a custom FFmpeg binary which may not support the features that Trovik requires from it.", advanced);
    return warnings;
}

// Returns true only when the link was a support page and the dialog was shown. On false,
// handlerShouldProcessURL tries the other kinds of link.
bool ZRAppDelegate::continueUserActivity(const QUrl& webpageURL)
{
    const QString scheme = webpageURL.scheme();
    if (scheme != QLatin1String("https") && scheme != QLatin1String("http"))
        return false;
    // The host is taken from the supportServer preference, so changing that also changes which
    // links match. The path is compared by prefix: "/support/trovik/contact" passes, "/support"
    // does not.
    if (webpageURL.host() != QUrl(ZRURLReportingController::supportServer.get()).host()
        || !webpageURL.path().startsWith(QLatin1String("/support/trovik")))
        return false;
    PTSupportDialogWindowController::shared().showWindow(nullptr, QString(), true);
    return true;
}
