/*
 * Downloads subtitle tracks one after another and writes each under its target name, converting to
 * SRT where that name asks for it. The save methods queue jobs in m_jobs and call next(), which
 * fetches the first; fetched() writes the body or hands it to convert(). Each path through a job
 * ends in endJob(), which removes it and calls next() again. Saved paths and errors gather in
 * m_result until the queue is empty and finished is emitted. A failed track adds an error and does
 * not stop the others.
 */
#include "TrovikCore/media/ZRSubtitleSaver.h"

#include "TrovikCore/postprocessing/ZRFFmpegLocator.h"
#include "TrovikCore/postprocessing/ZRPostprocessor.h"
#include "TrovikCore/settings/ZRFileNameBuilder.h"
#include "TrovikCore/transfer/ZRResourceFetch.h"
#include "ZRCore/ZRLocalization.h"
#include "ZRCore/ZRLog.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <cstdio>

namespace {
constexpr qint64 subtitleLimit = 8 * 1024 * 1024;

struct RegisteredLoader {
    bool (*accepts)(const ZRSubtitleQuality&);
    ZRSubtitleSaver::Loader loader;
};

// A static inside the function is built at first use, so a loader can be registered while other
// static objects are still being set up.
QList<RegisteredLoader>& loaders()
{
    static QList<RegisteredLoader> registered;
    return registered;
}

// QSaveFile writes to a temporary file and replaces the target only in commit(). After a failed or
// short write the target is as it was, so a reserved name is still empty and release() can remove
// it.
bool writeWhole(const QString& path, const QByteArray& data)
{
    QSaveFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(data) == data.size() && file.commit();
}

// A reserved name still empty is ours to give back; anything else there is kept.
void release(const QString& reservedPath)
{
    // An empty path is no file, so the result of a failed reservation may be passed here.
    const QFileInfo file(reservedPath);
    if (file.isFile() && !file.isSymLink() && file.size() == 0)
        QFile::remove(reservedPath);
}
} // namespace

ZRSubtitleSaver::ZRSubtitleSaver(QNetworkAccessManager* network, QObject* parent)
    : QObject(parent)
    , m_network(network)
{
}

ZRSubtitleSaver::~ZRSubtitleSaver()
{
    // A job stays in the list while it runs, so the name of the one under way is given back too.
    for (const Job& job : std::as_const(m_jobs))
        if (job.reserved)
            release(job.targetPath);
}

QString ZRSubtitleSaver::besideName(const QString& mediaPath, const ZRSubtitleQuality& track, bool keepOriginalFormat)
{
    const QFileInfo media(mediaPath);
    QString label = track.languageCode.isEmpty() ? track.name : track.languageCode;
    // The label comes from the page: one clean segment of the name, nothing more.
    if (!label.isEmpty())
        label = ZRFileNameBuilder::cleanedSegment(label.left(40));
    const QString extension = track.format.savedFileExtension(keepOriginalFormat);
    // For "Talk.part1.mp4", language "en" and SRT this gives "Talk.part1.en.srt". The arg() with
    // several arguments fills all places in one pass, so a "%2" within the media name stays as
    // text.
    return label.isEmpty() ? QStringLiteral("%1.%2").arg(media.completeBaseName(), extension)
                           : QStringLiteral("%1.%2.%3").arg(media.completeBaseName(), label, extension);
}

// A loader is known by its function: registering it again changes nothing, not even its accepts
// test.
void ZRSubtitleSaver::registerLoader(bool (*accepts)(const ZRSubtitleQuality&), Loader loader)
{
    const bool known = std::any_of(loaders().cbegin(), loaders().cend(), [loader](const RegisteredLoader& registered) { return registered.loader == loader; });
    if (!known)
        loaders().append({ accepts, loader });
}

void ZRSubtitleSaver::saveBeside(const QList<ZRSubtitleQuality>& tracks, const QString& mediaPath, const QByteArray& referer,
    bool keepOriginalFormat)
{
    m_referer = referer;
    const QString folder = QFileInfo(mediaPath).absolutePath();
    for (const ZRSubtitleQuality& track : tracks)
        addReserved(track, folder, besideName(mediaPath, track, keepOriginalFormat));
    // Runs after all names are reserved. With no job queued, finished is emitted before this call
    // returns, so connect to it first.
    next();
}

void ZRSubtitleSaver::saveTo(const ZRSubtitleQuality& track, const QString& filePath, const QByteArray& referer)
{
    m_referer = referer;
    // Not reserved: the path may hold a file of the user, which is replaced on success and must
    // not be removed on failure.
    m_jobs.append({ track, QFileInfo(filePath).absoluteFilePath(), false });
    next();
}

void ZRSubtitleSaver::saveAsNew(const ZRSubtitleQuality& track, const QString& filePath, const QByteArray& referer)
{
    m_referer = referer;
    const QFileInfo file(filePath);
    addReserved(track, file.absolutePath(), file.fileName());
    next();
}

// Every name is taken when the save is asked for, not when its track arrives: saves under way
// at the same time never share one.
void ZRSubtitleSaver::addReserved(const ZRSubtitleQuality& track, const QString& folder, const QString& fileName)
{
    const QString path = ZRFileNameBuilder::reserveUniqueTargetPath(folder, fileName);
    if (path.isEmpty())
        m_result.errors.append(Localized("The subtitles could not be written to %1.").arg(QDir(folder).filePath(fileName)));
    else
        m_jobs.append({ track, path, true });
}

// Ends the first job; a reserved name it did not fill is given back.
void ZRSubtitleSaver::endJob(const QString& savedPath)
{
    const Job job = m_jobs.takeFirst();
    if (!savedPath.isEmpty())
        m_result.savedFiles.append(savedPath);
    // The saved file may have another name than the job. If "Talk.en.srt" was reserved but
    // "Talk.en.vtt" was kept, the empty "Talk.en.srt" is removed here.
    if (job.reserved && savedPath != job.targetPath)
        release(job.targetPath);
    next();
}

void ZRSubtitleSaver::next()
{
    if (m_jobs.isEmpty()) {
        // The result is emptied before the signal goes out, so a save started from a connected
        // slot begins with a fresh one.
        Q_EMIT finished(std::exchange(m_result, {}));
        return;
    }
    // A copy, because the completion outlives this call and endJob() takes the job out of the
    // list.
    const Job job = m_jobs.first();
    const auto completion = [this, job](const ZRResourceFetchResult& result) {
        if (result.ok) {
            fetched(job, result.body);
            return;
        }
        m_result.errors.append(Localized("The subtitles \"%1\" could not be downloaded: %2").arg(job.track.displayTitle(), result.errorMessage));
        endJob({});
    };
    // The first loader that accepts the track wins, so the order of registration counts; the plain
    // fetch is for tracks none of them takes.
    for (const RegisteredLoader& registered : std::as_const(loaders())) {
        if (registered.accepts(job.track)) {
            registered.loader(m_network, job.track.url, m_referer, this, completion);
            return;
        }
    }
    ZRResourceFetch::fetch(m_network, job.track.url, m_referer, this, completion, subtitleLimit);
}

void ZRSubtitleSaver::fetched(const Job& stated, const QByteArray& body)
{
    // An address whose extension names no known format: the content tells, and the extension
    // chosen for the file stays.
    Job job = stated;
    if (!job.track.format.hasParser()) {
        const std::optional<ZRSubtitleFormat> sniffed = ZRSubtitleFormat::detectSubtitlesFormat(body);
        if (!sniffed) {
            m_result.errors.append(Localized("The subtitles \"%1\" are in a format Trovik does not know.").arg(job.track.displayTitle()));
            ++m_result.unrecognised;
            endJob({});
            return;
        }
        // Only the format used for the conversion changes; the target path was settled when the
        // save was asked for.
        job.track.format = *sniffed;
    }
    // The suffix of the target decides, not a setting, so a name chosen by the user, such as
    // "x.SRT", is honoured too.
    const bool wantsSRT = QFileInfo(job.targetPath).suffix().compare(QLatin1String("srt"), Qt::CaseInsensitive) == 0;
    if (!wantsSRT || job.track.format.isSRT()) {
        if (writeWhole(job.targetPath, body)) {
            endJob(job.targetPath);
        } else {
            m_result.errors.append(Localized("The subtitles could not be written to %1.").arg(job.targetPath));
            endJob({});
        }
        return;
    }
    // ffmpeg reads the track from a file named for its own format.
    const QFileInfo target(job.targetPath);
    const QString originalName = target.completeBaseName() + u'.' + job.track.format.fileExtension();
    // The original lies beside the target under a name of its own, so a "Talk.en.vtt" already
    // there is not overwritten.
    const QString original = ZRFileNameBuilder::reserveUniqueTargetPath(target.absolutePath(), originalName);
    if (original.isEmpty() || !writeWhole(original, body)) {
        release(original);
        m_result.errors.append(Localized("The subtitles could not be written to %1.").arg(target.dir().filePath(originalName)));
        endJob({});
        return;
    }
    convert(job, original);
}

// The converted file takes the job's name in one step: over its own reservation, or over the file the
// user chose in a save panel, which has already asked whether to replace it.
bool ZRSubtitleSaver::moveInto(const QString& convertedPath, const Job& job)
{
    // std::rename replaces an existing file, which a reserved target always is; QFile::rename
    // would refuse.
    return std::rename(QFile::encodeName(convertedPath).constData(), QFile::encodeName(job.targetPath).constData()) == 0;
}

// Ends the job with the best file there is: the converted one under the job's name, else the
// converted one where it lies, else the original.
void ZRSubtitleSaver::convert(const Job& job, const QString& originalPath)
{
    const std::optional<ZRFFmpegLocator::Tools> tools = ZRFFmpegLocator::locate();
    if (!tools) {
        // A missing ffmpeg is only logged. The original counts as saved, and no error reaches the
        // result.
        ZRLog(QStringLiteral("Subtitles kept as %1: ffmpeg is missing").arg(QFileInfo(originalPath).fileName()));
        endJob(originalPath);
        return;
    }
    auto* postprocessor = new ZRPostprocessor(*tools, this);
    connect(postprocessor, &ZRPostprocessor::finished, this, [this, postprocessor, job, originalPath](const ZRPostprocessor::Result& result) {
        // Deleted later, since this runs inside the object's own signal. As a child of the saver
        // it also goes when the saver does.
        postprocessor->deleteLater();
        if (!result.succeeded) {
            m_result.errors.append(Localized("The subtitles \"%1\" could not be converted: %2").arg(job.track.displayTitle(), result.errorText));
            // One track can appear both among the errors and the saved files: the conversion
            // failed, but the original is still there to use.
            endJob(QFileInfo::exists(originalPath) ? originalPath : QString());
        } else if (result.outputPath == job.targetPath || moveInto(result.outputPath, job)) {
            endJob(job.targetPath);
        } else {
            // The name could not be taken over, so the converted file is reported where it is, and
            // endJob() gives back an unfilled reservation.
            endJob(result.outputPath);
        }
    });
    postprocessor->convertSubtitles(originalPath, false);
}
