#pragma once

#include <QJsonObject>
#include <QString>
#include <QUrl>
#include <optional>

// What is known about a download's media besides its bytes.
struct ZRDownloaderMetadata {
    struct PlaylistInformation {
        int index = 0;                  // 1-based
        int count = 0;
        std::optional<QString> title;
        bool isMultiPart = false;       // the parts of one video rather than a list of videos
        friend bool operator==(const PlaylistInformation&, const PlaylistInformation&) = default;
    };

    std::optional<QString> title;
    // Renaming sets the first; the second keeps extractors from replacing the title.
    bool hasCustomTitle = false;
    bool isTitleLocked = false;
    std::optional<QString> showName;
    std::optional<double> duration;     // seconds
    std::optional<QUrl> previewImageURL;
    std::optional<PlaylistInformation> playlistInformation;

    // Also what "Save Metadata JSON..." writes.
    QJsonObject dictionaryRepresentation() const;
    static ZRDownloaderMetadata fromJson(const QJsonObject& object);

    friend bool operator==(const ZRDownloaderMetadata&, const ZRDownloaderMetadata&) = default;
};
