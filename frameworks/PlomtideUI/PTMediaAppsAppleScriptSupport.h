#pragma once

#include "ZRCore/ZRPreference.h"

#include <QList>
#include <QString>
#include <optional>

// Adds finished files to the user's media library. Here the library is a folder that the
// media applications watch: a copy goes into a subfolder per kind, and nothing there is replaced.
class PTMediaAppsAppleScriptSupport {
public:
    enum class VideoKind : int {
        Movie = 0,
        MusicVideo = 1,
        HomeVideo = 2,
        TVShow = 3,
        Podcast = 4,
        Music = 5, // audio
    };

    // Absent: the media library folder of the desktop (~/Videos) is used.
    static inline const ZRPreference<std::optional<QString>> mediaLibraryFolder { "PTMediaLibraryFolder", std::nullopt };

    static QList<VideoKind> allCases();
    static QString label(VideoKind kind);
    static QString libraryFolder();

    // Returns the path of the copy, or nothing when the file could not be added. `playlist` and
    // `genre` are accepted for the callers' sake; a folder has no place for them.
    static std::optional<QString> addFile(const QString& filePath, VideoKind kind, const QString& playlist,
        const QString& name, const QString& genre, const QString& showName);

private:
    static QString folderName(VideoKind kind);
};
