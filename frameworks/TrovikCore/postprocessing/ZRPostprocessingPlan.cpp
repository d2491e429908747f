/*
 * Chooses the ffmpeg stream arguments, extension and muxer for a probed file, without running
 * anything. make() sends MP4 to videoPlan() and the other operations to audioPlan(); both map the
 * wanted streams first, then add copy or encode options by codec. A file without a suitable stream
 * gives a plan with only errorText set, so isPossible() must be asked before the rest is used.
 */
#include "TrovikCore/postprocessing/ZRPostprocessingPlan.h"

#include "ZRCore/ZRLocalization.h"

namespace {

using Plan = ZRPostprocessingPlan;

// The index counts all streams of the file, as ffprobe does, so index 2 gives "-map 0:2". Once a
// map is given, ffmpeg stops choosing streams itself, and unmapped ones stay out of the result.
QStringList mapStream(const ZRMediaProbe::Stream& stream) { return { QStringLiteral("-map"), QStringLiteral("0:%1").arg(stream.index) }; }

bool fitsMP4Video(const QString& codec, const Plan::Options& options)
{
    return codec == QLatin1String("h264") || codec == QLatin1String("hevc") || (codec == QLatin1String("av1") && options.allowAV1InMP4);
}

bool fitsMP4Audio(const QString& codec)
{
    static const QStringList codecs { "aac", "mp3", "alac", "ac3", "eac3" };
    return codecs.contains(codec);
}

const QStringList& encodeAAC()
{
    static const QStringList arguments { "-c:a", "aac", "-b:a", "192k" };
    return arguments;
}

// The container that takes an audio stream unchanged: extension and muxer.
std::pair<QString, QString> audioContainer(const QString& codec)
{
    // Codecs missing here fall through to Matroska audio, which takes nearly anything: "wmav2"
    // gives "mka".
    static const QHash<QString, std::pair<QString, QString>> containers {
        { "aac", { "m4a", "mp4" } },   { "alac", { "m4a", "mp4" } }, { "mp3", { "mp3", "mp3" } },
        { "opus", { "opus", "opus" } }, { "vorbis", { "ogg", "ogg" } }, { "flac", { "flac", "flac" } },
        { "ac3", { "ac3", "ac3" } },   { "eac3", { "eac3", "eac3" } },
    };
    if (codec.startsWith(QLatin1String("pcm_")))
        return { QStringLiteral("wav"), QStringLiteral("wav") };
    return containers.value(codec, { QStringLiteral("mka"), QStringLiteral("matroska") });
}

Plan videoPlan(const ZRMediaProbe::Info& info, const Plan::Options& options)
{
    Plan plan;
    plan.fileExtension = QStringLiteral("mp4");
    plan.muxer = QStringLiteral("mp4");
    const std::optional<ZRMediaProbe::Stream> video = info.video();
    const std::optional<ZRMediaProbe::Stream> audio = info.audio();
    if (!video && !audio) {
        plan.errorText = Localized("The file holds neither video nor audio.");
        return plan;
    }
    // Either stream may be missing; a file with audio alone still becomes an MP4.
    if (video) {
        plan.streamArguments += mapStream(*video);
        if (!options.forceReencode && fitsMP4Video(video->codec, options)) {
            plan.streamArguments += { "-c:v", "copy" };
            if (video->codec == QLatin1String("hevc"))
                plan.streamArguments += { "-tag:v", "hvc1" }; // the tag players expect in MP4
        } else {
            // The pixel format is fixed because libx264 would otherwise keep a 10-bit or 4:4:4
            // source as it is, which many players cannot decode.
            plan.streamArguments += { "-c:v", "libx264", "-preset", "veryfast", "-crf", "20", "-pix_fmt", "yuv420p" };
        }
    }
    if (audio) {
        plan.streamArguments += mapStream(*audio);
        if (!options.forceReencode && fitsMP4Audio(audio->codec)) {
            plan.streamArguments += { "-c:a", "copy" };
            // Transport streams carry AAC with an ADTS header on each frame, while MP4 keeps the
            // configuration once in its own header. The filter converts between the two; encoded
            // audio does not need it.
            if (audio->codec == QLatin1String("aac") && info.formatName.contains(QLatin1String("mpegts")))
                plan.streamArguments += { "-bsf:a", "aac_adtstoasc" };
        } else {
            plan.streamArguments += encodeAAC();
        }
    }
    // Moves the index to the front of the file after writing, so playback can begin before the
    // whole file is loaded.
    plan.streamArguments += { "-movflags", "+faststart" };
    return plan;
}

Plan audioPlan(const ZRMediaProbe::Info& info, Plan::Operation operation, const Plan::Options& options)
{
    Plan plan;
    const std::optional<ZRMediaProbe::Stream> audio = info.audio();
    if (!audio) {
        plan.errorText = Localized("The file holds no audio.");
        return plan;
    }
    plan.streamArguments = mapStream(*audio);
    plan.streamArguments += QStringLiteral("-vn");
    const bool copy = !options.forceReencode;
    switch (operation) {
    case Plan::Operation::AudioM4A:
        plan.fileExtension = QStringLiteral("m4a");
        plan.muxer = QStringLiteral("mp4");
        // Only AAC is copied; other codecs, ALAC among them, are encoded to AAC.
        if (copy && audio->codec == QLatin1String("aac")) {
            plan.streamArguments += { "-c:a", "copy" };
            if (info.formatName.contains(QLatin1String("mpegts")))
                plan.streamArguments += { "-bsf:a", "aac_adtstoasc" };
        } else {
            plan.streamArguments += encodeAAC();
        }
        break;
    case Plan::Operation::AudioMP3:
        plan.fileExtension = QStringLiteral("mp3");
        plan.muxer = QStringLiteral("mp3");
        if (copy && audio->codec == QLatin1String("mp3"))
            plan.streamArguments += { "-c:a", "copy" };
        else
            plan.streamArguments += { "-c:a", "libmp3lame", "-q:a", "2" };
        break;
    // Reached for AudioSourceFormat, since make() sends MP4 elsewhere. The stream is copied
    // whatever forceReencode says, and the container follows the codec: "opus" gives an .opus
    // file.
    default:
        std::tie(plan.fileExtension, plan.muxer) = audioContainer(audio->codec);
        plan.streamArguments += { "-c:a", "copy" };
        break;
    }
    return plan;
}

} // namespace

bool ZRPostprocessingPlan::copiesOnly() const
{
    // Looks at neighbouring pairs: "-c:v copy -c:a aac" fails at the second pair. An empty list,
    // as in a plan that is not possible, answers true.
    for (qsizetype i = 0; i + 1 < streamArguments.size(); ++i) {
        if (streamArguments.at(i).startsWith(QLatin1String("-c:")) && streamArguments.at(i + 1) != QLatin1String("copy"))
            return false;
    }
    return true;
}

ZRPostprocessingPlan ZRPostprocessingPlan::make(const ZRMediaProbe::Info& info, Operation operation, const Options& options)
{
    if (operation == Operation::MP4)
        return videoPlan(info, options);
    return audioPlan(info, operation, options);
}
