/*
 * Runs one job at a time through the stages Idle, Probing and Converting. start() has ffprobe
 * describe the input, probed() makes a plan of the answer, convert() lets ffmpeg write a ".part"
 * file and converted() moves that into place. Both programs share one runner, so the stage tells
 * whose result has arrived. Subtitles need no plan and go from begin() straight to convert(). A
 * job ends in end(), which returns to Idle before it emits finished.
 */
#include "TrovikCore/postprocessing/ZRPostprocessor.h"

#include "TrovikCore/postprocessing/ZRConversionLeftovers.h"
#include "ZRCore/ZRFilePath.h"
#include "ZRCore/ZRLocalization.h"
#include "ZRCore/ZRLog.h"

#include <QFileInfo>
#include <cstdio>

namespace {
QString ffmpegFileArgument(const QString& path) { return QStringLiteral("file:") + QFileInfo(path).absoluteFilePath(); }
} // namespace

ZRPostprocessor::ZRPostprocessor(const ZRFFmpegLocator::Tools& tools, QObject* parent)
    : QObject(parent)
    , m_tools(tools)
{
    connect(&m_runner, &ZRFFmpegRunner::finished, this, &ZRPostprocessor::runnerFinished);
    connect(&m_runner, &ZRFFmpegRunner::progress, this, [this](double seconds) {
        // Reports from the probe are ignored, and an unknown length gives no progress at all. 30
        // of 120 seconds is 0.25; a time past the probed length stays at 1.
        if (m_stage == Stage::Converting && m_duration > 0)
            emit progress(qBound(0.0, seconds / m_duration, 1.0));
    });
}

ZRPostprocessor::~ZRPostprocessor()
{
    // Deleted while converting: ffmpeg goes with the runner, its partial output with us.
    if (m_stage == Stage::Converting && !m_partialPath.isEmpty())
        QFile::remove(m_partialPath);
    ZRConversionLeftovers::forget(m_leftoverNote);
}

QString ZRPostprocessor::outputPath(const QString& inputPath, const QString& extension)
{
    const QFileInfo input(inputPath);
    const QString folder = input.absolutePath();
    const QString base = input.completeBaseName();
    QString candidate = ZRFilePath::inFolder(folder, base + u'.' + extension);
    // Same name means converting in place, as with clip.mp4 to MP4: converted() relies on getting
    // the input path back here to replace the original.
    if (candidate == input.absoluteFilePath())
        return candidate;
    // A name is also taken while its ".part" exists, so two jobs do not write to one file. With
    // clip.mp4 present, "clip 2.mp4" is tried next, then "clip 3.mp4".
    for (int number = 2; QFileInfo::exists(candidate) || QFileInfo::exists(candidate + QLatin1String(".part")); ++number)
        candidate = ZRFilePath::inFolder(folder, QStringLiteral("%1 %2.%3").arg(base).arg(number).arg(extension));
    return candidate;
}

bool ZRPostprocessor::begin(const QString& inputPath, int timeoutMs)
{
    // False has two meanings: here a job is already running and no signal follows, while for a
    // missing file below fail() has already emitted finished. Callers just return in both cases.
    if (m_stage != Stage::Idle)
        return false;
    m_request = Request();
    // Kept absolute because converted() compares it with the absolute path from outputPath().
    m_request.inputPath = QFileInfo(inputPath).absoluteFilePath();
    m_request.timeoutMs = timeoutMs;
    m_duration = 0;
    m_finalPath.clear();
    // Cleared before anything can fail, or fail() would remove a path left from the previous job.
    m_partialPath.clear();
    m_stage = Stage::Probing;
    if (!QFileInfo(m_request.inputPath).isFile()) {
        fail(Localized("The file to convert does not exist."));
        return false;
    }
    return true;
}

void ZRPostprocessor::start(const Request& request)
{
    const Request copy = request;
    if (!begin(copy.inputPath, copy.timeoutMs))
        return;
    // Set only after begin(), which resets m_request.
    m_request.operation = copy.operation;
    m_request.options = copy.options;
    m_runner.start(m_tools.ffprobe, ZRMediaProbe::arguments(m_request.inputPath), m_request.timeoutMs);
}

void ZRPostprocessor::convertSubtitles(const QString& inputPath, bool keepOriginalFormat)
{
    if (!begin(inputPath, 0))
        return;
    // Nothing to convert, so the original is the result. finished is emitted before this call
    // returns; connect to it first.
    if (keepOriginalFormat || QFileInfo(m_request.inputPath).suffix().compare(QLatin1String("srt"), Qt::CaseInsensitive) == 0) {
        Result result;
        result.succeeded = true;
        result.outputPath = m_request.inputPath;
        end(result);
        return;
    }
    convert({ QStringLiteral("-map"), QStringLiteral("0:s:0") }, QStringLiteral("srt"), QStringLiteral("srt"));
}

void ZRPostprocessor::cancel()
{
    if (m_stage != Stage::Idle)
        m_runner.cancel();
}

void ZRPostprocessor::runnerFinished(const ZRFFmpegRunner::Result& result)
{
    if (m_stage == Stage::Probing)
        probed(result);
    else if (m_stage == Stage::Converting)
        converted(result);
}

void ZRPostprocessor::probed(const ZRFFmpegRunner::Result& result)
{
    const std::optional<ZRMediaProbe::Info> info = result.succeeded ? ZRMediaProbe::parse(result.standardOutput) : std::nullopt;
    if (!info) {
        fail(Localized("The file could not be read as media: %1")
                 .arg(result.errorText.isEmpty() ? Localized("no streams found") : result.errorText));
        return;
    }
    m_duration = info->duration;
    const ZRPostprocessingPlan plan = ZRPostprocessingPlan::make(*info, m_request.operation, m_request.options);
    if (!plan.isPossible()) {
        fail(plan.errorText);
        return;
    }
    // This starts the runner again from inside its own finished signal, so the runner must be
    // ready for start() when it emits. The time limit begins anew for the conversion.
    convert(plan.streamArguments, plan.fileExtension, plan.muxer);
}

void ZRPostprocessor::convert(const QStringList& streamArguments, const QString& extension, const QString& muxer)
{
    m_stage = Stage::Converting;
    m_finalPath = outputPath(m_request.inputPath, extension);
    m_partialPath = m_finalPath + QLatin1String(".part");
    // outputPath() does not look for a ".part" when converting in place, so one from an earlier
    // run may be here.
    QFile::remove(m_partialPath);
    QStringList arguments { "-hide_banner", "-nostdin", "-nostats", "-v", "error", "-progress", "pipe:1",
                            "-i", ffmpegFileArgument(m_request.inputPath) };
    arguments += streamArguments;
    // The muxer is named because ffmpeg cannot tell the format from a name ending in ".part".
    arguments += { "-f", muxer, "-y", ffmpegFileArgument(m_partialPath) };
    ZRDebugLog::log(QStringLiteral("Postprocessing %1 to %2").arg(QFileInfo(m_request.inputPath).fileName(), extension));
    m_leftoverNote = ZRConversionLeftovers::remember(m_partialPath);
    m_runner.start(m_tools.ffmpeg, arguments, m_request.timeoutMs);
}

void ZRPostprocessor::converted(const ZRFFmpegRunner::Result& result)
{
    if (!result.succeeded) {
        fail(result.cancelled ? result.errorText : Localized("The conversion failed: %1").arg(result.errorText));
        return;
    }
    // The result replaces the original only once it is whole, in one step: removing the original
    // first would lose it when the rename then fails.
    const bool replacesOriginal = m_finalPath == m_request.inputPath;
    // std::rename() replaces an existing file, which the in-place case needs. QFile::rename()
    // refuses to, so a file that has meanwhile appeared under the new name survives and the job
    // fails instead.
    const bool saved = replacesOriginal
        ? std::rename(QFile::encodeName(m_partialPath).constData(), QFile::encodeName(m_finalPath).constData()) == 0
        : QFile::rename(m_partialPath, m_finalPath);
    if (!saved) {
        fail(Localized("The converted file could not be saved."));
        return;
    }
    // After an in-place conversion the input path names the new file, and removing it would delete
    // the result.
    if (!replacesOriginal)
        QFile::remove(m_request.inputPath);
    Result done;
    done.succeeded = true;
    done.outputPath = m_finalPath;
    end(done);
}

void ZRPostprocessor::fail(const QString& errorText)
{
    if (!m_partialPath.isEmpty())
        QFile::remove(m_partialPath);
    Result result;
    result.errorText = errorText;
    result.originalKept = QFileInfo::exists(m_request.inputPath);
    ZRLog(QStringLiteral("Postprocessing failed: %1").arg(errorText));
    end(result);
}

void ZRPostprocessor::end(Result result)
{
    ZRConversionLeftovers::forget(std::exchange(m_leftoverNote, QString()));
    // Idle is set before the signal, so a slot may start the next job at once; nothing here
    // touches the members afterwards.
    m_stage = Stage::Idle;
    emit finished(result);
}
