/*
 * Shows that links are being turned into downloads and deals with those that could not be. The
 * begin and end callbacks switch the loading indicator; the end one also passes failed links to
 * respondToUnrecognizedLinks() and picks the drop zone or the grid. The response is a notice in
 * automated mode, otherwise an alert or a direct opening in guided extraction, and the alerts'
 * answers lead on to an integration, guided extraction or a support request.
 */
#include "ZRMainWindowQueueManager.h"

#include "ZRMainWindowQueueServices.h"

#include "TrovikCore/history/SuppressedAction.h"
#include "TrovikCore/settings/ZREnginePreferences.h"
#include "TrovikCore/queue/ZRDownloadsController.h"
#include "ZRCore/ZRLocalization.h"
#include "ZRCoreUI/ZRAlertPresenter.h"
#include "ZRCoreUI/ZRSystemNotification.h"
#include "ZRCoreUI/ZRTextPopover.h"
#include "ZRCoreUI/ZRViewAnimation.h"

#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QUuid>

namespace {
QString skippedLinksMessage() { return Localized("Some links were skipped because Trovik doesn't recognize them."); }
} // namespace

// Each widget is tested by itself, so a missing one does not keep the others from changing. When
// hidden, the bar gets the range 0 to 1, which ends its busy state.
void ZRMainWindowQueueManager::setLoadingIndicatorVisible(bool visible)
{
    if (m_windowLoadingIndicatorView) {
        if (visible)
            ZRViewAnimation::of(m_windowLoadingIndicatorView)->showWithFadeIn();
        else
            ZRViewAnimation::of(m_windowLoadingIndicatorView)->hideWithFadeOut();
    }
    // A range of nothing makes the bar a busy indicator.
    if (m_loadingIndicatorView)
        m_loadingIndicatorView->setRange(0, visible ? 0 : 1);
    if (m_loadingIndicatorLabel) {
        if (visible)
            ZRViewAnimation::of(m_loadingIndicatorLabel)->startPulsing();
        else
            ZRViewAnimation::of(m_loadingIndicatorLabel)->stopPulsing();
    }
}

void ZRMainWindowQueueManager::showLoadingPopover()
{
    if (!m_windowLoadingIndicatorView)
        return;
    auto* popover = new ZRTextPopover(Localized("Trovik is loading links previously added to the queue. Please wait for it to "
                                                "finish processing the queue or reset the queue manually."),
        m_windowLoadingIndicatorView, std::nullopt, ZRTextPopover::Edge::Below);
    popover->setActions({ { Localized("Reset Queue..."),
        [this] { services().openHelpPage(QStringLiteral("reporting"), QStringLiteral("html")); } } });
    popover->show();
}

void ZRMainWindowQueueManager::linkProcessingDidBegin() { setLoadingIndicatorVisible(true); }

void ZRMainWindowQueueManager::linkProcessingDidEnd(const QList<ZRProcessedURL>& failingToProcess)
{
    setLoadingIndicatorVisible(false);
    QList<QUrl> links;
    for (const ZRProcessedURL& failed : failingToProcess)
        links.append(failed.url);
    if (!links.isEmpty())
        respondToUnrecognizedLinks(links);
    // The engine's count decides, not the failures: three failed links with two downloads already
    // queued keep the grid, while with an empty queue they bring back the drop zone.
    if (m_engine.numberOfDownloaders() < 1)
        showDropZone(true);
    else
        _showTableView();
}

void ZRMainWindowQueueManager::respondToUnrecognizedLinks(const QList<QUrl>& links)
{
    if (ZREnginePreferences::runInAutomatedMode.get()) {
        // One notice stands for the whole batch, but the log gets an entry per link: three links
        // give one notice and three entries.
        showAutomatedModeNotice(Localized("Link ignored"));
        for (const QUrl& link : links)
            services().logSuppressedAction(int(SuppressedAction::ActionType::UnsupportedLink), link);
        return;
    }
    // The shortcuts below serve a lone link. An available integration is offered before the
    // preference is read, so such a link brings a question even when unsupported links are set to
    // open by themselves; two or more links go straight to the general alert.
    if (links.size() == 1) {
        if (const std::optional<QString> entry = services().communityIntegrationHandling(links.first())) {
            showCommunityIntegrationAlert(links.first(), *entry);
            return;
        }
        if (ZREnginePreferences::automaticallyOpenUnsupportedLinksInUGE.get()) {
            services().openInUserGuidedExtraction(links.first());
            return;
        }
    }
    showUnrecognizedLinksAlert(links);
}

void ZRMainWindowQueueManager::showAutomatedModeNotice(const QString& message)
{
    services().showFloatingNotification(ZRSystemNotification(QApplication::windowIcon(), message,
        Localized("Automated mode enabled"), QUuid::createUuid().toString(QUuid::WithoutBraces)));
}

// The answer arrives through the completion, so callers copy the links they need into it instead
// of holding references.
void ZRMainWindowQueueManager::presentAlert(const ZRAlert& alert, std::function<void(const ZRAlertResult&)> completion)
{
    ZRAlertPresenter::shared().present(alert, m_window, std::move(completion));
}

void ZRMainWindowQueueManager::showCommunityIntegrationAlert(const QUrl& link, const QString& entry)
{
    ZRAlert alert;
    alert.messageText = skippedLinksMessage();
    alert.informativeText = Localized("Nevertheless, there is a community-provided custom integration available that can "
                                      "handle this link. Would you like to install it?");
    alert.buttons = { Localized("Install Custom Integration..."), Localized("Try User-Guided Extraction"), Localized("Ignore") };
    // Ignore, the third button, matches neither branch and leaves the link alone.
    presentAlert(alert, [this, link, entry](const ZRAlertResult& result) {
        if (result.response == ZRAlertFirstButtonReturn)
            services().installCommunityIntegration(entry);
        else if (result.response == ZRAlertSecondButtonReturn)
            services().openInUserGuidedExtraction(link);
    });
}

void ZRMainWindowQueueManager::showUnrecognizedLinksAlert(const QList<QUrl>& links)
{
    ZRAlert alert;
    alert.messageText = skippedLinksMessage();
    alert.informativeText = Localized("But do not give up! Trovik has two more tricks up its sleeve: you can either try a "
                                      "user-guided extraction, where you load the link in Trovik's browser and Trovik detects "
                                      "supported media and links; or you can request support for the links using the Support "
                                      "button in the top-right corner.");
    alert.buttons = { Localized("Try User-Guided Extraction"), Localized("Request Support..."), Localized("Ignore") };
    // The checkbox is offered for one link because respondToUnrecognizedLinks() reads the
    // preference behind it just in that case.
    alert.showsSuppressionButton = links.size() == 1;
    alert.suppressionButtonTitle = Localized("Always Open Unsupported Links in User-Guided Extraction");
    presentAlert(alert, [this, links](const ZRAlertResult& result) {
        // A ticked box is stored whichever button was clicked, Ignore included.
        if (links.size() == 1 && result.suppressionButtonChecked)
            ZREnginePreferences::automaticallyOpenUnsupportedLinksInUGE.set(true);
        _handleLinkProcessingFailUserResponse(result.response, links);
    });
}

// Needs at least one link, since first() must not be called on an empty list;
// linkProcessingDidEnd() sees to that by not responding when nothing failed. The first link is the
// one opened or reported, and further ones reach the support request through its text.
void ZRMainWindowQueueManager::_handleLinkProcessingFailUserResponse(int response, const QList<QUrl>& links)
{
    // Ignore has to be sifted out first, since the else below takes whatever response is left.
    if (response == ZRAlertThirdButtonReturn)
        return;
    if (response == ZRAlertFirstButtonReturn)
        services().openInUserGuidedExtraction(links.first());
    else
        services().showSupportDialog(links.first(), supportRequestMessage(links));
}

QString ZRMainWindowQueueManager::supportRequestMessage(const QList<QUrl>& links)
{
    if (links.size() <= 1)
        return Localized("Hello,\n\nthis link doesn't seem to be supported by Trovik. Please, add support for this site.\n\n"
                         "Best regards,\n\n");
    QStringList others;
    // Starts at 1 because the first link goes to the support dialog separately: for links A, B and
    // C the text names B and C, each on its own line.
    for (qsizetype i = 1; i < links.size(); ++i)
        others.append(links[i].toString());
    return Localized("Hello,\n\nthis link and a few others don't seem to be supported by Trovik:\n\n") + others.join(QLatin1Char('\n'))
        + Localized("\n\n Please, add support for this site.\n\nBest regards,\n\n");
}
