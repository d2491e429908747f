/*
 * Gathers the application's state as titled text items by reading the shared preferences,
 * integration registry, download queue and guided extraction window at the moment of the call.
 * Helper functions turn each source into one item, and stateItems puts them in order ahead of
 * those of the base class. Nothing is cached or changed here.
 */
#include "ZRTrovikApplicationStateProvider.h"

#include "TrovikCore/integration/CustomIntegrationRegistry.h"
#include "TrovikCore/queue/ZRDownloadsController.h"
#include "ZRCore/ZRPreferences.h"
#include "ui/guided_extraction/ZRGuidedExtractionWindowController.h"

#include <QFileInfo>
#include <QLocale>

namespace {
std::optional<ZRApplicationStateItem> preferencesFileItem()
{
    const QDateTime created = QFileInfo(ZRPreferences::shared().fileName()).birthTime();
    // The creation time is invalid when the file does not exist or its file system does not record
    // one; the item is then left out.
    if (!created.isValid())
        return std::nullopt;
    return ZRApplicationStateItem { QStringLiteral("Preferences File Creation"), false,
        QLocale::system().toString(created.date(), QLocale::ShortFormat) };
}

ZRApplicationStateItem customIntegrationsItem()
{
    QStringList lines;
    for (const CustomIntegration* integration : CustomIntegrationRegistry::shared().availableIntegrations())
        lines.append(QStringLiteral("\t") + integration->name() + QStringLiteral(": '") + integration->urlRegex() + QLatin1Char('\''));
    if (lines.isEmpty())
        return { QStringLiteral("Custom Integrations"), false, QStringLiteral("None") };
    // The leading line break puts the list below the title, with one tab-indented line per
    // integration in the form name: 'pattern'.
    return { QStringLiteral("Custom Integrations"), true, QLatin1Char('\n') + lines.join(QLatin1Char('\n')) };
}

ZRApplicationStateItem downloadersItem()
{
    QStringList descriptions;
    for (const ZRDownloader* downloader : ZRDownloadsController::shared().downloaders())
        descriptions.append(ZRTrovikApplicationStateProvider::description(*downloader));
    if (descriptions.isEmpty())
        return { QStringLiteral("Downloaders"), false, QStringLiteral("None") };
    // A blank line separates the downloads, because each description spans several lines itself.
    return { QStringLiteral("Downloaders"), true, QLatin1Char('\n') + descriptions.join(QStringLiteral("\n\n")) };
}
} // namespace

QString ZRTrovikApplicationStateProvider::description(const ZRDownloader& downloader)
{
    QString text = downloader.printedDescription() + QStringLiteral("\n\t") + downloader.url().toString(QUrl::FullyEncoded);
    if (const std::optional<QUrl> referer = downloader.refererURL())
        text += QStringLiteral("\n\tReferred from: ") + referer->toString(QUrl::FullyEncoded);
    // The fraction is printed with two decimals, so half done reads "[0.50]". Referrer, quality
    // and error get a line only when present.
    text += QStringLiteral("\n\tState: ") + ZRDownloader::stateName(downloader.state()) + QStringLiteral(" [")
        + QString::asprintf("%0.2f", downloader.progress().fraction) + QLatin1Char(']');
    if (const std::optional<ZRVideoQuality> quality = downloader.selectedQuality())
        text += QStringLiteral("\n\tSelected quality: ") + quality->qualityDescription();
    if (const std::optional<ZRError>& error = downloader.error())
        text += QStringLiteral("\n\tError: ") + ZRError::name(error->type);
    return text + QStringLiteral("\n\tDebug Info: ") + downloader.downloadDebugInfo();
}

QList<ZRApplicationStateItem> ZRTrovikApplicationStateProvider::stateItems() const
{
    QList<ZRApplicationStateItem> items;
    if (const std::optional<ZRApplicationStateItem> preferencesFile = preferencesFileItem())
        items.append(*preferencesFile);
    items.append(customIntegrationsItem());
    items.append(ZRDownloadsController::shared().applicationStateItemsDescribingQueues());
    items.append(downloadersItem());
    // The pointer may be null, and a window without a page adds nothing either.
    const ZRGuidedExtractionWindowController* guidedExtraction = ZRGuidedExtractionWindowController::shared();
    // Index 1 is always valid, since the integrations and downloaders items are already in the
    // list. With the preferences item present the URL comes right after it, otherwise after the
    // custom integrations.
    if (guidedExtraction && !guidedExtraction->currentURL().isEmpty())
        items.insert(1, { QStringLiteral("User-Guided Extraction URL"), false, guidedExtraction->currentURL().toString(QUrl::FullyEncoded) });
    items.append(ZRBasicApplicationStateProvider::stateItems());
    return items;
}
