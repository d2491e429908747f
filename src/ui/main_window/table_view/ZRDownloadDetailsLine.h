#pragma once

#include "TrovikCore/downloader/ZRDownloader.h"

#include <QDateTime>
#include <QString>
#include <functional>
#include <optional>

// The row's details line: site, format and target, dimensions, duration, size and the time
// left of a timed recording, joined by en dashes.
class ZRDownloadDetailsLine {
public:
    static inline const QString separator = QStringLiteral(" \u2013 ");
    static inline const QString targetArrow = QStringLiteral(" \u2192 ");

    static QString text(const ZRDownloader& downloader, const QDateTime& now = QDateTime::currentDateTime());

    // "MP4", "MP4 → MP3": empty when the format is not known.
    static QString formatPart(const ZRDownloader& downloader);
    // Where postprocessing takes the file; none when it stays as it is.
    static std::optional<QString> targetName(const ZRDownloader& downloader, ZRVideoQuality::Format sourceFormat);

    // A download's own conversion preset, when it has one; without one (or without a
    // provider) the preset of the settings is named, else "No Preset Selected".
    using PresetNameProvider = std::function<std::optional<QString>(const ZRDownloader&)>;
    static void setConversionPresetNameProvider(PresetNameProvider provider);
};
