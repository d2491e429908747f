/*
 * Joins the two paths found by PTFFmpegLocator into one Tools value; a missing ffprobe counts like
 * a missing ffmpeg, so callers never get half a pair.
 */
#include "TrovikCore/postprocessing/ZRFFmpegLocator.h"

#include "PlomtideCore/PTFFmpegLocator.h"
#include "ZRCore/ZRLocalization.h"

std::optional<ZRFFmpegLocator::Tools> ZRFFmpegLocator::locate()
{
    const std::optional<QString> ffmpeg = PTFFmpegLocator::ffmpegPath();
    const std::optional<QString> ffprobe = PTFFmpegLocator::ffprobePath();
    if (!ffmpeg || !ffprobe)
        return std::nullopt;
    return Tools { *ffmpeg, *ffprobe };
}

QString ZRFFmpegLocator::notFoundMessage()
{
    return Localized("ffmpeg was not found. Install it or choose its location in Settings.");
}
