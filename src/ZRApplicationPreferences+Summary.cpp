/*
 * Renders the preferences as text for support reports and as a map for diagnostics. The report has
 * a fixed head of settings that are listed whatever their value, followed by those rows of a table
 * that differ from their defaults. Each row is an Option, which hides the setting's type behind
 * two functions that take the store, so settings of different types fit one list. The map starts
 * from the engine's settings and adds the application's; installed as a hook, it also answers for
 * the store itself.
 */
#include "ZRApplicationPreferences.h"

#include "PlomtideCore/PTFFmpegLocator.h"
#include "PlomtideUI/PTPreferences.h"
#include "TrovikCore/settings/ZREnginePreferences.h"
#include "ZRCore/ZRApplicationStateProvider.h"
#include "ZRCore/ZRDigest.h"
#include "ZRCore/ZRTime.h"

#include <QDateTime>
#include <QList>
#include <functional>
#include <type_traits>

namespace {
// Not yet kept by the engine; absent until it is.
const ZRPreference<std::optional<QString>> stitchingVantilePreset { "stitchingVantilePreset", std::nullopt };

QString boolText(bool value) { return value ? QStringLiteral("true") : QStringLiteral("false"); }

template <typename T>
QString valueText(const T& value)
{
    // bool has to be tested first because it is an integral type too: in the second branch true
    // would come out as 1. Enums print as their number, and a type that reaches the last branch
    // must convert to QString.
    if constexpr (std::is_same_v<T, bool>)
        return boolText(value);
    else if constexpr (std::is_enum_v<T> || std::is_integral_v<T>)
        return QString::number(static_cast<qint64>(value));
    else
        return value;
}

// One row of the settings summary: a typed setting and whether it differs from its default.
struct Option {
    QString name;
    std::function<bool(const ZRPreferences&)> isDefault;
    std::function<QString(const ZRPreferences&)> value;
};

// The summary names a setting by its key, except where the application's property is named otherwise.
template <typename T>
Option defaultValueOption(const ZRPreference<T>& preference, const QString& name = QString())
{
    // Both lambdas hold a reference to the preference, not a copy, so it must outlive the table,
    // as the static preferences passed below do. A temporary would leave them dangling.
    return { name.isEmpty() ? preference.key() : name,
        [&preference](const ZRPreferences& store) { return preference.get(store) == preference.defaultValue(); },
        [&preference](const ZRPreferences& store) { return valueText(preference.get(store)); } };
}

// For settings that may be absent: having no value is the default, so any stored value is listed,
// whatever it is. As rows are printed only when a value is present, "nil" is just the fallback for
// the second read.
Option nullableValueOption(const QString& name, std::function<std::optional<QString>(const ZRPreferences&)> read)
{
    return { name, [read](const ZRPreferences& store) { return !read(store).has_value(); },
        [read](const ZRPreferences& store) { return read(store).value_or(QStringLiteral("nil")); } };
}

template <typename T>
Option nullableValueOption(const ZRPreference<std::optional<T>>& preference)
{
    // Turns the typed optional into an optional text, so that an absent value stays absent and
    // does not become an empty string. An optional integer 500 becomes "500".
    return nullableValueOption(preference.key(), [&preference](const ZRPreferences& store) -> std::optional<QString> {
        const std::optional<T> value = preference.get(store);
        return value ? std::optional<QString>(valueText(*value)) : std::nullopt;
    });
}

const QList<Option>& options()
{
    using E = ZREnginePreferences;
    using A = ZRApplicationPreferences;
    // Built on the first call, not at program start, when preferences defined in other source
    // files might not be constructed yet. The report prints the rows in this order, and a setting
    // without a row is missing from its changed part.
    static const QList<Option> table = {
        defaultValueOption(E::allowAV1InMP4),
        defaultValueOption(E::areChunkedDownloadsEnabled),
        defaultValueOption(E::automaticallyStartsDownloads),
        defaultValueOption(E::automaticallyRemoveCompletedDownloads),
        nullableValueOption(PTFFmpegLocator::customFFmpegPath),
        defaultValueOption(E::disableHLSAndDASHPostprocessing),
        defaultValueOption(E::downloadsSubtitles),
        defaultValueOption(E::downloadSubtitlesOnly),
        nullableValueOption(E::downloadThrottle),
        defaultValueOption(E::enableSABR),
        defaultValueOption(E::forceHLSAndDASHReencode),
        defaultValueOption(E::interruptLiveStreamsOnLowDiskSpace),
        defaultValueOption(E::keepsFilesOfFailedDownloads),
        defaultValueOption(E::keepOriginalSubtitlesFormat),
        defaultValueOption(E::maximumNumberOfConnectionsPerDownload),
        defaultValueOption(E::maxNumberOfConcurrentDownloads),
        // The configuration's description leaves the password out.
        nullableValueOption(QStringLiteral("proxy"), [](const ZRPreferences& store) -> std::optional<QString> {
            const auto proxy = E::proxy(store);
            return proxy ? std::optional<QString>(proxy->description()) : std::nullopt;
        }),
        defaultValueOption(A::putComputerToSleep, QStringLiteral("putComputerToSleepWhenDone")),
        defaultValueOption(E::quitWhenDone),
        defaultValueOption(E::runInAutomatedMode),
        defaultValueOption(E::sabrUsesInitialWebResponse),
        defaultValueOption(A::showIconInDockPreference, QStringLiteral("showIconInDock")),
        defaultValueOption(E::skipDuplicateDownloads),
        defaultValueOption(E::subtitleDownloadMode),
        defaultValueOption(E::usesNativeM3U8Downloads),
        defaultValueOption(E::usesTSForLiveStreams),
    };
    return table;
}

// The last support e-mail address, with how long ago the last report went out.
QString emailText(const ZRPreferences& store)
{
    const std::optional<QString> address = PTPreferences::lastEmailAddressUsed.get(store);
    if (!address)
        return QStringLiteral("nil");
    const std::optional<QDateTime> sent = PTPreferences::lastReportSentDate();
    if (!sent)
        return *address;
    // Seconds since the report. 90,000 ms give 90.0, which is shown as a time span; from 86,400
    // (one day) on, the date itself is shown. A date in the future gives a negative number and
    // also takes the first branch.
    const double elapsed = double(sent->msecsTo(QDateTime::currentDateTimeUtc())) / 1000.0;
    // The +0000 in the format is literal text, which holds only because the date is converted to
    // UTC first.
    const QString when = elapsed < 86400.0 ? ZRTime::timeString(elapsed, true, false, 100)
                                           : sent->toUTC().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss +0000"));
    return *address + QStringLiteral(" (") + when + QStringLiteral(")");
}

QString soundDescription(const SoundName& sound)
{
    const QString fileName = sound.fileName ? QStringLiteral("\"%1\"").arg(*sound.fileName) : QStringLiteral("nil");
    // Passing both texts in one arg() call fills the two places in a single pass, so a file name
    // that itself contains %2 is left as it is.
    return QStringLiteral("SoundName(fileName: %1, label: \"%2\")").arg(fileName, sound.label);
}

QString presetLine(const ZRPreference<std::optional<QString>>& preset, const ZRPreferences& store)
{
    return preset.key() + QStringLiteral(": ") + preset.get(store).value_or(QStringLiteral("nil"));
}

template <typename T>
QString line(const ZRPreference<T>& preference, const ZRPreferences& store)
{
    if constexpr (std::is_same_v<T, bool>)
        return preference.key() + QStringLiteral(": ") + boolText(preference.get(store));
    else
        return preference.key() + QStringLiteral(": ") + description(preference.get(store));
}
} // namespace

QString ZRApplicationPreferences::shortenedLogString(const ZRPreferences& store)
{
    using E = ZREnginePreferences;
    const QString fence = QStringLiteral("```");
    const QString digest = md5Digest(ZRBasicApplicationStateProvider::createBinaryMD5sApplicationStateItem().value);
    const QSize sizeLimit = E::customSizeLimit(store);
    const QStringList head = {
        fence,
        QStringLiteral("==================== ") + digest + QStringLiteral(" =========================="),
        QStringLiteral("audioFormat: ") + description(E::audioFormatPreference.get(store)),
        QStringLiteral("customSizeLimit: (width: %1, height: %2)").arg(sizeLimit.width()).arg(sizeLimit.height()),
        QStringLiteral("fileNameFormat: ") + E::fileNameFormat(store),
        line(E::forceMP4Downloads, store),
        PTPreferences::lastEmailAddressUsed.key() + QStringLiteral(": ") + emailText(store),
        presetLine(E::vantilePreset, store),
        line(E::postprocessingPreference, store),
        line(E::preferMP4Downloads, store),
        line(E::qualitySelectionPreference, store),
        line(E::sabrUsesInitialWebResponse, store) + QStringLiteral(" @ ") + QString::number(E::sabrSeed.get(store)),
        line(E::stitchMultiPartDownloadsWithVantile, store),
        presetLine(stitchingVantilePreset, store),
        QStringLiteral("-----"),
    };
    QStringList changed;
    for (const Option& option : options()) {
        if (!option.isDefault(store))
            changed.append(option.name + QStringLiteral(": ") + option.value(store));
    }
    // With nothing changed, changed.join() is empty and the report ends with "-----", a blank line
    // and the closing fence. The fence must stay on its own line to close the block.
    return head.join(QLatin1Char('\n')) + QLatin1Char('\n') + changed.join(QLatin1Char('\n')) + QLatin1Char('\n') + fence;
}

QVariantMap ZRApplicationPreferences::dictionaryRepresentation(const ZRPreferences& store)
{
    // The engine's map comes first because insert() replaces the value of a key that is already
    // there, so the application's entry wins. The store's own dictionaryRepresentation() must not
    // be called here: with the hook installed it would lead back to this function.
    QVariantMap map = ZREnginePreferences::corePreferencesDictionaryRepresentation(store);
    const qint64 sorting = queueSorting.get(store);
    const std::optional<QString> ffmpeg = PTFFmpegLocator::customFFmpegPath.get(store);
    map.insert(QStringLiteral("customFFmpegBinary"), ffmpeg.value_or(QStringLiteral("nil")));
    map.insert(QStringLiteral("didWarnAboutNoVantilePresets"), didWarnAboutNoVantilePresets.get(store));
    map.insert(QStringLiteral("disableGrid"), disableGrid.get(store));
    map.insert(QStringLiteral("disableThumbnails"), disableThumbnails.get(store));
    map.insert(QStringLiteral("lastEmailAddressUsed"), emailText(store));
    map.insert(QStringLiteral("putComputerToSleepWhenDone"), putComputerToSleep.get(store));
    // Only criteria 1 and 2 exist besides the default.
    map.insert(QStringLiteral("queueSorting"), sorting == 1 || sorting == 2 ? sorting : qint64(0));
    // Only 1 means descending; 0 and any other stored number read as ascending.
    map.insert(QStringLiteral("queueSortingDirection"),
        queueSortingDirection.get(store) == 1 ? QStringLiteral("descending") : QStringLiteral("ascending"));
    map.insert(QStringLiteral("showTrovikInMenuBar"), showTrovikInMenuBar.get(store));
    map.insert(QStringLiteral("showIconInDock"), showIconInDockPreference.get(store));
    map.insert(QStringLiteral("soundFailureName"), soundDescription(failureSound(store)));
    map.insert(QStringLiteral("soundSuccessfulName"), soundDescription(successfulSound(store)));
    // The guided-extraction core keeps no options of its own yet.
    map.insert(QStringLiteral("userGuidedExtractionOptions"), QVariantMap());
    return map;
}

void ZRApplicationPreferences::installDictionaryRepresentation(ZRPreferences& store)
{
    // The lambda captures nothing and works on the store it is given, so the hook does not tie one
    // store to another.
    store.setDictionaryRepresentationHook([](const ZRPreferences& self) { return dictionaryRepresentation(self); });
}
