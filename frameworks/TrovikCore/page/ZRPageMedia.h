#pragma once

#include <QList>
#include <QString>
#include <QUrl>
#include <optional>

// What a web page offers to download. Each item is one piece of media (one download);
// its sources are the renditions of that piece (qualities to choose from).
struct ZRPageMedia {
    enum class Kind { Video, Audio, HLS, DASH };

    struct Source {
        QUrl url;
        Kind kind = Kind::Video;
        QString mimeType;   // as the page states it, lower case; may be empty
        int width = 0;      // 0: unknown
        int height = 0;
        QString label;      // the page's own name for the rendition ("720p", "HD")

        friend bool operator==(const Source&, const Source&) = default;
    };

    struct SubtitleTrack {
        QUrl url;
        QString kind;       // "subtitles" or "captions"
        QString languageCode;
        QString label;
        bool isDefault = false;

        friend bool operator==(const SubtitleTrack&, const SubtitleTrack&) = default;
    };

    struct Item {
        QString title;                   // empty: use the page's title
        QUrl imageURL;
        std::optional<double> duration;  // seconds
        QList<Source> sources;
        QList<SubtitleTrack> subtitles;
    };

    QString title;
    QUrl imageURL;
    std::optional<double> duration;
    QList<Item> items;
    // True when a manifest asks for a key system: such media cannot be saved.
    bool isProtected = false;

    bool isEmpty() const { return items.isEmpty(); }
};
