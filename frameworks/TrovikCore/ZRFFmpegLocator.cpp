/*
 * Looks up both tools and returns them as a pair; if either is missing, the result is empty.
 */
#include "TrovikCore/ZRFFmpegLocator.h"

#include "PlomtideCore/PTFFmpegLocator.h"

std::optional<ZRFFmpegLocator::Tools> ZRFFmpegLocator::locate()
{
    const std::optional<QString> ffmpeg = PTFFmpegLocator::ffmpegPath();
    const std::optional<QString> ffprobe = PTFFmpegLocator::ffprobePath();
    if (!ffmpeg || !ffprobe)
        return std::nullopt;
    return Tools { *ffmpeg, *ffprobe };
}
