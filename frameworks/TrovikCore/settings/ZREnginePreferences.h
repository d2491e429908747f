#pragma once

#include "TrovikCore/settings/ZRDownloadCenter.h"
#include "TrovikCore/settings/ZREngineValues.h"
#include "ZRCore/ZRPreference.h"
#include "ZRCore/ZRPreferences.h"

#include <QSize>
#include <QStringList>
#include <QUrl>
#include <QVariantMap>
#include <optional>

// The engine's typed settings, each stored under its property name in the preferences store.
// Plain settings are ZRPreference values: `ZREnginePreferences::maxNumberOfConcurrentDownloads.get()`.
class ZREnginePreferences {
public:
    // Posted (no object, on the GUI thread) after the postprocessing settings changed.
    static inline const QString postprocessingOptionsDidChangeNotification = QStringLiteral("PostprocessingOptionsDidChange");
    // The keys whose change alters what postprocessing does to a download.
    static bool isPostprocessingOption(const QString& key);
    // From now on every write of those keys to `store`, by whatever road, posts the notification.
    // Repeated calls for one store add nothing.
    static void postPostprocessingOptionChanges(ZRPreferences& store = ZRPreferences::shared());

    // Posted (no object, on the GUI thread) after the parental lock on adult sites was switched.
    static inline const QString parentalControlsOptionsDidChangeNotification = QStringLiteral("ParentalControlsOptionsDidChange");
    // The parental lock: while it is on, adult sites are not listed.
    static inline const ZRPreference<bool> disableAdultSites { "disableAdultSites", false };
    // Set once the user confirmed being 18 or older.
    static inline const ZRPreference<bool> userConfirmedAgeOver18 { "userConfirmedAgeOver18", false };

    // Destination. Defaults come from the running system, so these are functions.
    static QUrl downloadFolderURL(const ZRPreferences& store = ZRPreferences::shared());
    static void setDownloadFolderURL(const QUrl& folder, ZRPreferences& store = ZRPreferences::shared());
    static QUrl defaultDownloadsFolderURL();
    static QString fileNameFormat(const ZRPreferences& store = ZRPreferences::shared());
    static void setFileNameFormat(const QString& format, ZRPreferences& store = ZRPreferences::shared());

    // Files of a download go into a folder named after its site, then after its playlist.
    static inline const ZRPreference<bool> sortFilesByHost { "sortFilesByHost", false };
    static inline const ZRPreference<bool> sortFilesByPlaylist { "sortFilesByPlaylist", false };
    // A finished file gets its metadata ("<name>.json") and its thumbnail ("<name>.jpg") beside it.
    static inline const ZRPreference<bool> writeMetadataIntoExternalFile { "writeMetadataIntoExternalFile", false };
    static inline const ZRPreference<bool> saveThumbnails { "saveThumbnails", false };
    // Stored for the Destination settings; nothing acts on it yet.
    static inline const ZRPreference<bool> askForDestination { "askForDestination", false };

    // The proxy without its password (see ProxyConfiguration::password).
    static std::optional<ZRDownloadCenter::ProxyConfiguration> proxy(const ZRPreferences& store = ZRPreferences::shared());
    static void setProxy(const std::optional<ZRDownloadCenter::ProxyConfiguration>& proxy,
        ZRPreferences& store = ZRPreferences::shared());

    static QSize customSizeLimit(const ZRPreferences& store = ZRPreferences::shared());
    static void setCustomSizeLimit(const QSize& size, ZRPreferences& store = ZRPreferences::shared());

    // Settings of the options table, in its order.
    static inline const ZRPreference<bool> allowAV1InMP4 { "allowAV1InMP4", false };
    static inline const ZRPreference<bool> areChunkedDownloadsEnabled { "areChunkedDownloadsEnabled", true };
    static inline const ZRPreference<bool> automaticallyStartsDownloads { "automaticallyStartsDownloads", true };
    static inline const ZRPreference<bool> automaticallyRemoveCompletedDownloads { "automaticallyRemoveCompletedDownloads", false };
    static inline const ZRPreference<bool> disableHLSAndDASHPostprocessing { "disableHLSAndDASHPostprocessing", false };
    static inline const ZRPreference<bool> downloadsSubtitles { "downloadsSubtitles", true };
    static inline const ZRPreference<bool> downloadSubtitlesOnly { "downloadSubtitlesOnly", false };
    // Bytes per second; absent: unlimited.
    static inline const ZRPreference<std::optional<qint64>> downloadThrottle { "downloadThrottle", std::nullopt };
    static inline const ZRPreference<bool> enableSABR { "enableSABR", false };
    // Seconds between starting downloads, and between links prepared one after the other; absent: no delay.
    static inline const ZRPreference<std::optional<qint64>> delayBetweenDownloads { "delayBetweenDownloads", std::nullopt };
    static inline const ZRPreference<std::optional<qint64>> delayBetweenPreparations { "delayBetweenPreparations", std::nullopt };
    static inline const ZRPreference<bool> forceHLSAndDASHReencode { "forceHLSAndDASHReencode", false };
    static inline const ZRPreference<bool> interruptLiveStreamsOnLowDiskSpace { "interruptLiveStreamsOnLowDiskSpace", false };
    static inline const ZRPreference<bool> keepsFilesOfFailedDownloads { "keepsFilesOfFailedDownloads", false };
    static inline const ZRPreference<bool> keepOriginalSubtitlesFormat { "keepOriginalSubtitlesFormat", false };
    static inline const ZRPreference<int> maximumNumberOfConnectionsPerDownload { "maximumNumberOfConnectionsPerDownload", 4 };
    static inline const ZRPreference<int> maxNumberOfConcurrentDownloads { "maxNumberOfConcurrentDownloads", 3 };
    static inline const ZRPreference<bool> quitWhenDone { "quitWhenDone", false };
    static inline const ZRPreference<bool> runInAutomatedMode { "runInAutomatedMode", false };
    static inline const ZRPreference<bool> sabrUsesInitialWebResponse { "sabrUsesInitialWebResponse", false };
    static inline const ZRPreference<bool> skipDuplicateDownloads { "skipDuplicateDownloads", false };
    static inline const ZRPreference<ZRSubtitleDownloadMode> subtitleDownloadMode { "subtitleDownloadMode", ZRSubtitleDownloadMode::SelectedTrack };
    static inline const ZRPreference<bool> usesNativeM3U8Downloads { "usesNativeM3U8Downloads", true };
    static inline const ZRPreference<bool> usesTSForLiveStreams { "usesTSForLiveStreams", true };

    // Further engine settings.
    static inline const ZRPreference<ZRPostprocessingPreference> postprocessingPreference { "postprocessingPreference", ZRPostprocessingPreference::None };
    static inline const ZRPreference<ZRQualitySelectionPreference> qualitySelectionPreference { "qualitySelectionPreference", ZRQualitySelectionPreference::Best };
    static inline const ZRPreference<AudioFormatPreference> audioFormatPreference { "audioFormatPreference", AudioFormatPreference::M4A };
    static inline const ZRPreference<bool> forceMP4Downloads { "forceMP4Downloads", false };
    static inline const ZRPreference<bool> preferMP4Downloads { "preferMP4Downloads", false };
    static inline const ZRPreference<bool> stitchMultiPartDownloadsWithVantile { "stitchMultiPartDownloadsWithVantile", false };
    static inline const ZRPreference<qint64> sabrSeed { "sabrSeed", 0 };
    static inline const ZRPreference<bool> playsSoundWhenDone { "playsSoundWhenDone", true };
    static inline const ZRPreference<bool> postsNotificationWhenDone { "postsNotificationWhenDone", true };
    static inline const ZRPreference<bool> addsFileToiTunesWhenDone { "addsFileToiTunesWhenDone", false };
    static inline const ZRPreference<int> iTunesMediaKind { "iTunesMediaKind", 0 };
    static inline const ZRPreference<std::optional<QString>> iTunesGenre { "iTunesGenre", std::nullopt };
    static inline const ZRPreference<qint64> numberOfSuccessfulDownloads { "numberOfSuccessfulDownloads", 0 };
    static inline const ZRPreference<bool> automaticallyOpenUnsupportedLinksInUGE { "automaticallyOpenUnsupportedLinksInUGE", false };
    static inline const ZRPreference<bool> warnWhenClosingUGEWithResults { "warnWhenClosingUGEWithResults", true };
    static inline const ZRPreference<bool> sendAnonymousStatistics { "sendAnonymousStatistics", false };
    static inline const ZRPreference<bool> informedAboutLittleSnitchAndHandsOff { "informedAboutLittleSnitchAndHandsOff", false };

    // Postprocessing hand-offs: the user's script (option 4) and the conversion program with
    // its preset file (option 3). While unset the conversion program is looked for on the desktop.
    static inline const ZRPreference<std::optional<QString>> customPostprocessingScriptPath { "customPostprocessingScriptPath", std::nullopt };
    static inline const ZRPreference<std::optional<QString>> vantileApplicationPath { "vantileApplicationPath", std::nullopt };
    static inline const ZRPreference<std::optional<QString>> vantilePreset { "vantilePreset", std::nullopt };

    // Track titles whose subtitles every download gets in the by-title subtitle mode.
    static QStringList automaticSubtitleSelectionTitles(const ZRPreferences& store = ZRPreferences::shared());
    static void setAutomaticSubtitleSelectionTitles(const QStringList& titles, ZRPreferences& store = ZRPreferences::shared());
    // Audio track titles in the user's order of preference: a stream with several audio tracks
    // gets the first track whose title is listed earliest.
    static QStringList automaticAudioSelectionTitles(const ZRPreferences& store = ZRPreferences::shared());
    static void setAutomaticAudioSelectionTitles(const QStringList& titles, ZRPreferences& store = ZRPreferences::shared());

    // The engine's settings for diagnostics, by property name.
    static QVariantMap corePreferencesDictionaryRepresentation(const ZRPreferences& store = ZRPreferences::shared());
};
