/*
 * Resolves both tools through one lookup, which tries the custom path first and PATH second.
 * Nothing is cached, so a changed preference counts from the next call.
 */
#include "PlomtideCore/PTFFmpegLocator.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace {
bool isExecutableFile(const QString& path)
{
    const QFileInfo info(path);
    // Directories often carry the execute bit too, hence the file test.
    return info.isFile() && info.isExecutable();
}
} // namespace

std::optional<QString> PTFFmpegLocator::ffmpegPath() { return resolve(QStringLiteral("ffmpeg")); }

std::optional<QString> PTFFmpegLocator::ffprobePath() { return resolve(QStringLiteral("ffprobe")); }

std::optional<QString> PTFFmpegLocator::resolve(const QString& toolName)
{
    if (const std::optional<QString> custom = customFFmpegPath.get(); custom && !custom->isEmpty()) {
        const QFileInfo customInfo(*custom);
        // With /opt/ff/bin/ffmpeg chosen, a request for ffprobe tries /opt/ff/bin/ffprobe.
        const QString candidate = toolName == QLatin1String("ffmpeg")
            ? customInfo.absoluteFilePath()
            : customInfo.absoluteDir().filePath(toolName);
        if (isExecutableFile(candidate))
            return candidate;
    }
    const QString installed = QStandardPaths::findExecutable(toolName);
    if (installed.isEmpty())
        return std::nullopt;
    return installed;
}
