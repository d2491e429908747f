/*
 * Copies a file into a folder chosen by its kind, below the configured library or the desktop's
 * video folder. addFile() checks the source, builds and creates the target folder, turns the title
 * into a file name, then tries numbered names until a copy succeeds. Failures are logged and
 * reported as an absent result. The copy runs on the calling thread, so a large file holds the
 * caller up until it is done.
 */
#include "PlomtideUI/PTMediaAppsAppleScriptSupport.h"

#include "ZRCore/ZRFilePath.h"
#include "ZRCore/ZRLocalization.h"
#include "ZRCore/ZRLog.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace {
// File systems limit a name to 255 bytes; this leaves room for a number and the extension.
constexpr qsizetype maximumSegmentBytes = 200;

// The longest prefix of whole code points that fits in `maximumBytes` of UTF-8.
QString cutToBytes(const QString& text, qsizetype maximumBytes)
{
    // `bytes` counts UTF-8 while `kept` counts UTF-16 units. With a limit of 200, a title of 67
    // three-byte characters would need 201 bytes, so 66 characters (198 bytes) are kept.
    qsizetype bytes = 0;
    qsizetype kept = 0;
    while (kept < text.size()) {
        // A surrogate pair is taken as one step of two units, since cutting between them would
        // leave half a character.
        const qsizetype length = text.at(kept).isHighSurrogate() && kept + 1 < text.size() ? 2 : 1;
        bytes += QStringView(text).mid(kept, length).toUtf8().size();
        if (bytes > maximumBytes)
            break;
        kept += length;
    }
    return text.left(kept);
}

// A title becomes one harmless path segment: no separators, no hidden or parent names.
QString safeSegment(const QString& text, const QString& fallback)
{
    // "AC/DC" becomes "AC-DC" and stays one folder level; a title of dots alone ends up empty and
    // takes the fallback.
    QString segment = text;
    segment.replace(u'/', u'-').replace(u'\\', u'-').remove(QChar(u'\0'));
    segment = segment.simplified();
    while (segment.startsWith(u'.'))
        segment.remove(0, 1);
    // The cut can land just after a space, hence the trim that follows it.
    segment = cutToBytes(segment, maximumSegmentBytes).trimmed();
    return segment.isEmpty() ? fallback : segment;
}
} // namespace

QList<PTMediaAppsAppleScriptSupport::VideoKind> PTMediaAppsAppleScriptSupport::allCases()
{
    return { VideoKind::Movie, VideoKind::MusicVideo, VideoKind::HomeVideo, VideoKind::TVShow, VideoKind::Podcast, VideoKind::Music };
}

QString PTMediaAppsAppleScriptSupport::label(VideoKind kind)
{
    switch (kind) {
    case VideoKind::Movie: return Localized("Movie");
    case VideoKind::MusicVideo: return Localized("Music Video");
    case VideoKind::HomeVideo: return Localized("Home Video");
    case VideoKind::TVShow: return Localized("TV Show");
    case VideoKind::Podcast: return Localized("Podcast");
    case VideoKind::Music: return Localized("Music");
    }
    return {};
}

QString PTMediaAppsAppleScriptSupport::folderName(VideoKind kind)
{
    // These names are not localized, unlike label(), so the same folder is found again after a
    // change of interface language.
    switch (kind) {
    case VideoKind::Movie: return QStringLiteral("Movies");
    case VideoKind::MusicVideo: return QStringLiteral("Music Videos");
    case VideoKind::HomeVideo: return QStringLiteral("Home Videos");
    case VideoKind::TVShow: return QStringLiteral("TV Shows");
    case VideoKind::Podcast: return QStringLiteral("Podcasts");
    case VideoKind::Music: return QStringLiteral("Music");
    }
    return QStringLiteral("Movies");
}

QString PTMediaAppsAppleScriptSupport::libraryFolder()
{
    // A stored empty string counts as absent; otherwise the kind folders would be created relative
    // to the working directory.
    if (const std::optional<QString> folder = mediaLibraryFolder.get(); folder && !folder->isEmpty())
        return *folder;
    return QStandardPaths::writableLocation(QStandardPaths::MoviesLocation);
}

std::optional<QString> PTMediaAppsAppleScriptSupport::addFile(const QString& filePath, VideoKind kind, const QString& /*playlist*/,
    const QString& name, const QString& /*genre*/, const QString& showName)
{
    const QFileInfo source(filePath);
    if (!source.isFile()) {
        ZRLog(QStringLiteral("Cannot add a missing file to the media library: ") + filePath);
        return std::nullopt;
    }

    QString folder = QDir(libraryFolder()).filePath(folderName(kind));
    // Only TV shows get a folder per show; with a blank show name the file goes straight into "TV
    // Shows".
    if (kind == VideoKind::TVShow && !showName.trimmed().isEmpty())
        folder = ZRFilePath::inFolder(folder, safeSegment(showName, QStringLiteral("Untitled")));
    if (!QDir().mkpath(folder)) {
        ZRLog(QStringLiteral("Cannot create the media library folder ") + folder);
        return std::nullopt;
    }

    const QString baseName = safeSegment(name, QStringLiteral("Untitled"));
    // Only the last suffix is carried over: "clip.part.mp4" gives ".mp4".
    const QString suffix = source.suffix().isEmpty() ? QString() : QStringLiteral(".") + source.suffix();
    // QFile::copy never replaces an existing file, so a taken name simply moves on to the next.
    for (int attempt = 1; attempt < 1000; ++attempt) {
        // With the title "Trip" and an mp4 source the names tried are "Trip.mp4", "Trip 2.mp4" and
        // so on up to "Trip 999.mp4".
        const QString candidate = ZRFilePath::inFolder(folder,
            attempt == 1 ? baseName + suffix : QStringLiteral("%1 %2%3").arg(baseName).arg(attempt).arg(suffix));
        if (QFileInfo::exists(candidate))
            continue;
        if (QFile::copy(filePath, candidate))
            return candidate;
        // If the candidate exists now, the name was taken between the check and the copy, and the
        // next number is worth trying. If it does not, the copy failed for another reason, such as
        // a full disk, that a new name would not cure.
        if (!QFileInfo::exists(candidate))
            break;
    }
    ZRLog(QStringLiteral("Could not copy the file into the media library: ") + filePath);
    return std::nullopt;
}
