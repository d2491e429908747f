/*
 * Builds the lists of downloader kinds and custom integrations, giving each known kind a readable
 * name and its editable options. The registries decide which rows exist; builtIn() matches a
 * kind's class name to its texts and options. An option holds no value of its own: its getter and
 * setter go to the stored preference each time they are called. Both lists are built anew on every
 * call.
 */
#include "TrovikCore/queue/ZRSupportedSites.h"

#include "TrovikCore/dash/ZRDASHDownloader.h"
#include "TrovikCore/direct/HTTPDirectDownloader.h"
#include "TrovikCore/downloader/ZRDownloaderRegistry.h"
#include "TrovikCore/hls/ZRHLSDownloader.h"
#include "TrovikCore/integration/CustomIntegrationRegistry.h"
#include "TrovikCore/page/ZRPageDownloader.h"
#include "TrovikCore/settings/ZREnginePreferences.h"
#include "ZRCore/ZRLocalization.h"

namespace {
using E = ZREnginePreferences;
using Option = ZRDownloaderOption;

// The lambdas keep a reference to the setting, not a copy, so the setting must outlive the
// returned option.
Option booleanOption(const QString& name, const ZRPreference<bool>& setting)
{
    return { Option::Kind::Boolean, name, [&setting] { return QVariant(setting.get()); },
        [&setting](const QVariant& value) { ZRPreferences::shared().perform([&] { setting.set(value.toBool()); }); }, {} };
}

// How HLS and DASH downloads are finished: the two stored switches as one choice.
Option streamPostprocessingOption()
{
    // These keys are what the getter returns and the setter compares, so a key changed here must
    // change in both lambdas.
    const QList<Option::Value> values { { QStringLiteral("usual"), Localized("Postprocess by the usual rules") },
        { QStringLiteral("never"), Localized("Never postprocess") }, { QStringLiteral("reencode"), Localized("Always re-encode") } };
    return { Option::Kind::Enumerable, Localized("Postprocessing"),
        [] {
            // If both switches are stored as true, "never" wins, because disabling is tested
            // first.
            return QVariant(E::disableHLSAndDASHPostprocessing.get() ? QStringLiteral("never")
                    : E::forceHLSAndDASHReencode.get()                ? QStringLiteral("reencode")
                                                                       : QStringLiteral("usual"));
        },
        [](const QVariant& value) {
            const QString key = value.toString();
            // Both switches are written on each change, so they cannot both end up true:
            // "reencode" stores false and true, "never" true and false. "usual", like any unknown
            // key, clears both.
            ZRPreferences::shared().perform([&] {
                E::disableHLSAndDASHPostprocessing.set(key == QLatin1String("never"));
                E::forceHLSAndDASHReencode.set(key == QLatin1String("reencode"));
            });
        },
        values };
}

// A class name that matches no branch keeps that name as its display name and has no options.
ZRSupportedSite builtIn(const QString& className)
{
    // The fields are filled by position: the false is isAdultSite and the true is isDownloader.
    ZRSupportedSite site { className, className, QString(), false, true, {} };
    if (className == HTTPDirectDownloader::className) {
        site.downloaderName = Localized("Direct Media Files");
        site.options = { booleanOption(Localized("Download in chunks over several connections"), E::areChunkedDownloadsEnabled),
            { Option::Kind::Integer, Localized("Connections per download"),
                [] { return QVariant(qint64(E::maximumNumberOfConnectionsPerDownload.get())); },
                [](const QVariant& value) {
                    ZRPreferences::shared().perform([&] { E::maximumNumberOfConnectionsPerDownload.set(int(value.toLongLong())); });
                },
                {} } };
    } else if (className == ZRHLSDownloader::className) {
        site.downloaderName = Localized("HLS Streams");
        site.options = { booleanOption(Localized("Record live streams into a TS container"), E::usesTSForLiveStreams),
            streamPostprocessingOption() };
    } else if (className == ZRDASHDownloader::className) {
        site.downloaderName = Localized("DASH Streams");
        // HLS and DASH share the same two preferences, so a choice made under one also shows under
        // the other.
        site.options = { streamPostprocessingOption() };
    } else if (className == ZRPageDownloader::className) {
        site.downloaderName = Localized("Web Pages with Video or Audio");
    }
    return site;
}
} // namespace

QList<ZRSupportedSite> ZRSupportedSites::availableDownloaders()
{
    QList<ZRSupportedSite> sites;
    for (const ZRDownloaderClass& kind : ZRDownloaderRegistry::availableDownloaders())
        sites.append(builtIn(kind.name));
    return sites;
}

QList<ZRSupportedSite> ZRSupportedSites::availableExtractors()
{
    QList<ZRSupportedSite> sites;
    for (const CustomIntegration* integration : CustomIntegrationRegistry::shared().availableIntegrations())
        sites.append({ QStringLiteral("CustomIntegration.") + integration->identifier(), integration->name(), QString(), false, false, {} });
    return sites;
}
