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

namespace {
constexpr qint64 subtitleLimit = 8 * 1024 * 1024;

struct RegisteredLoader {
    bool (*accepts)(const ZRSubtitleQuality&);
    ZRSubtitleSaver::Loader loader;
};

QList<RegisteredLoader>& loaders()
{
    static QList<RegisteredLoader> registered;
    return registered;
}

bool writeWhole(const QString& path, const QByteArray& data)
{
    QSaveFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(data) == data.size() && file.commit();
}
} // namespace

ZRSubtitleSaver::ZRSubtitleSaver(QNetworkAccessManager* network, QObject* parent)
    : QObject(parent)
    , m_network(network)
{
}

QString ZRSubtitleSaver::besidePath(const QString& mediaPath, const ZRSubtitleQuality& track, bool keepOriginalFormat)
{
    const QFileInfo media(mediaPath);
    QString label = track.languageCode.isEmpty() ? track.name : track.languageCode;
    // The label comes from the page: one clean segment of the name, nothing more.
    if (!label.isEmpty())
        label = ZRFileNameBuilder::cleanedSegment(label.left(40));
    const QString extension = track.format.savedFileExtension(keepOriginalFormat);
    const QString name = label.isEmpty() ? QStringLiteral("%1.%2").arg(media.completeBaseName(), extension)
                                         : QStringLiteral("%1.%2.%3").arg(media.completeBaseName(), label, extension);
    return ZRFileNameBuilder::uniqueTargetPath(media.absolutePath(), name);
}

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
    for (const ZRSubtitleQuality& track : tracks)
        m_jobs.append({ track, besidePath(mediaPath, track, keepOriginalFormat) });
    next();
}

void ZRSubtitleSaver::saveTo(const ZRSubtitleQuality& track, const QString& filePath, const QByteArray& referer)
{
    m_referer = referer;
    m_jobs.append({ track, QFileInfo(filePath).absoluteFilePath() });
    next();
}

void ZRSubtitleSaver::next()
{
    if (m_jobs.isEmpty()) {
        Q_EMIT finished(std::exchange(m_result, {}));
        return;
    }
    const Job job = m_jobs.first();
    const auto completion = [this, job](const ZRResourceFetchResult& result) {
        if (result.ok) {
            fetched(job, result.body);
            return;
        }
        m_result.errors.append(Localized("The subtitles \"%1\" could not be downloaded: %2").arg(job.track.displayTitle(), result.errorMessage));
        m_jobs.removeFirst();
        next();
    };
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
            m_jobs.removeFirst();
            next();
            return;
        }
        job.track.format = *sniffed;
    }
    const bool wantsSRT = QFileInfo(job.targetPath).suffix().compare(QLatin1String("srt"), Qt::CaseInsensitive) == 0;
    if (!wantsSRT || job.track.format.isSRT()) {
        if (writeWhole(job.targetPath, body))
            m_result.savedFiles.append(job.targetPath);
        else
            m_result.errors.append(Localized("The subtitles could not be written to %1.").arg(job.targetPath));
        m_jobs.removeFirst();
        next();
        return;
    }
    // ffmpeg reads the track from a file named for its own format.
    const QFileInfo target(job.targetPath);
    const QString original = ZRFileNameBuilder::uniqueTargetPath(target.absolutePath(),
        target.completeBaseName() + u'.' + job.track.format.fileExtension());
    if (!writeWhole(original, body)) {
        m_result.errors.append(Localized("The subtitles could not be written to %1.").arg(original));
        m_jobs.removeFirst();
        next();
        return;
    }
    convert(job, original);
}

void ZRSubtitleSaver::convert(const Job& job, const QString& originalPath)
{
    const std::optional<ZRFFmpegLocator::Tools> tools = ZRFFmpegLocator::locate();
    if (!tools) {
        ZRLog(QStringLiteral("Subtitles kept as %1: ffmpeg is missing").arg(QFileInfo(originalPath).fileName()));
        m_result.savedFiles.append(originalPath);
        m_jobs.removeFirst();
        next();
        return;
    }
    auto* postprocessor = new ZRPostprocessor(*tools, this);
    connect(postprocessor, &ZRPostprocessor::finished, this, [this, postprocessor, job, originalPath](const ZRPostprocessor::Result& result) {
        postprocessor->deleteLater();
        if (!result.succeeded) {
            m_result.errors.append(Localized("The subtitles \"%1\" could not be converted: %2").arg(job.track.displayTitle(), result.errorText));
            if (QFileInfo::exists(originalPath))
                m_result.savedFiles.append(originalPath);
        } else if (result.outputPath != job.targetPath && !QFileInfo::exists(job.targetPath) && QFile::rename(result.outputPath, job.targetPath)) {
            m_result.savedFiles.append(job.targetPath);
        } else {
            m_result.savedFiles.append(result.outputPath);
        }
        m_jobs.removeFirst();
        next();
    });
    postprocessor->convertSubtitles(originalPath, false);
}
