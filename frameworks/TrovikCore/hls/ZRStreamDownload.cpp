#include "TrovikCore/hls/ZRStreamDownload.h"

#include "Platform/NamedPipeWriter.h"
#include "TrovikCore/postprocessing/ZRFFmpegRunner.h"
#include "TrovikCore/postprocessing/ZRMediaProbe.h"
#include "ZRCore/ZRLocalization.h"
#include "ZRCore/ZRLog.h"

#include <QDir>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QSaveFile>
#include <QScopedValueRollback>
#include <QStandardPaths>
#include <QThreadPool>
#include <QUuid>
#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr qint64 pipeChunk = 1024 * 1024;
// ffmpeg is kept this far ahead at most, so a slow ffmpeg never makes us hold much.
constexpr qint64 pipeBacklog = 4 * 1024 * 1024;

// A long stream's segment file is removed while we still read it, so its blocks are freed when we
// close it: tens of milliseconds for a large file, just as the download ends. That last close
// goes to a worker thread.
void closeElsewhere(QFile& file)
{
    const int spare = file.isOpen() ? ::fcntl(file.handle(), F_DUPFD_CLOEXEC, 0) : -1;
    file.close();
    if (spare >= 0)
        QThreadPool::globalInstance()->start([spare] { ::close(spare); });
}

QString fileArgument(const QString& path) { return QStringLiteral("file:") + QFileInfo(path).absoluteFilePath(); }

// At level "info" ffmpeg ends with what it wrote of each kind, which with the last progress report
// checks the file without a probe of its own.
QStringList commonArguments()
{
    return { QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"), QStringLiteral("info"), QStringLiteral("-nostats"),
        QStringLiteral("-progress"), QStringLiteral("pipe:1") };
}

// What outputArguments() writes, as ffprobe names it.
const QString writtenFormat = QStringLiteral("mov,mp4,m4a,3gp,3g2,mj2");

// Before each input when there are several: ffmpeg reads each on a thread of its own, and with
// its small default queue the muxer keeps finding one empty and sleeping, which made a join of
// picture and sound many times slower than reading them. A single input is read on ffmpeg's main
// thread; the option would give it a reading thread too, and handing every packet across made a
// one-track remux nearly twice as slow.
QStringList inputQueue(qsizetype inputs)
{
    if (inputs < 2)
        return {};
    return { QStringLiteral("-thread_queue_size"), QStringLiteral("512") };
}

QStringList outputArguments(const QString& outputPath)
{
    return { QStringLiteral("-c"), QStringLiteral("copy"), QStringLiteral("-f"), QStringLiteral("mp4"), QStringLiteral("-y"),
        fileArgument(outputPath) };
}

// The streams a track gives the output; a muxed track may lack either.
QStringList mapsOf(ZRStreamDownload::TrackKind kind, int input)
{
    const QString video = QStringLiteral("%1:v:0").arg(input);
    const QString audio = QStringLiteral("%1:a:0").arg(input);
    switch (kind) {
    case ZRStreamDownload::TrackKind::Video:
        return { QStringLiteral("-map"), video };
    case ZRStreamDownload::TrackKind::Audio:
        return { QStringLiteral("-map"), audio };
    case ZRStreamDownload::TrackKind::Muxed:
        break;
    }
    return { QStringLiteral("-map"), video + u'?', QStringLiteral("-map"), audio + u'?' };
}

// A line of ffmpeg's concat list; the quote is the one character its quoting needs escaped.
QByteArray concatLine(const QString& path)
{
    QString quoted = QFileInfo(path).absoluteFilePath();
    quoted.replace(u'\'', QLatin1String("'\\''"));
    return QStringLiteral("file '%1'\n").arg(quoted).toUtf8();
}

} // namespace

ZRStreamDownload::ZRStreamDownload(QNetworkAccessManager* network, QObject* parent)
    : QObject(parent)
    , m_network(network)
{
}

ZRStreamDownload::~ZRStreamDownload()
{
    if (!m_ended) {
        m_ended = true;
        stopEverything();
        QFile::remove(m_request.outputPath);
    }
    removeJoinFiles();
}

void ZRStreamDownload::start(const Request& request)
{
    m_request = request;
    if (m_request.tracks.isEmpty()) {
        end(Outcome::Failed, Localized("The stream has nothing to download."));
        return;
    }
    if (m_request.tracks.size() > 1 && (!m_request.joinsWithFFmpeg || !m_request.tools)) {
        end(Outcome::Failed, ZRFFmpegLocator::notFoundMessage());
        return;
    }
    m_tracks.resize(m_request.tracks.size());
    // Tracks are joined while they arrive; ffmpeg is there before the first segment.
    if (pipesEveryTrack())
        startPipe();
    if (m_ended)
        return;
    // Picture and sound apart share the download's connections.
    const std::shared_ptr<ZRSegmentSlots> segmentSlots = m_request.tracks.size() > 1
        ? std::make_shared<ZRSegmentSlots>(m_request.segmentOptions.maximumConcurrentSegments)
        : nullptr;
    for (qsizetype index = 0; index < m_request.tracks.size(); ++index) {
        const Track& track = m_request.tracks.at(index);
        auto* segments = new ZRHLSSegmentDownloader(m_network, this);
        m_tracks[index].segments = segments;
        connect(segments, &ZRHLSSegmentDownloader::progress, this, [this, index](qint64 written, qint64 known, qint64) {
            Running& running = m_tracks[index];
            running.written = written;
            running.known = known;
            if (running.segments)
                running.resume = running.segments->resumePoint();
            qint64 allWritten = 0, allKnown = 0, bytes = 0;
            for (const Running& each : std::as_const(m_tracks)) {
                allWritten += each.written;
                allKnown += each.known;
                bytes += each.resume.bytesWritten;
            }
            emit progress(allWritten, allKnown, bytes);
            if (m_piping)
                feedPipe();
        });
        connect(segments, &ZRHLSSegmentDownloader::finished, this,
            [this, index](const ZRHLSSegmentDownloader::Result& result) { trackFinished(int(index), result); });
        ZRHLSSegmentDownloader::Options options = m_request.segmentOptions;
        options.resumeFrom = track.resumeFrom;
        options.segments = track.segments;
        options.playlistSource = track.playlistSource;
        options.segmentSlots = segmentSlots;
        if (track.resumeFrom)
            m_tracks[index].resume = *track.resumeFrom;
        segments->start(track.playlistURL, track.partialPath, options);
        if (m_ended)
            return;
    }
}

void ZRStreamDownload::stop()
{
    m_stopped = true;
    for (const Running& running : std::as_const(m_tracks))
        if (running.segments)
            running.segments->stop();
}

void ZRStreamDownload::setStopDate(const std::optional<QDateTime>& stopDate)
{
    for (const Running& running : std::as_const(m_tracks))
        if (running.segments)
            running.segments->setStopDate(stopDate);
}

bool ZRStreamDownload::isLive() const
{
    return std::any_of(m_tracks.cbegin(), m_tracks.cend(), [](const Running& running) { return running.segments && running.segments->isLive(); });
}

QList<ZRHLSSegmentDownloader::ResumePoint> ZRStreamDownload::resumePoints() const
{
    QList<ZRHLSSegmentDownloader::ResumePoint> points;
    for (const Running& running : m_tracks)
        points.append(running.segments ? running.segments->resumePoint() : running.resume);
    return points;
}

void ZRStreamDownload::trackFinished(int index, const ZRHLSSegmentDownloader::Result& result)
{
    Running& running = m_tracks[index];
    ZRDebugLog::log(QStringLiteral("Stream track %1 fetched: %2 segments").arg(index).arg(result.segmentsWritten));
    if (running.segments) {
        running.resume = running.segments->resumePoint();
        running.duration = running.segments->streamDuration();
        running.segments->deleteLater();
    }
    running.segments = nullptr;
    running.done = true;
    if (m_ended)
        return;
    if (result.outcome == ZRHLSSegmentDownloader::Outcome::Failed) {
        end(Outcome::Failed, result.errorText, result.isProtected);
        return;
    }
    if (result.outcome == ZRHLSSegmentDownloader::Outcome::Stopped) {
        // One track of a recording ended: the others end at the same point.
        m_stopped = true;
        stop();
    }
    if (!std::all_of(m_tracks.cbegin(), m_tracks.cend(), [](const Running& each) { return each.done; }))
        return;
    if (m_piping) {
        feedPipe();
        return;
    }
    // Stopping one track ends the others from inside this call, so the last of them gets here
    // first; the join must start once, or two ffmpeg runs write the same file.
    if (std::exchange(m_joining, true))
        return;
    if (!m_request.joinsWithFFmpeg) {
        // The segments are the file: it is moved into place and checked like a joined one.
        QFile::remove(m_request.outputPath);
        if (!QFile::rename(m_request.tracks.first().partialPath, m_request.outputPath)) {
            end(Outcome::Failed, Localized("The file could not be moved to %1.").arg(m_request.outputPath));
            return;
        }
        check();
        return;
    }
    startJoin();
}

bool ZRStreamDownload::pipesEveryTrack() const
{
    if (!m_request.joinsWithFFmpeg || !m_request.tools)
        return false;
    // One input per track: kinds in several parts are joined after the download instead.
    QList<TrackKind> kinds;
    for (const Track& track : m_request.tracks) {
        if (kinds.contains(track.kind) || track.part != m_request.tracks.first().part)
            return false;
        kinds.append(track.kind);
    }
    return true;
}

void ZRStreamDownload::startPipe()
{
    m_piping = true;
    m_ffmpeg = new ZRFFmpegRunner(this);
    m_ffmpeg->setFeedsInput(true);
    connect(m_ffmpeg, &ZRFFmpegRunner::inputTaken, this, &ZRStreamDownload::feedPipe);
    connect(m_ffmpeg, &ZRFFmpegRunner::finished, this,
        &ZRStreamDownload::ffmpegFinished);
    QStringList arguments = commonArguments();
    QStringList maps;
    const QString pipeFolder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    for (qsizetype index = 0; index < m_request.tracks.size(); ++index) {
        Running& running = m_tracks[index];
        running.pipeSource = std::make_shared<QFile>(m_request.tracks.at(index).partialPath);
        if (index == 0) {
            arguments << inputQueue(m_request.tracks.size()) << QStringLiteral("-i") << QStringLiteral("pipe:0");
        } else {
            auto* pipe = new Platform::NamedPipeWriter(this);
            const QString path = QDir(pipeFolder.isEmpty() ? QDir::tempPath() : pipeFolder)
                                     .filePath(QStringLiteral("trovik-%1.fifo").arg(QUuid::createUuid().toString(QUuid::Id128)));
            if (!pipe->create(path)) {
                const QString reason = pipe->errorString();
                delete pipe;
                end(Outcome::JoiningFailed, Localized("The stream could not be joined into one file: %1").arg(reason));
                return;
            }
            connect(pipe, &Platform::NamedPipeWriter::taken, this, &ZRStreamDownload::feedPipe);
            running.namedPipe = pipe;
            arguments << inputQueue(m_request.tracks.size()) << QStringLiteral("-i") << fileArgument(path);
        }
        maps << mapsOf(m_request.tracks.at(index).kind, int(index));
    }
    // ffmpeg waiting on a named pipe that has all we fetched waits for the download, not for itself.
    m_ffmpeg->setWaitsForCaller([this] {
        return std::any_of(m_tracks.cbegin(), m_tracks.cend(),
            [](const Running& running) { return running.namedPipe && running.namedPipe->pending() == 0; });
    });
    m_ffmpeg->start(m_request.tools->ffmpeg, arguments + maps + outputArguments(m_request.outputPath));
}

void ZRStreamDownload::feedPipe()
{
    // A named pipe says it took bytes from inside our write to it; the loop below goes on by itself.
    if (!m_ffmpeg || m_ended || m_feeding)
        return;
    const QScopedValueRollback<bool> feeding(m_feeding, true);
    for (Running& running : m_tracks) {
        feedTrack(running);
        if (!m_ffmpeg || m_ended)
            return;
    }
}

void ZRStreamDownload::feedTrack(Running& running)
{
    QFile& source = *running.pipeSource;
    if (!source.isOpen() && !source.open(QIODevice::ReadOnly))
        return; // not created yet; the first segment's progress feeds again
    const auto pending = [&] { return running.namedPipe ? running.namedPipe->pending() : m_ffmpeg->pendingInput(); };
    // The segment file holds the segments written so far (earlier runs' included).
    const qint64 available = running.resume.bytesWritten;
    while (running.fed < available && pending() < pipeBacklog) {
        if (!source.seek(running.fed))
            break;
        const QByteArray chunk = source.read(qMin(pipeChunk, available - running.fed));
        if (chunk.isEmpty())
            break;
        running.fed += chunk.size();
        if (running.namedPipe)
            running.namedPipe->write(chunk);
        else
            m_ffmpeg->writeInput(chunk);
    }
    if (running.done && running.fed >= available) {
        if (running.namedPipe)
            running.namedPipe->close();
        else
            m_ffmpeg->closeInput();
    }
}

void ZRStreamDownload::startJoin()
{
    const QStringList arguments = joinArguments();
    if (arguments.isEmpty())
        return;
    m_ffmpeg = new ZRFFmpegRunner(this);
    connect(m_ffmpeg, &ZRFFmpegRunner::finished, this,
        &ZRStreamDownload::ffmpegFinished);
    m_ffmpeg->start(m_request.tools->ffmpeg, arguments);
}

QStringList ZRStreamDownload::joinArguments()
{
    // One input per kind; a kind in several parts is read through a concat list.
    QList<TrackKind> kinds;
    QHash<int, QStringList> partsOfKind;
    QList<Track> ordered = m_request.tracks;
    std::stable_sort(ordered.begin(), ordered.end(), [](const Track& a, const Track& b) { return a.part < b.part; });
    for (const Track& track : std::as_const(ordered)) {
        if (!kinds.contains(track.kind))
            kinds.append(track.kind);
        partsOfKind[int(track.kind)].append(track.partialPath);
    }
    QStringList arguments = commonArguments();
    arguments << QStringLiteral("-nostdin");
    QStringList maps;
    for (qsizetype input = 0; input < kinds.size(); ++input) {
        const QStringList parts = partsOfKind.value(int(kinds.at(input)));
        if (parts.size() == 1) {
            arguments << inputQueue(kinds.size()) << QStringLiteral("-i") << fileArgument(parts.first());
        } else {
            const QString listPath = m_request.outputPath + QStringLiteral(".%1.txt").arg(input);
            QSaveFile list(listPath);
            QByteArray lines = "ffconcat version 1.0\n";
            for (const QString& part : parts)
                lines += concatLine(part);
            if (!list.open(QIODevice::WriteOnly) || list.write(lines) != lines.size() || !list.commit()) {
                end(Outcome::JoiningFailed, Localized("The file could not be written: %1").arg(list.errorString()));
                return {};
            }
            m_joinFiles.append(listPath);
            arguments << QStringLiteral("-f") << QStringLiteral("concat") << QStringLiteral("-safe") << QStringLiteral("0")
                      << inputQueue(kinds.size()) << QStringLiteral("-i") << fileArgument(listPath);
        }
        maps << mapsOf(kinds.at(input), int(input));
    }
    return arguments + maps + outputArguments(m_request.outputPath);
}

void ZRStreamDownload::ffmpegFinished(const ZRFFmpegRunner::Result& result)
{
    const bool succeeded = result.succeeded;
    ZRDebugLog::log(QStringLiteral("Stream joined by ffmpeg: %1").arg(succeeded ? QStringLiteral("ok") : result.errorText));
    if (m_ffmpeg)
        m_ffmpeg->deleteLater();
    m_ffmpeg = nullptr;
    if (m_ended)
        return;
    const bool allFetched = std::all_of(m_tracks.cbegin(), m_tracks.cend(), [](const Running& each) { return each.done; });
    if (!succeeded || !allFetched) {
        // The segments stay: a retry continues from them and joins again.
        end(Outcome::JoiningFailed, Localized("The stream could not be joined into one file: %1")
                                        .arg(succeeded ? Localized("ffmpeg ended before the stream did.") : result.errorText));
        return;
    }
    // What ffmpeg says it wrote settles a success; anything else is left to ffprobe, so a file
    // is never called wrong on a reading of ffmpeg's log alone.
    const std::optional<ZRMediaProbe::Info> written
        = ZRMediaProbe::fromWriteReport(result.standardErrorTail, result.standardOutput, writtenFormat);
    if (written && !problemWith(*written)) {
        ZRDebugLog::log(QStringLiteral("Stream checked by ffmpeg's report"));
        removePartialFiles();
        end(Outcome::Completed, {}, false, written->formatName);
        return;
    }
    check();
}

std::optional<QString> ZRStreamDownload::problemWith(const ZRMediaProbe::Info& info) const
{
    ZRStreamCheck::Expectation expected = m_request.expected;
    if (!expected.duration) {
        const bool allKnown = std::all_of(m_tracks.cbegin(), m_tracks.cend(), [](const Running& each) { return each.duration.has_value(); });
        for (const Running& each : std::as_const(m_tracks))
            if (allKnown)
                expected.duration = std::max(expected.duration.value_or(0), *each.duration);
    }
    if (m_stopped)
        expected.duration.reset();
    return ZRStreamCheck::problem(info, expected);
}

void ZRStreamDownload::removePartialFiles()
{
    for (const Track& track : std::as_const(m_request.tracks))
        if (track.partialPath != m_request.outputPath)
            QFile::remove(track.partialPath);
}

void ZRStreamDownload::check()
{
    if (!m_request.tools) {
        removePartialFiles();
        end(Outcome::Completed);
        return;
    }
    m_probe = new ZRFFmpegRunner(this);
    connect(m_probe, &ZRFFmpegRunner::finished, this, [this](const ZRFFmpegRunner::Result& result) {
        std::exchange(m_probe, nullptr)->deleteLater();
        ZRDebugLog::log(QStringLiteral("Stream checked by ffprobe"));
        if (m_ended)
            return;
        const std::optional<ZRMediaProbe::Info> info = result.succeeded ? ZRMediaProbe::parse(result.standardOutput) : std::nullopt;
        removePartialFiles();
        if (!info) {
            end(Outcome::CheckFailed, Localized("The downloaded file cannot be read: %1").arg(result.errorText));
            return;
        }
        if (const std::optional<QString> problem = problemWith(*info)) {
            ZRLog(QStringLiteral("Stream check failed for %1: %2").arg(QFileInfo(m_request.outputPath).fileName(), *problem));
            end(Outcome::CheckFailed, *problem, false, info->formatName);
            return;
        }
        end(Outcome::Completed, {}, false, info->formatName);
    });
    m_probe->start(m_request.tools->ffprobe, ZRMediaProbe::arguments(m_request.outputPath));
}

void ZRStreamDownload::end(Outcome outcome, const QString& errorText, bool isProtected, const QString& formatName)
{
    if (m_ended)
        return;
    m_ended = true;
    stopEverything();
    if (outcome == Outcome::Failed || outcome == Outcome::JoiningFailed)
        QFile::remove(m_request.outputPath);
    removeJoinFiles();
    emit finished({ outcome, errorText, isProtected, formatName });
}

void ZRStreamDownload::stopEverything()
{
    for (Running& running : m_tracks) {
        if (!running.segments)
            continue;
        ZRHLSSegmentDownloader* segments = running.segments;
        running.segments = nullptr;
        segments->disconnect(this);
        segments->stop();
        running.resume = segments->resumePoint();
        segments->deleteLater();
    }
    for (Running& running : m_tracks) {
        if (running.pipeSource)
            closeElsewhere(*running.pipeSource);
        delete running.namedPipe.data();
    }
    // Deleting a runner ends its process and waits for it, so nothing writes afterwards.
    delete m_ffmpeg.data();
    delete m_probe.data();
}

void ZRStreamDownload::removeJoinFiles()
{
    for (const QString& path : std::as_const(m_joinFiles))
        QFile::remove(path);
    m_joinFiles.clear();
}
