/*
 * Takes a stream download from its plan to the finished file. beginTransfer() asks the subclass
 * for the tracks, startTracks() gives each a partial file and hands them to a ZRStreamDownload,
 * and streamFinished() moves the joined file to its target or reports the failure. m_resume and
 * m_resumeIdentity carry what was fetched from one run to the next, and through writeJson() and
 * readJson() into a later session. The partial and joined paths derive from fileURL(), so files
 * under the old name have to be dealt with before that URL changes.
 */
#include "TrovikCore/hls/ZRStreamDownloader.h"

#include "TrovikCore/settings/ZREnginePreferences.h"
#include "TrovikCore/settings/ZRFileNameBuilder.h"
#include "TrovikCore/transfer/ZRNetworkAccess.h"
#include "TrovikCore/transfer/ZRProgressText.h"
#include "ZRCore/ZRLocalization.h"
#include "ZRCore/ZRLog.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>

namespace {

// Least time between two progress reports, so about four a second.
constexpr qint64 progressIntervalMs = 250;

ZRError protectedError() { return { ZRError::ErrorType::ProtectedContent, Localized("This stream is protected and cannot be downloaded.") }; }

QByteArray refererHeader(const ZRDownloader& downloader)
{
    return downloader.refererURL() ? downloader.refererURL()->toString(QUrl::FullyEncoded).toUtf8() : QByteArray();
}

// An empty path or a missing file is no error. A failed removal is logged and the caller goes on.
void removeIfThere(const QString& path)
{
    if (!path.isEmpty() && QFile::exists(path) && !QFile::remove(path))
        ZRLog(QStringLiteral("Could not remove the partial file %1").arg(path));
}

} // namespace

ZRStreamDownloader::~ZRStreamDownloader() = default;

QString ZRStreamDownloader::fileNamePathExtension() const
{
    // After the download: the container actually written.
    if (!m_writtenExtension.isEmpty())
        return m_writtenExtension;
    // Until then a forecast from the present settings, which streamFinished() corrects once the
    // container is known.
    return joinsWithFFmpeg() ? QStringLiteral("mp4") : QStringLiteral("ts");
}

bool ZRStreamDownloader::remuxesToMP4() const
{
    return ZREnginePreferences::forceHLSAndDASHReencode.get();
}

// Worked out afresh at each call from the settings, the live state and whether ffmpeg is found, so
// the answer can change during a download. startTracks() therefore fixes it in the request.
bool ZRStreamDownloader::joinsWithFFmpeg() const
{
    if (ZREnginePreferences::disableHLSAndDASHPostprocessing.get())
        return false;
    return !(isLiveRecording() && keepsLiveSegmentsAsTheyAre()) && ZRFFmpegLocator::locate().has_value();
}

// The first track uses the downloader's ordinary partial file, further ones are numbered: for
// "talk.mp4", index 1 gives "talk.mp4.track1.part".
QString ZRStreamDownloader::trackPartialPath(qsizetype index) const
{
    return index == 0 ? partialFilePath() : fileURL().toLocalFile() + QStringLiteral(".track%1.part").arg(index);
}

QString ZRStreamDownloader::joinedPath() const { return fileURL().toLocalFile() + QStringLiteral(".joined.part"); }

// Tells whether a new plan means the same tracks as the saved resume points. A listed track is
// named by its first segment and their number, so "a.m4s" with 120 segments gives "a.m4s+120", and
// a list that has grown to 121 no longer matches. The order of the tracks counts too.
QString ZRStreamDownloader::identityOf(const QList<ZRStreamDownload::Track>& tracks)
{
    QStringList parts;
    for (const ZRStreamDownload::Track& track : tracks) {
        if (track.playlistSource)
            parts.append(QStringLiteral("live:%1").arg(track.playlistURL.toString(QUrl::FullyEncoded)));
        else if (track.segments)
            parts.append(QStringLiteral("%1+%2").arg(track.segments->isEmpty() ? QString() : track.segments->first().uri.toString(QUrl::FullyEncoded))
                             .arg(track.segments->size()));
        else
            parts.append(track.playlistURL.toString(QUrl::FullyEncoded));
    }
    return parts.join(u' ');
}

void ZRStreamDownloader::beginTransfer()
{
    if (!selectedQuality()) {
        // Started without preparing (a saved queue, a page's rendition): read the stream first.
        finish(ZRError { ZRError::ErrorType::RetryableFailure, Localized("The stream has not been read yet.") });
        return;
    }
    // The number marks this request. If it is 1 and a pause raises the counter to 2, the answer to
    // request 1 is dropped below.
    const int planning = ++m_planning;
    planTracks([this, planning](const std::optional<Plan>& plan, const std::optional<ZRError>& error) {
        if (planning != m_planning || state() != State::Downloading)
            return;
        if (error || !plan) {
            finish(error.value_or(ZRError { ZRError::ErrorType::Unknown, Localized("The stream has nothing to download.") }));
            return;
        }
        startTracks(*plan);
    });
}

void ZRStreamDownloader::startTracks(Plan plan)
{
    // Ends the download before the resume points are touched, so a later attempt can still use
    // them.
    if (const std::optional<ZRError> error = chooseTarget()) {
        finish(error);
        return;
    }
    const QString identity = identityOf(plan.tracks);
    // Only the same tracks continue, and only while their files still hold what was fetched.
    const bool resumes = identity == m_resumeIdentity && m_resume.size() == plan.tracks.size();
    for (qsizetype index = 0; index < plan.tracks.size(); ++index) {
        ZRStreamDownload::Track& track = plan.tracks[index];
        track.partialPath = trackPartialPath(index);
        // Decided for each track by itself. With 5000 bytes on record, a file of 5200 continues,
        // while one of 4800 has lost data and its track starts anew.
        if (resumes && QFileInfo(track.partialPath).size() >= m_resume.at(index).bytesWritten)
            track.resumeFrom = m_resume.at(index);
    }
    ZRStreamDownload::Request request;
    request.tracks = plan.tracks;
    request.outputPath = joinedPath();
    // Sound and picture apart are joined even where a recording would keep its segments as they are.
    request.joinsWithFFmpeg = joinsWithFFmpeg() || (plan.tracks.size() > 1 && !ZREnginePreferences::disableHLSAndDASHPostprocessing.get());
    request.tools = ZRFFmpegLocator::locate();
    request.expected = plan.expected;
    // A setting of zero or less still asks for one connection.
    request.segmentOptions.maximumConcurrentSegments = limitedConnections(qMax(1, ZREnginePreferences::maximumNumberOfConnectionsPerDownload.get()));
    request.segmentOptions.stopDate = automaticStopDate();
    if (refererURL())
        request.segmentOptions.headers.append({ QByteArray("Referer"), refererHeader(*this) });
    m_trackCount = plan.tracks.size();
    m_resumeIdentity = identity;
    // Rebuilt to one entry per track, empty for those starting anew, so what writeJson() saves
    // before the first progress matches this run.
    m_resume.clear();
    for (const ZRStreamDownload::Track& track : std::as_const(request.tracks))
        m_resume.append(track.resumeFrom.value_or(ZRHLSSegmentDownloader::ResumePoint()));

    m_stream = new ZRStreamDownload(ZRNetworkAccess::manager(), this);
    // An invalid timer lets the first progress report through at once.
    m_sinceLastReport.invalidate();
    connect(m_stream, &ZRStreamDownload::progress, this, [this](qint64 written, qint64 known, qint64 bytes) {
        // Taken ahead of the throttle, so the saved points stay current when a report is skipped.
        // The last segment (written equal to known) is reported whatever the interval.
        if (m_stream)
            m_resume = m_stream->resumePoints();
        // Segments come many a second; the queue hears of them as often as of a file's bytes.
        if (m_sinceLastReport.isValid() && m_sinceLastReport.elapsed() < progressIntervalMs && written < known)
            return;
        m_sinceLastReport.start();
        const bool live = isLiveRecording();
        // 30 of 120 segments give 0.25. A live stream, or one with no segments known yet, has no
        // fraction and reports -1.
        const double fraction = live || known <= 0 ? -1 : double(written) / double(known);
        const QString text = live ? Localized("Recording – %1").arg(ZRProgressText::byteCountText(bytes)) : ZRProgressText::byteCountText(bytes);
        setProgress({ fraction, text }, { bytes, -1 });
    });
    connect(m_stream, &ZRStreamDownload::finished, this, &ZRStreamDownloader::streamFinished);
    m_stream->start(request);
}

void ZRStreamDownloader::streamFinished(const ZRStreamDownload::Result& result)
{
    if (m_stream) {
        m_resume = m_stream->resumePoints();
        // Deleted later because this slot runs inside the stream's own signal.
        m_stream->deleteLater();
    }
    // Cleared before the outcome is handled, so discardPartialData() below finds no stream to
    // suspend.
    m_stream = nullptr;
    if (state() != State::Downloading)
        return;
    using Outcome = ZRStreamDownload::Outcome;
    switch (result.outcome) {
    case Outcome::Failed:
        // Discarding also clears the resume points, so a retry begins from nothing. With the files
        // kept it continues from them.
        if (!ZREnginePreferences::keepsFilesOfFailedDownloads.get())
            discardPartialData();
        finish(result.isProtected ? protectedError() : ZRError { ZRError::ErrorType::RetryableFailure, result.errorText });
        return;
    case Outcome::JoiningFailed:
        // The segments stay whatever the setting: retrying joins them again without fetching.
        finish(ZRError { ZRError::ErrorType::Unknown, Localized("Postprocessing failed: %1").arg(result.errorText) });
        return;
    // Both outcomes leave a file at joinedPath(), so they share the naming and clean-up below.
    case Outcome::CheckFailed:
    case Outcome::Completed:
        break;
    }
    // The extension names the container ffprobe found (a fragmented-MP4 stream is no transport stream).
    const bool isMP4 = result.formatName.contains(QLatin1String("mp4"));
    // ffprobe lists several names for MP4 ("mov,mp4,m4a,..."), hence the search within the text. A
    // container that is neither keeps the suffix the target has.
    const bool isTS = result.formatName.contains(QLatin1String("mpegts"));
    QString target = fileURL().toLocalFile();
    const QString extension = isMP4 ? QStringLiteral("mp4") : isTS ? QStringLiteral("ts") : QFileInfo(target).suffix();
    if (extension != QFileInfo(target).suffix()) {
        const QFileInfo info(target);
        // The new name may be taken already, so it is made unique: "talk.mp4" holding a transport
        // stream becomes "talk.ts" or a free variant of it.
        target = ZRFileNameBuilder::uniqueTargetPath(info.absolutePath(), info.completeBaseName() + u'.' + extension);
    }
    m_resume.clear();
    m_resumeIdentity.clear();
    // Has to run before setFileURL(), which would change the names trackPartialPath() gives.
    for (qsizetype index = 0; index < m_trackCount; ++index)
        removeIfThere(trackPartialPath(index));
    if (result.outcome == Outcome::CheckFailed && !ZREnginePreferences::keepsFilesOfFailedDownloads.get()) {
        removeIfThere(joinedPath());
        finish(ZRError { ZRError::ErrorType::Unknown, result.errorText });
        return;
    }
    const QString joined = joinedPath();
    // QFile::rename() does not overwrite, so a file that has meanwhile appeared at the target ends
    // in this error and is not lost.
    if (!QFile::rename(joined, target)) {
        finish(ZRError { ZRError::ErrorType::DestinationUnavailable, Localized("The file could not be moved to %1.").arg(target) });
        return;
    }
    setFileURL(QUrl::fromLocalFile(target));
    m_writtenExtension = extension;
    // A file that failed the check but is kept has its final name by now, yet the download still
    // ends with the error.
    if (result.outcome == Outcome::CheckFailed) {
        finish(ZRError { ZRError::ErrorType::Unknown, result.errorText });
        return;
    }
    transferCompleted();
}

// Raising the counter drops a plan still on its way. The stream is disconnected before it is
// deleted, so ending it cannot call back into this object, and its resume points are read while it
// still exists. It is deleted at once, not later, so that discardPartialData() can remove the
// files straight afterwards.
void ZRStreamDownloader::suspendTransfer()
{
    ++m_planning;
    if (!m_stream)
        return;
    ZRStreamDownload* stream = m_stream;
    m_stream = nullptr;
    stream->disconnect(this);
    m_resume = stream->resumePoints();
    delete stream;
}

void ZRStreamDownloader::discardPartialData()
{
    suspendTransfer();
    if (!isFileLocationKnown())
        return;
    // At least one path is tried, since the track count is still zero before the first plan.
    for (qsizetype index = 0; index < qMax<qsizetype>(1, m_trackCount); ++index)
        removeIfThere(trackPartialPath(index));
    removeIfThere(joinedPath());
    // Cleared last, because suspendTransfer() has just filled the points from the running stream.
    m_resume.clear();
    m_resumeIdentity.clear();
}

void ZRStreamDownloader::automaticStopDateChanged()
{
    // Without a running stream nothing is lost: startTracks() reads the date when it builds the
    // request.
    if (m_stream)
        m_stream->setStopDate(automaticStopDate());
}

// True means the end was asked for. The recording then comes in through streamFinished() like any
// other result.
bool ZRStreamDownloader::endRecording()
{
    if (!m_stream || !isLiveRecording())
        return false;
    ZRLog(QStringLiteral("Ending the recording of %1").arg(uuid()));
    m_stream->stop();
    return true;
}

void ZRStreamDownloader::writeJson(QJsonObject& object) const
{
    if (!m_writtenExtension.isEmpty())
        object.insert(QStringLiteral("writtenExtension"), m_writtenExtension);
    // Points without an identity, or the reverse, could not be matched to a plan, so neither is
    // written alone.
    if (m_resume.isEmpty() || m_resumeIdentity.isEmpty())
        return;
    QJsonArray tracks;
    for (const ZRHLSSegmentDownloader::ResumePoint& point : m_resume)
        tracks.append(QJsonObject { { QStringLiteral("lastSequence"), point.lastSequence }, { QStringLiteral("segments"), point.segmentsWritten },
            { QStringLiteral("bytes"), point.bytesWritten }, { QStringLiteral("initSection"), point.initSectionKey } });
    object.insert(QStringLiteral("resume"), QJsonObject { { QStringLiteral("identity"), m_resumeIdentity }, { QStringLiteral("tracks"), tracks } });
}

void ZRStreamDownloader::readJson(const QJsonObject& object)
{
    m_writtenExtension = object.value(QStringLiteral("writtenExtension")).toString();
    const QJsonObject resume = object.value(QStringLiteral("resume")).toObject();
    m_resumeIdentity = resume.value(QStringLiteral("identity")).toString();
    m_resume.clear();
    for (const QJsonValue& value : resume.value(QStringLiteral("tracks")).toArray()) {
        const QJsonObject track = value.toObject();
        // A missing sequence reads as -1, since 0 is a possible sequence number. The other numbers
        // fall back to 0.
        m_resume.append({ track.value(QStringLiteral("lastSequence")).toInteger(-1), track.value(QStringLiteral("segments")).toInteger(),
            track.value(QStringLiteral("bytes")).toInteger(), track.value(QStringLiteral("initSection")).toString() });
    }
    // Lets discardPartialData() find the partial files of each track in a new session, before any
    // plan is made.
    m_trackCount = m_resume.size();
}
