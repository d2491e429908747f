#pragma once

#include <QString>

// Settings values of the engine, stored and exchanged by raw value.

enum class ZRPostprocessingPreference : qint8 {
    None = 0,
    MP4 = 1,
    AudioOnly = 2,
    Vantile = 3,        // hand the file to the conversion application
    CustomScript = 4,
};

enum class ZRQualitySelectionPreference : qint16 {
    Best = 0,
    UHD4K = 4000,
    FullHD = 1080,
    HD = 720,
    SD480 = 480,
    SD360 = 360,
    SD240 = 240,
    SD144 = 144,
    Ask = -1,           // the best one, held for the user to confirm when there is a choice
    CustomSizeLimit = -2, // the best one within customSizeLimit
};

enum class AudioFormatPreference : qint8 {
    M4A = 0,
    MP3 = 1,
    SourceFormat = 2,
};

enum class ZRSubtitleDownloadMode : qint8 {
    SelectedTrack = 0,  // each download gets the one track chosen for it
    ByTitle = 1,        // every track whose title is in automaticSubtitleSelectionTitles
};

// The texts the settings summary prints for these values.
QString description(ZRPostprocessingPreference value);
QString description(ZRQualitySelectionPreference value);
QString description(AudioFormatPreference value);
