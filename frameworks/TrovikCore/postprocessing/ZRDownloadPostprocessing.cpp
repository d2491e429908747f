/*
 * Takes a downloaded file through up to two steps: a conversion with ffmpeg, then a hand-off to
 * the user's script or the conversion program. start() stores the request, convertThenHandOff()
 * runs or skips the first step, and handOff() picks the second from the requested operation. Each
 * step's worker is held in m_job, and its finished signal moves the chain on. Results leave
 * through end(), which reports only while m_running is set, so nothing is reported after cancel().
 */
#include "TrovikCore/postprocessing/ZRDownloadPostprocessing.h"

#include "TrovikCore/postprocessing/ZRCustomScriptRunner.h"
#include "TrovikCore/postprocessing/ZRFFmpegLocator.h"
#include "TrovikCore/postprocessing/ZRFFmpegRunner.h"
#include "TrovikCore/postprocessing/ZRPostprocessor.h"
#include "TrovikCore/postprocessing/ZRVantileIntegration.h"
#include "TrovikCore/settings/ZREnginePreferences.h"
#include "ZRCore/ZRLocalization.h"
#include "ZRCore/ZRLog.h"

#include <QFileInfo>

namespace {
// One hour in milliseconds.
constexpr int vantileTimeoutMs = 60 * 60 * 1000;

// Chooses the ffmpeg step. An explicit MP4 or audio choice comes before remuxToMP4, so AudioOnly
// with the M4A setting gives AudioM4A even for a joined stream.
std::optional<ZRPostprocessor::Operation> ffmpegOperation(const ZRDownloadPostprocessing::Request& request)
{
    using Operation = ZRPostprocessor::Operation;
    if (request.operation == ZRPostprocessingPreference::MP4)
        return Operation::MP4;
    if (request.operation == ZRPostprocessingPreference::AudioOnly) {
        switch (ZREnginePreferences::audioFormatPreference.get()) {
        case AudioFormatPreference::M4A: return Operation::AudioM4A;
        case AudioFormatPreference::MP3: return Operation::AudioMP3;
        case AudioFormatPreference::SourceFormat: return Operation::AudioSourceFormat;
        }
    }
    // CustomScript and Vantile get here too: with remuxToMP4 set, the file is made an MP4 first
    // and the hand-off receives that MP4.
    if (request.remuxToMP4)
        return Operation::MP4;
    return std::nullopt;
}

bool handsOff(ZRPostprocessingPreference operation)
{
    return operation == ZRPostprocessingPreference::Vantile || operation == ZRPostprocessingPreference::CustomScript;
}
} // namespace

ZRDownloadPostprocessing::ZRDownloadPostprocessing(QObject* parent)
    : QObject(parent)
{
}

ZRDownloadPostprocessing::~ZRDownloadPostprocessing() { cancel(); }

bool ZRDownloadPostprocessing::hasWork(const Request& request)
{
    return ffmpegOperation(request) || handsOff(request.operation);
}

void ZRDownloadPostprocessing::start(const Request& request)
{
    if (m_running)
        return;
    // Set before any step runs, because a step can fail at once, for example when ffmpeg is not
    // found, and end() would drop that result. Connect to finished() before calling start().
    m_running = true;
    m_request = request;
    convertThenHandOff();
}

void ZRDownloadPostprocessing::cancel()
{
    // Cleared before the delete, so a signal sent while the job goes away reports nothing. m_job
    // is a QPointer and turns null once a finished job is deleted, which makes this harmless with
    // no job left.
    m_running = false;
    delete m_job;
}

void ZRDownloadPostprocessing::convertThenHandOff()
{
    const std::optional<ZRPostprocessor::Operation> operation = ffmpegOperation(m_request);
    if (!operation) {
        handOff(m_request.filePath);
        return;
    }
    // Looked up only once a conversion is needed, so a script alone works without ffmpeg.
    const std::optional<ZRFFmpegLocator::Tools> tools = ZRFFmpegLocator::locate();
    if (!tools) {
        end({ false, m_request.filePath, ZRFFmpegLocator::notFoundMessage() });
        return;
    }
    auto* postprocessor = new ZRPostprocessor(*tools, this);
    m_job = postprocessor;
    connect(postprocessor, &ZRPostprocessor::progress, this, &ZRDownloadPostprocessing::progress);
    connect(postprocessor, &ZRPostprocessor::finished, this, [this, postprocessor](const ZRPostprocessor::Result& result) {
        // Deleted later, because this runs inside the postprocessor's own signal. On failure an
        // empty path tells the receiver that the original was not kept.
        postprocessor->deleteLater();
        if (!result.succeeded)
            end({ false, result.originalKept ? m_request.filePath : QString(), result.errorText });
        else
            handOff(result.outputPath);
    });
    ZRPostprocessor::Request request;
    request.inputPath = m_request.filePath;
    request.operation = *operation;
    request.options.allowAV1InMP4 = ZREnginePreferences::allowAV1InMP4.get();
    // The re-encode setting counts only for joined streams; a plain MP4 request leaves it off.
    request.options.forceReencode = m_request.remuxToMP4 && ZREnginePreferences::forceHLSAndDASHReencode.get();
    postprocessor->start(request);
}

void ZRDownloadPostprocessing::handOff(const QString& filePath)
{
    // The other operations are complete by now and end with the path they were given, which is the
    // converted file if ffmpeg ran.
    if (m_request.operation == ZRPostprocessingPreference::CustomScript)
        runScript(filePath);
    else if (m_request.operation == ZRPostprocessingPreference::Vantile)
        runVantile(filePath);
    else
        end({ true, filePath, QString() });
}

void ZRDownloadPostprocessing::runScript(const QString& filePath)
{
    const std::optional<QString> script = ZREnginePreferences::customPostprocessingScriptPath.get();
    if (!script || script->isEmpty()) {
        end({ false, filePath, Localized("No custom postprocessing script is set.") });
        return;
    }
    auto* runner = new ZRCustomScriptRunner(this);
    m_job = runner;
    connect(runner, &ZRCustomScriptRunner::finished, this, [this, runner, filePath](const ZRCustomScriptRunner::Result& result) {
        runner->deleteLater();
        // The script had the file; whatever it did, the download's own file is where it was.
        end({ result.succeeded, filePath, result.succeeded ? QString() : result.errorText });
    });
    // The source is left empty when it equals the page, so the script can tell that there is no
    // separate link.
    const QString source = m_request.sourceURL == m_request.pageURL ? QString() : m_request.sourceURL.toString();
    runner->run(*script, { filePath, m_request.title, m_request.pageURL, source });
}

void ZRDownloadPostprocessing::runVantile(const QString& filePath)
{
    const QString program = ZRVantileIntegration::shared().applicationPath();
    if (program.isEmpty()) {
        end({ false, filePath, Localized("Vantile is not installed.") });
        return;
    }
    // A preset in the request wins over the one in the settings.
    const QStringList arguments = ZRVantileIntegration::arguments(filePath,
        m_request.vantilePreset ? m_request.vantilePreset : ZREnginePreferences::vantilePreset.get());
    // ZRFFmpegRunner takes any program and arguments, so it serves here for its time limit and
    // error summary.
    auto* runner = new ZRFFmpegRunner(this);
    m_job = runner;
    connect(runner, &ZRFFmpegRunner::finished, this, [this, runner, filePath](const ZRFFmpegRunner::Result& result) {
        runner->deleteLater();
        end({ result.succeeded, filePath, result.succeeded ? QString() : Localized("Vantile failed: %1").arg(result.errorText) });
    });
    ZRLog(QStringLiteral("Handing %1 to the conversion program").arg(QFileInfo(filePath).fileName()));
    runner->start(program, arguments, vantileTimeoutMs);
}

void ZRDownloadPostprocessing::end(const Result& result)
{
    if (!m_running)
        return;
    m_running = false;
    Q_EMIT finished(result);
}
