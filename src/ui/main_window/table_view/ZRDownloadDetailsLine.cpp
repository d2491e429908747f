/*
 * Composes the details line of a download row from the download's current values and the engine
 * settings. text() collects the parts in a fixed order, leaves out those that are unknown and
 * joins the rest. The format part asks targetName() where postprocessing leads, which resolves the
 * download's option through the settings if needed. Nothing is cached, so a changed setting shows
 * at the next call; the one shared state is the preset name provider.
 */
#include "ZRDownloadDetailsLine.h"

#include "TrovikCore/settings/ZREnginePreferences.h"
#include "ZRCore/ZRLocalization.h"
#include "ZRCore/ZRTime.h"

#include <QFileInfo>
#include <QLocale>
#include <QStringList>

namespace {
using Format = ZRVideoQuality::Format;
using State = ZRDownloader::State;

ZRDownloadDetailsLine::PresetNameProvider& presetNameProvider()
{
    // A local static is built on first use, so the provider can be set at any point of startup;
    // until then it is empty and conversionTarget() skips it.
    static ZRDownloadDetailsLine::PresetNameProvider provider;
    return provider;
}

bool isKnownFormat(Format format) { return quint8(format) >= 1 && quint8(format) <= 22; }

QString host(const ZRDownloader& downloader)
{
    // The page the download came from wins over the media address, which may be on another host.
    // The fallback word keeps the line's first part from being empty.
    const std::optional<QUrl> referer = downloader.refererURL();
    if (referer && !referer->host().isEmpty())
        return referer->host();
    const QString host = downloader.url().host();
    return host.isEmpty() ? QStringLiteral("unknown") : host;
}

QString audioTarget(Format sourceFormat)
{
    switch (ZREnginePreferences::audioFormatPreference.get()) {
    case AudioFormatPreference::M4A: return QStringLiteral("M4A");
    case AudioFormatPreference::MP3: return QStringLiteral("MP3");
    // Any other setting keeps the source format, so formatPart() finds target and name equal and
    // shows no arrow.
    default: return ZRVideoQuality::stringValue(sourceFormat);
    }
}

QString conversionTarget(const ZRDownloader& downloader)
{
    if (presetNameProvider())
        if (const std::optional<QString> name = presetNameProvider()(downloader))
            return *name;
    // The setting holds the preset's file; its name is the file's.
    const std::optional<QString> presetFile = ZREnginePreferences::vantilePreset.get();
    // completeBaseName() drops only the last suffix: "Fast.v2.json" is shown as "Fast.v2".
    if (presetFile && !presetFile->isEmpty())
        return QFileInfo(*presetFile).completeBaseName();
    return Localized("No Preset Selected");
}
} // namespace

void ZRDownloadDetailsLine::setConversionPresetNameProvider(PresetNameProvider provider)
{
    presetNameProvider() = std::move(provider);
}

std::optional<QString> ZRDownloadDetailsLine::targetName(const ZRDownloader& downloader, Format sourceFormat)
{
    using Option = ZRDownloader::PostProcessingOption;
    // The download's own option wins; the settings count only when it defers to them. No
    // postprocessing and a custom script have no format to name, so they give no target on either
    // path.
    switch (downloader.postprocessingOption()) {
    case Option::AsSetInSettings:
        switch (ZREnginePreferences::postprocessingPreference.get()) {
        case ZRPostprocessingPreference::MP4: return QStringLiteral("MP4");
        case ZRPostprocessingPreference::AudioOnly: return audioTarget(sourceFormat);
        case ZRPostprocessingPreference::Vantile: return conversionTarget(downloader);
        default: return std::nullopt;
        }
    case Option::MP4: return QStringLiteral("MP4");
    case Option::AudioOnly: return audioTarget(sourceFormat);
    case Option::Vantile: return conversionTarget(downloader);
    case Option::None:
    case Option::CustomScript:
        return std::nullopt;
    }
    return std::nullopt;
}

QString ZRDownloadDetailsLine::formatPart(const ZRDownloader& downloader)
{
    const std::optional<ZRVideoQuality> quality = downloader.selectedQuality();
    // Without a chosen quality the file name's extension has to tell the format.
    const Format format = quality ? quality->format : ZRVideoQuality::formatFromString(downloader.fileNamePathExtension());
    if (!isKnownFormat(format))
        return QString();
    const QString name = ZRVideoQuality::stringValue(format);
    const std::optional<QString> target = targetName(downloader, format);
    // An MP4 source sent to MP3 gives "MP4 → MP3", while MP4 to MP4 gives just "MP4".
    return target && *target != name ? name + targetArrow + *target : name;
}

QString ZRDownloadDetailsLine::text(const ZRDownloader& downloader, const QDateTime& now)
{
    QStringList parts { host(downloader) };
    const QString format = formatPart(downloader);
    if (!format.isEmpty())
        parts.append(format);
    const std::optional<ZRVideoQuality> quality = downloader.selectedQuality();
    if (quality && quality->width > 0)
        parts.append(QStringLiteral("%1x%2").arg(quality->width).arg(quality->height));
    if (const std::optional<double> duration = downloader.metadata().duration)
        parts.append(ZRTime::timeString(*duration, true, false, 100));

    // A total of -1 means unknown. It is left out while the download waits or after an error; a
    // finished download without a total shows the bytes received instead, so 1,500,000 bytes read
    // as 1.5 MB in SI units.
    const ZRDownloader::SizeInformation size = downloader.sizeInformation();
    const bool failed = downloader.error().has_value();
    if (downloader.state() != State::WaitingToStart && !failed && size.total != -1)
        parts.append(size.totalSizeString());
    else if (downloader.state() == State::Finished && !failed && size.received > 0)
        parts.append(QLocale().formattedDataSize(size.received, 1, QLocale::DataSizeSIFormat));

    const std::optional<QDateTime> stopDate = downloader.automaticStopDate();
    // Milliseconds become seconds here: a stop date 90,000 ms ahead is passed on as 90.0.
    if (stopDate && (downloader.state() == State::Downloading || downloader.state() == State::Postprocessing))
        parts.append(Localized("will stop recording in %1").arg(ZRTime::localizedTimeString(now.msecsTo(*stopDate) / 1000.0)));
    return parts.join(separator);
}
