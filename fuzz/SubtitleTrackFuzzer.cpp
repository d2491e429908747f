// Subtitle tracks as pages and playlists name them: a language, a label and a format (a file
// extension or a MIME type). The saved file must sit beside its media file, whatever they say.
// The conversion to SRT itself is ffmpeg's.
#include "FuzzSupport.h"

#include "TrovikCore/media/ZRSubtitleSaver.h"

#include <QDir>
#include <QFileInfo>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzSupport::setUp();
    // Three fields, split at NUL bytes, so each can be anything else.
    const QList<QByteArray> fields = FuzzSupport::bytes(data, size).split('\0');
    ZRSubtitleQuality track;
    track.languageCode = QString::fromUtf8(fields.value(0));
    track.name = QString::fromUtf8(fields.value(1));
    track.format = ZRSubtitleFormat::fromExtensionOrMimeType(QString::fromUtf8(fields.value(2)));
    track.url = QUrl(QStringLiteral("https://media.example/subtitles/1"));
    (void)track.displayTitle();
    (void)track.format.stringValue();
    const std::optional<ZRSubtitleQuality> restored = ZRSubtitleQuality::fromJson(track.toJson());
    FUZZ_CHECK(restored && restored->format == track.format, track.format.fileExtension());

    const QString media = FuzzSupport::folder() + QStringLiteral("/Clip.mp4");
    for (const bool keepOriginalFormat : { false, true }) {
        const QString path = ZRSubtitleSaver::besidePath(media, track, keepOriginalFormat);
        FUZZ_CHECK(QFileInfo(path).absolutePath() == QDir(FuzzSupport::folder()).absolutePath(), path);
        FUZZ_CHECK(QFileInfo(path).fileName().startsWith(QLatin1String("Clip.")), path);
    }
    return 0;
}
