#pragma once

#include <QString>
#include <QUrl>

// One subtitle track a download offers.
struct ZRSubtitleQuality {
    QString languageCode;   // e.g. "en"
    QString name;           // as the site labels it
    QUrl url;
    bool isAutomatic = false;

    friend bool operator==(const ZRSubtitleQuality&, const ZRSubtitleQuality&) = default;
};
