#pragma once

#include "TrovikCore/media/ZRSubtitleFormat.h"

#include <QJsonObject>
#include <QString>
#include <QUrl>
#include <optional>

// One subtitle track a download offers.
struct ZRSubtitleQuality {
    QString languageCode;   // e.g. "en"
    QString name;           // as the site labels it; the track's title
    QUrl url;
    bool isAutomatic = false;
    ZRSubtitleFormat format;
    int sortKey = 0;        // greater first in menus
    // In the by-title mode: whether the engine downloads this track.
    bool isEnabled = false;

    // The title, else the language, else the format's name.
    QString displayTitle() const;

    QJsonObject toJson() const;
    static std::optional<ZRSubtitleQuality> fromJson(const QJsonObject& object);

    friend bool operator==(const ZRSubtitleQuality&, const ZRSubtitleQuality&) = default;
};
