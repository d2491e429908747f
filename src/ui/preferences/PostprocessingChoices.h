#pragma once

#include "TrovikCore/settings/ZREngineValues.h"
#include "ZRCoreUI/ZRAlert.h"

#include <QIcon>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// What both forms of the Postprocessing pane offer and how a choice is stored, so that the
// two forms always write the same keys for the same choice.
class PostprocessingChoices {
public:
    struct Preset {
        QString title;
        QString path;
    };

    // The icon of the pane in either form.
    static QIcon paneIcon();
    // Titles of the postprocessing options, in raw-value order.
    static QStringList optionTitles();
    // Titles of the audio formats, in raw-value order.
    static QStringList audioFormatTitles();
    // Titles of the media kinds, in the order of their cases.
    static QStringList mediaKindTitles();
    // The conversion program's presets, in the integration's order.
    static QList<Preset> presets();
    // Index into `presets` of the one `selected` names (by file name), or -1.
    static int indexOfPreset(const QList<Preset>& presets, const std::optional<QString>& selected);

    // Stores `option`; the hand-off to the conversion program without a preset to use is refused
    // and nothing is stored (false).
    static bool chooseOption(ZRPostprocessingPreference option);
    static void chooseAudioFormat(AudioFormatPreference format);
    static void choosePreset(const std::optional<QString>& presetPath);
    static void chooseAddsToMediaLibrary(bool adds);
    static void chooseMediaKind(int kind);
    static void chooseAV1InMP4(bool allowed);
    // Refused (false) without a preset, as the hand-off is.
    static bool chooseStitchMultiPartDownloads(bool stitch);

    static ZRAlert noPresetsAlert();
};
