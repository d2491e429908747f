/*
 * Reads and writes the engine settings that need more than a plain typed value, and falls back to
 * a usable default when a stored folder or format is missing or unusable. Title lists are kept as
 * JSON text in a string setting, while the proxy and the size limit go through the store's encode
 * and decode. The same accessors feed the diagnostic dictionary, so it shows the values in effect.
 * A listener on the store turns writes of postprocessing keys into one notification.
 */
#include "TrovikCore/settings/ZREnginePreferences.h"

#include "TrovikCore/settings/ZRFileNameBuilder.h"
#include "ZRCore/ZRNotificationCenter.h"
#include "ZRCore/ZRStandardLocations.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace {
// These strings are both the keys in the store and the names in the diagnostic dictionary; after a
// rename, values stored under the old key are no longer found.
const QString downloadFolderKey = QStringLiteral("downloadFolderURL");
const QString fileNameFormatKey = QStringLiteral("fileNameFormat");
const QString proxyKey = QStringLiteral("proxy");
const QString customSizeLimitKey = QStringLiteral("customSizeLimit");
const QString automaticSubtitleSelectionTitlesKey = QStringLiteral("automaticSubtitleSelectionTitles");
const QString automaticAudioSelectionTitlesKey = QStringLiteral("automaticAudioSelectionTitles");

// A missing setting, text that is not JSON and JSON that is not an array all give an empty list,
// since array() is empty for them. Entries that are not strings are skipped and the rest keep
// their order, which matters for the audio titles.
QStringList readTitles(const ZRPreferences& store, const QString& key)
{
    const std::optional<QString> stored = store.string(key);
    if (!stored)
        return {};
    QStringList titles;
    for (const QJsonValue& title : QJsonDocument::fromJson(stored->toUtf8()).array())
        if (title.isString())
            titles.append(title.toString());
    return titles;
}

void writeTitles(ZRPreferences& store, const QString& key, const QStringList& titles)
{
    store.setString(key, QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(titles)).toJson(QJsonDocument::Compact)));
}

// Gives QSize the toJson() and fromJson() pair that ProxyConfiguration also has, so a size can go
// through the same encode and decode calls. A missing width or height reads as 0.
struct SizeRecord {
    QSize size;
    QJsonObject toJson() const { return { { QStringLiteral("width"), size.width() }, { QStringLiteral("height"), size.height() } }; }
    static std::optional<SizeRecord> fromJson(const QJsonObject& object)
    {
        return SizeRecord { QSize(object.value(QStringLiteral("width")).toInt(), object.value(QStringLiteral("height")).toInt()) };
    }
};

// The branch is chosen at compile time by the setting's type. Enums go in as plain numbers, and an
// empty optional goes in as the text "nil", so the key still shows up in the dictionary.
template <typename T>
void insert(QVariantMap& map, const ZRPreference<T>& preference, const ZRPreferences& store)
{
    const T value = preference.get(store);
    if constexpr (std::is_enum_v<T>)
        map.insert(preference.key(), static_cast<qint64>(value));
    else if constexpr (std::is_same_v<T, std::optional<qint64>> || std::is_same_v<T, std::optional<QString>>)
        map.insert(preference.key(), value ? QVariant::fromValue(*value) : QVariant(QStringLiteral("nil")));
    else
        map.insert(preference.key(), QVariant::fromValue(value));
}
} // namespace

QUrl ZREnginePreferences::defaultDownloadsFolderURL()
{
    return QUrl::fromLocalFile(ZRStandardLocations::downloadsDirectory());
}

QUrl ZREnginePreferences::downloadFolderURL(const ZRPreferences& store)
{
    const std::optional<QString> stored = store.string(downloadFolderKey);
    if (!stored || stored->isEmpty())
        return defaultDownloadsFolderURL();
    // Older values may be plain paths.
    const QUrl url = stored->startsWith(QLatin1Char('/')) ? QUrl::fromLocalFile(*stored) : QUrl(*stored);
    return url.isLocalFile() ? url : defaultDownloadsFolderURL();
}

void ZREnginePreferences::setDownloadFolderURL(const QUrl& folder, ZRPreferences& store)
{
    // Only local folders are stored; any other URL is passed on as no value, in line with what
    // downloadFolderURL() accepts.
    store.setString(downloadFolderKey, folder.isLocalFile() ? std::optional<QString>(folder.toString()) : std::nullopt);
}

QString ZREnginePreferences::fileNameFormat(const ZRPreferences& store)
{
    const std::optional<QString> stored = store.string(fileNameFormatKey);
    // Trimming only tests for a blank format; a format with real text is returned with its outer
    // spaces intact.
    return stored && !stored->trimmed().isEmpty() ? *stored : ZRFileNameBuilder::defaultFormat();
}

void ZREnginePreferences::setFileNameFormat(const QString& format, ZRPreferences& store)
{
    store.setString(fileNameFormatKey, format);
}

std::optional<ZRDownloadCenter::ProxyConfiguration> ZREnginePreferences::proxy(const ZRPreferences& store)
{
    return store.decode<ZRDownloadCenter::ProxyConfiguration>(proxyKey);
}

void ZREnginePreferences::setProxy(const std::optional<ZRDownloadCenter::ProxyConfiguration>& proxy, ZRPreferences& store)
{
    store.encode(proxy, proxyKey);
}

QSize ZREnginePreferences::customSizeLimit(const ZRPreferences& store)
{
    const std::optional<SizeRecord> record = store.decode<SizeRecord>(customSizeLimitKey);
    // Without a stored record the limit is 0 by 0, not the invalid size that a default QSize would
    // be.
    return record ? record->size : QSize(0, 0);
}

void ZREnginePreferences::setCustomSizeLimit(const QSize& size, ZRPreferences& store)
{
    store.encode(std::optional<SizeRecord>(SizeRecord { size }), customSizeLimitKey);
}

QStringList ZREnginePreferences::automaticSubtitleSelectionTitles(const ZRPreferences& store)
{
    return readTitles(store, automaticSubtitleSelectionTitlesKey);
}

void ZREnginePreferences::setAutomaticSubtitleSelectionTitles(const QStringList& titles, ZRPreferences& store)
{
    writeTitles(store, automaticSubtitleSelectionTitlesKey, titles);
}

QStringList ZREnginePreferences::automaticAudioSelectionTitles(const ZRPreferences& store)
{
    return readTitles(store, automaticAudioSelectionTitlesKey);
}

void ZREnginePreferences::setAutomaticAudioSelectionTitles(const QStringList& titles, ZRPreferences& store)
{
    writeTitles(store, automaticAudioSelectionTitlesKey, titles);
}

// A new setting does not appear here by itself: it has to be added to the bool list or get its own
// insert() call.
QVariantMap ZREnginePreferences::corePreferencesDictionaryRepresentation(const ZRPreferences& store)
{
    QVariantMap map;
    map.insert(downloadFolderKey, downloadFolderURL(store).toString());
    map.insert(fileNameFormatKey, fileNameFormat(store));
    const std::optional<ZRDownloadCenter::ProxyConfiguration> configuredProxy = proxy(store);
    // description() leaves out the password but does include user name, host and port.
    map.insert(proxyKey, configuredProxy ? configuredProxy->description() : QStringLiteral("nil"));
    // The list holds pointers, so the preferences are not copied; it takes only bool settings,
    // because its element type is fixed.
    for (const ZRPreference<bool>* preference : { &allowAV1InMP4, &areChunkedDownloadsEnabled, &automaticallyStartsDownloads,
             &automaticallyRemoveCompletedDownloads, &disableHLSAndDASHPostprocessing, &downloadsSubtitles,
             &downloadSubtitlesOnly, &enableSABR, &forceHLSAndDASHReencode, &interruptLiveStreamsOnLowDiskSpace,
             &keepsFilesOfFailedDownloads, &keepOriginalSubtitlesFormat, &quitWhenDone, &runInAutomatedMode,
             &sabrUsesInitialWebResponse, &skipDuplicateDownloads, &usesNativeM3U8Downloads, &usesTSForLiveStreams,
             &forceMP4Downloads, &preferMP4Downloads, &stitchMultiPartDownloadsWithVantile, &playsSoundWhenDone,
             &addsFileToiTunesWhenDone, &sendAnonymousStatistics })
        insert(map, *preference, store);
    insert(map, maximumNumberOfConnectionsPerDownload, store);
    insert(map, maxNumberOfConcurrentDownloads, store);
    insert(map, downloadThrottle, store);
    insert(map, delayBetweenDownloads, store);
    insert(map, delayBetweenPreparations, store);
    insert(map, subtitleDownloadMode, store);
    insert(map, postprocessingPreference, store);
    insert(map, qualitySelectionPreference, store);
    insert(map, audioFormatPreference, store);
    insert(map, iTunesGenre, store);
    return map;
}

bool ZREnginePreferences::isPostprocessingOption(const QString& key)
{
    // The keys come from the preference objects, so renaming a key there carries over to this
    // check.
    static const QStringList keys { postprocessingPreference.key(), audioFormatPreference.key(), vantilePreset.key(),
        vantileApplicationPath.key(), customPostprocessingScriptPath.key(), stitchMultiPartDownloadsWithVantile.key() };
    return keys.contains(key);
}

void ZREnginePreferences::postPostprocessingOptionChanges(ZRPreferences& store)
{
    // The mark is a dynamic property on the store itself, so each store gets its own single
    // connection. Without it, a second call would connect again and every change would be posted
    // twice.
    static const char* const installed = "postsPostprocessingOptionChanges";
    if (store.property(installed).toBool())
        return;
    store.setProperty(installed, true);
    // The store lives on the GUI thread, so a write from another thread is posted there.
    QObject::connect(&store, &ZRPreferences::valueChanged, &store, [](const QString& key) {
        // The signal reports a key for any setting, so unrelated ones are filtered out. Each
        // matching signal posts once: changing the preset and the script path gives two
        // notifications.
        if (isPostprocessingOption(key))
            ZRNotificationCenter::defaultCenter().post(postprocessingOptionsDidChangeNotification);
    });
}
