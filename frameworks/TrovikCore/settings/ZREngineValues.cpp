/*
 * Gives the engine's enum settings short text names. Named values map to fixed words, and a value
 * without a name is still printed as its number, so it stays recognisable.
 */
#include "TrovikCore/settings/ZREngineValues.h"

QString description(ZRPostprocessingPreference value)
{
    switch (value) {
    case ZRPostprocessingPreference::None: return QStringLiteral("none");
    case ZRPostprocessingPreference::MP4: return QStringLiteral("mp4");
    case ZRPostprocessingPreference::AudioOnly: return QStringLiteral("audioOnly");
    case ZRPostprocessingPreference::Vantile: return QStringLiteral("vantile");
    case ZRPostprocessingPreference::CustomScript: return QStringLiteral("customScript");
    }
    // Reached only by a value that matches no case, such as an integer cast to the enum.
    return QString::number(int(value));
}

QString description(ZRQualitySelectionPreference value)
{
    switch (value) {
    case ZRQualitySelectionPreference::Best: return QStringLiteral("best");
    case ZRQualitySelectionPreference::Ask: return QStringLiteral("ask");
    case ZRQualitySelectionPreference::CustomSizeLimit: return QStringLiteral("customSizeLimit");
    // The remaining values are taken as their number with a "p" behind it: 720 gives "720p".
    default: return QStringLiteral("%1p").arg(int(value));
    }
}

QString description(AudioFormatPreference value)
{
    switch (value) {
    case AudioFormatPreference::M4A: return QStringLiteral("m4a");
    case AudioFormatPreference::MP3: return QStringLiteral("mp3");
    case AudioFormatPreference::SourceFormat: return QStringLiteral("sourceFormat");
    }
    // As with postprocessing, an unnamed value ends up here as bare digits.
    return QString::number(int(value));
}
