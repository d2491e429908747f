/*
 * Drives a download through its states and holds what the kinds share. prepare leads to
 * WaitingToStart, start to Downloading and then to the kind's beginTransfer; the kind calls
 * transferCompleted when its data is in, complete passes the file to a ZRDownloadCompletion if
 * work remains, and finish records the end. Each change is told to the owner first and then to the
 * signal's listeners. m_fileURL is the target from which the partial path is derived, so keeping
 * or clearing it decides whether a later start continues or begins a new file. toJson and fromJson
 * carry all this across sessions.
 */
#include "TrovikCore/downloader/ZRDownloader.h"

#include "TrovikCore/downloader/ZRDownloadCompletion.h"
#include "TrovikCore/downloader/ZRDownloaderRegistry.h"
#include "TrovikCore/media/ZRSubtitleSelector.h"
#include "TrovikCore/settings/ZREnginePreferences.h"
#include "TrovikCore/settings/ZRFileNameBuilder.h"
#include "TrovikCore/settings/ZRWebLink.h"
#include "ZRCore/ZRLocalization.h"
#include "ZRCore/ZRLog.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QLocale>
#include <QUuid>
#include <algorithm>

namespace {
template <typename Enum>
std::optional<Enum> enumValue(const QJsonValue& value, Enum last)
{
    // A missing or non-numeric value reads as -1 and is refused. `last` must be the enumerator
    // with the highest value, or valid ones above it are refused too.
    const int raw = value.toInt(-1);
    return raw >= 0 && raw <= int(last) ? std::optional<Enum>(static_cast<Enum>(raw)) : std::nullopt;
}

std::optional<QUrl> optionalURL(const QJsonValue& value)
{
    // Strict mode refuses malformed links instead of repairing them, and a value that is not a
    // string gives nothing.
    const QUrl url(value.toString(), QUrl::StrictMode);
    return value.isString() && url.isValid() ? std::optional<QUrl>(url) : std::nullopt;
}

// The saved queue is a file anyone with the user's rights can edit: a link in it that is not
// a web link would have the engine copy a local file into the download folder.
std::optional<QUrl> optionalWebLink(const QJsonValue& value)
{
    const std::optional<QUrl> url = optionalURL(value);
    return url && ZRWebLink::isWebLink(*url) ? url : std::nullopt;
}

template <typename Quality>
std::optional<Quality> webQuality(const std::optional<Quality>& quality)
{
    // A quality without a link of its own is let through, since the download's link then takes its
    // place.
    return quality && (quality->url.isEmpty() || ZRWebLink::isWebLink(quality->url)) ? quality : std::nullopt;
}
} // namespace

QString ZRDownloader::SizeInformation::totalSizeString() const
{
    const QLocale locale;
    // A negative total means unknown; the amount received so far is shown instead.
    if (total < 0)
        return locale.formattedDataSize(received, 1, QLocale::DataSizeTraditionalFormat);
    return locale.formattedDataSize(total, 1, QLocale::DataSizeTraditionalFormat);
}

bool ZRDownloader::isRunning(State state)
{
    // Paused counts as running, so a paused download can be stopped but not prepared again.
    return state == State::Paused || state == State::Downloading || state == State::Postprocessing;
}

QList<ZRDownloader::PostProcessingOption> ZRDownloader::allPostProcessingOptions()
{
    return { PostProcessingOption::AsSetInSettings, PostProcessingOption::None, PostProcessingOption::MP4,
        PostProcessingOption::AudioOnly, PostProcessingOption::Vantile, PostProcessingOption::CustomScript };
}

std::optional<ZRDownloader::PostProcessingOption> ZRDownloader::postProcessingOption(int rawValue)
{
    // The bound is the last option. One added after CustomScript would be refused here, and in
    // restore, until both places name it.
    if (rawValue < 0 || rawValue > int(PostProcessingOption::CustomScript))
        return std::nullopt;
    return static_cast<PostProcessingOption>(rawValue);
}

QString ZRDownloader::localizedName(PostProcessingOption option)
{
    switch (option) {
    case PostProcessingOption::AsSetInSettings: return Localized("As Set in Settings");
    case PostProcessingOption::None: return Localized("No Postprocessing");
    case PostProcessingOption::MP4: return Localized("Convert to MP4");
    case PostProcessingOption::AudioOnly: return Localized("Audio Only");
    case PostProcessingOption::Vantile: return Localized("Send to Vantile");
    case PostProcessingOption::CustomScript: return Localized("Run Custom Script");
    }
    return QString();
}

QList<ZRDownloader::Priority> ZRDownloader::allPriorities()
{
    return { Priority::High, Priority::Normal, Priority::Low, Priority::Manual };
}

QString ZRDownloader::localizedName(Priority priority)
{
    switch (priority) {
    case Priority::Manual: return Localized("Start Manually");
    case Priority::Low: return Localized("Low");
    case Priority::Normal: return Localized("Normal");
    case Priority::High: return Localized("High");
    }
    return QString();
}

const ZRDownloaderClass* ZRDownloader::downloaderClass(const QUrl& url)
{
    return ZRDownloaderRegistry::downloaderClass(url);
}

ZRDownloader::ZRDownloader(const QUrl& url, const ZRDownloadQualities& qualities, QObject* parent)
    : QObject(parent)
    , m_uuid(QUuid::createUuid().toString(QUuid::WithoutBraces))
    , m_url(url)
{
    setQualities(qualities);
    // The highest quality by ZRVideoQuality's own ordering; among equals, the first in the list.
    if (!m_qualities.videoQualities.isEmpty())
        m_selectedQuality = *std::max_element(m_qualities.videoQualities.cbegin(), m_qualities.videoQualities.cend());
}

ZRDownloader::~ZRDownloader() = default;

QString ZRDownloader::fileNamePathExtension() const
{
    if (m_selectedQuality) {
        // The format of the chosen quality decides, and the link's suffix is only the fallback.
        // The result is empty when neither gives one.
        const QString extension = ZRVideoQuality::fileExtension(m_selectedQuality->format);
        if (!extension.isEmpty())
            return extension;
    }
    return QFileInfo(m_url.path()).suffix().toLower();
}

QString ZRDownloader::destinationFolder() const
{
    // A custom folder that is no local path is passed over in favour of the one in the settings.
    const QUrl folder = m_customDestinationFolderURL && m_customDestinationFolderURL->isLocalFile()
        ? *m_customDestinationFolderURL
        : ZREnginePreferences::downloadFolderURL();
    return folder.toLocalFile();
}

void ZRDownloader::setMetadata(const Metadata& metadata)
{
    // Equal metadata is no change, so a listener that sets the same values again does not cause
    // endless notifications.
    if (metadata == m_metadata)
        return;
    m_metadata = metadata;
    if (m_owner)
        m_owner->downloaderMetadataChanged(this, m_metadata);
    Q_EMIT metadataChanged(m_metadata);
}

void ZRDownloader::setPriority(Priority priority)
{
    if (priority == m_priority)
        return;
    m_priority = priority;
    if (m_owner)
        m_owner->downloaderPriorityChanged(this);
    Q_EMIT priorityChanged();
}

void ZRDownloader::setAutomaticStopDate(const std::optional<QDateTime>& date)
{
    if (date == m_automaticStopDate)
        return;
    m_automaticStopDate = date;
    automaticStopDateChanged();
}

void ZRDownloader::prepare(const std::optional<ZRVideoQuality>& previousSelection)
{
    // Waiting and finished downloads may be prepared (again); a running one is left alone.
    if (isRunning())
        return;
    m_error.reset();
    setState(State::Preparing);
    // The kind may answer later: the state stays Preparing until preparationFinished is called.
    prepareDownload(previousSelection);
}

void ZRDownloader::queueForPreparation()
{
    if (m_state == State::WaitingToStart && !m_error)
        setState(State::QueuedForPreparation);
}

void ZRDownloader::prepareDownload(const std::optional<ZRVideoQuality>& previousSelection)
{
    // The earlier choice counts only if it is still offered. Otherwise a selection already made
    // stays, and the best quality is taken only when there is none.
    if (previousSelection && m_qualities.videoQualities.contains(*previousSelection))
        m_selectedQuality = previousSelection;
    else if (!m_selectedQuality && !m_qualities.videoQualities.isEmpty())
        m_selectedQuality = *std::max_element(m_qualities.videoQualities.cbegin(), m_qualities.videoQualities.cend());
    preparationFinished();
}

void ZRDownloader::preparationFinished(const std::optional<ZRError>& error)
{
    // An answer that comes after cancelPreparation finds the state Finished and is dropped.
    if (m_state != State::Preparing && m_state != State::QueuedForPreparation)
        return;
    if (error)
        finish(error);
    else
        setState(State::WaitingToStart);
}

void ZRDownloader::start()
{
    if (m_state != State::WaitingToStart)
        return;
    m_error.reset();
    enterDownloading();
}

void ZRDownloader::pause()
{
    // A conversion or subtitles being saved cannot wait halfway; they finish or are stopped.
    if (m_state != State::Downloading || m_completion)
        return;
    // The state changes before the transfer is suspended, so a result sent while it shuts down
    // finds the download paused and is not taken for its end.
    setState(State::Paused);
    suspendTransfer();
}

void ZRDownloader::resume()
{
    // Resuming begins a new transfer; chooseTarget keeps the target while its partial file is
    // there, which is how the download continues.
    if (m_state == State::Paused)
        enterDownloading();
}

void ZRDownloader::stop()
{
    if (!isRunning())
        return;
    // When endRecording answers true, nothing is cancelled here and the state stays as it is.
    if (m_state == State::Downloading && endRecording())
        return;
    // The completion goes first, and its helpers with it as child objects, so that it cannot
    // report a result after the cancellation.
    delete m_completion;
    suspendTransfer();
    finish(ZRError { ZRError::ErrorType::Cancelled, Localized("The download was cancelled.") });
}

void ZRDownloader::restart()
{
    if (m_state != State::Finished)
        return;
    // requeue passes through WaitingToStart, so listeners see that state briefly before
    // Downloading.
    requeue();
    enterDownloading();
}

void ZRDownloader::requeue()
{
    if (m_state != State::Finished)
        return;
    // A complete file stays; fetching it again makes a new one. A failed download keeps
    // its target, so it continues from what it has.
    if (!m_error)
        m_fileURL.clear();
    m_error.reset();
    // Only the bar is reset. The byte counts stay, and a continued transfer can show them in its
    // first report.
    m_progress = Progress {};
    setState(State::WaitingToStart);
}

void ZRDownloader::cancelPreparation()
{
    // This ends the download but does not interrupt the kind's preparing work; preparationFinished
    // ignores its late answer.
    if (m_state == State::Preparing || m_state == State::QueuedForPreparation)
        finish(ZRError { ZRError::ErrorType::Cancelled, Localized("The download was cancelled.") });
}

void ZRDownloader::enterDownloading()
{
    // The state is set before the owner and the listeners are told, and either may pause or stop
    // the download in that call, hence the second look at the state below.
    setState(State::Downloading);
    if (m_owner)
        m_owner->downloaderDidBegin(this);
    Q_EMIT didBegin();
    // The download may have ended at once (a missing folder, say).
    if (m_state != State::Downloading)
        return;
    if (ZREnginePreferences::downloadSubtitlesOnly.get())
        saveSubtitlesOnly();
    else
        beginTransfer();
}

void ZRDownloader::setState(State state)
{
    if (state == m_state)
        return;
    // Set before anyone is told, so code called from here sees the new state. The signal carries
    // the state as it is after the owner's call, which may have moved it on.
    m_state = state;
    ZRDebugLog::log(QStringLiteral("Download %1 is now in state %2").arg(m_uuid).arg(int(state)));
    if (m_owner)
        m_owner->downloaderStateChanged(this, m_state);
    Q_EMIT stateChanged(m_state);
}

void ZRDownloader::setQualities(const ZRDownloadQualities& qualities)
{
    m_qualities = qualities;
    // The settings are read only where there are tracks to mark: most links have none.
    if (!m_qualities.subtitleQualities.isEmpty())
        m_qualities.subtitleQualities = ZRSubtitleSelector::markEnabled(m_qualities.subtitleQualities, ZRSubtitleSelector::currentSettings());
    // A default track is chosen only when none is selected, so a new list of qualities does not
    // undo an earlier choice.
    if (!m_selectedSubtitleQuality && !m_qualities.subtitleQualities.isEmpty())
        m_selectedSubtitleQuality = ZRSubtitleSelector::initialSelection(m_qualities.subtitleQualities);
}

QList<ZRSubtitleQuality> ZRDownloader::subtitlesToDownload() const
{
    return ZRSubtitleSelector::tracksToDownload(m_qualities.subtitleQualities, m_selectedSubtitleQuality,
        ZRSubtitleSelector::currentSettings());
}

ZRPostprocessingPreference ZRDownloader::effectivePostprocessing() const
{
    if (m_postprocessingOption == PostProcessingOption::AsSetInSettings)
        return ZREnginePreferences::postprocessingPreference.get();
    // The two enumerations must stay in step: an option's raw value minus one is the preference of
    // the same meaning, because the options have AsSetInSettings in front. An option with the
    // value 3 becomes preference 2.
    return static_cast<ZRPostprocessingPreference>(int(m_postprocessingOption) - 1);
}

void ZRDownloader::transferCompleted()
{
    // A kind that reports its end after a pause or a stop is ignored.
    if (m_state == State::Downloading)
        complete(false);
}

void ZRDownloader::saveSubtitlesOnly()
{
    // Having no track to save is an error here, not an empty success.
    if (subtitlesToDownload().isEmpty()) {
        finish(ZRError { ZRError::ErrorType::Unknown,
            Localized("Only subtitles are to be downloaded, and this video has none to download.") });
        return;
    }
    // The subtitles are named after the file the media would have become.
    if (const std::optional<ZRError> error = chooseTarget()) {
        finish(error);
        return;
    }
    complete(true);
}

void ZRDownloader::complete(bool subtitlesOnly)
{
    ZRDownloadCompletion::Request request;
    // The target must have been chosen by now, since both the subtitles' names and the
    // postprocessing start from this path.
    request.postprocessing.filePath = m_fileURL.toLocalFile();
    request.postprocessing.operation = effectivePostprocessing();
    // Both must agree: the kind has to want the remux, and the settings must not have switched it
    // off.
    request.postprocessing.remuxToMP4 = remuxesToMP4() && !ZREnginePreferences::disableHLSAndDASHPostprocessing.get();
    request.postprocessing.vantilePreset = m_vantilePreset;
    request.postprocessing.title = m_metadata.title.value_or(QString());
    // The page the link was found on is preferred; without a referer the link itself stands in.
    request.postprocessing.pageURL = m_refererURL.value_or(m_url);
    request.postprocessing.sourceURL = m_selectedQuality && m_selectedQuality->url.isValid() ? m_selectedQuality->url : m_url;
    request.subtitles = subtitlesToDownload();
    if (m_refererURL)
        request.referer = m_refererURL->toString(QUrl::FullyEncoded).toUtf8();
    request.keepOriginalSubtitlesFormat = ZREnginePreferences::keepOriginalSubtitlesFormat.get();
    request.subtitlesOnly = subtitlesOnly;
    // With no subtitles to save and nothing to convert, the download finishes directly and never
    // enters Postprocessing.
    if (!subtitlesOnly && !ZRDownloadCompletion::hasWork(request)) {
        finish();
        return;
    }
    m_completion = new ZRDownloadCompletion(this);
    connect(m_completion, &ZRDownloadCompletion::postprocessingStarted, this, [this] {
        // The state changes only when the conversion begins. While subtitles are being saved it is
        // still Downloading, which is why pause() also asks for m_completion.
        setState(State::Postprocessing);
        setProgress({ 0, Localized("Converting…") }, m_sizeInformation);
    });
    connect(m_completion, &ZRDownloadCompletion::progress, this, [this](double fraction) {
        // The percentage is cut, not rounded: a fraction of 0.426 shows as 42%.
        setProgress({ fraction, Localized("Converting… %1%").arg(int(fraction * 100)) }, m_sizeInformation);
    });
    connect(m_completion, &ZRDownloadCompletion::finished, this, [this](const QString& filePath, const std::optional<ZRError>& error) {
        // Deleted later, because the completion is still emitting the signal that brought us here.
        m_completion->deleteLater();
        // Postprocessing may leave a file of another name, and the target follows it. This has to
        // happen before finish, which puts the companion files beside m_fileURL.
        if (!filePath.isEmpty())
            m_fileURL = QUrl::fromLocalFile(filePath);
        if (!error)
            setProgress({ 1.0, m_progress.text }, m_sizeInformation);
        finish(error);
    });
    // Started only after the connections are made, since it may report its end before it returns.
    m_completion->start(request);
}

QString ZRDownloader::displayTitle() const
{
    if (m_metadata.title && !m_metadata.title->isEmpty())
        return *m_metadata.title;
    const QString base = QFileInfo(m_url.fileName(QUrl::FullyDecoded)).completeBaseName();
    // A link without a file name, such as one that ends in a slash, shows its host.
    return base.isEmpty() ? m_url.host() : base;
}

void ZRDownloader::discardPartialData()
{
    // The transfer is stopped first, or it could go on writing to the file being removed.
    suspendTransfer();
    removePartialFile();
}

void ZRDownloader::removePartialFile()
{
    const QString partial = partialFilePath();
    // A file that cannot be removed is only logged; the caller is not told.
    if (!partial.isEmpty() && QFile::exists(partial) && !QFile::remove(partial))
        ZRLog(QStringLiteral("Could not remove the partial file %1").arg(partial));
}

QString ZRDownloader::partialFilePath() const
{
    // Derived from the target on each call: "/d/a.mp4" gives "/d/a.mp4.part". Without a target the
    // path is empty, so that no bare ".part" is ever used or removed.
    return m_fileURL.isEmpty() ? QString() : m_fileURL.toLocalFile() + QStringLiteral(".part");
}

// Below the destination, a folder per site and per playlist when the settings ask for them;
// both names are cleaned into one segment each, so they stay inside the destination.
QString ZRDownloader::sortedFolder(const QString& destination) const
{
    QString folder = destination;
    // The site is that of the referring page if there is one, as the media may lie on another
    // host. With both settings on, "/d" becomes "/d/<site>/<playlist>".
    const QString site = ZRFileNameBuilder::siteName(m_refererURL.value_or(m_url));
    if (ZREnginePreferences::sortFilesByHost.get() && !site.isEmpty())
        folder += u'/' + ZRFileNameBuilder::cleanedSegment(site);
    const std::optional<Metadata::PlaylistInformation> playlist = m_metadata.playlistInformation;
    if (ZREnginePreferences::sortFilesByPlaylist.get() && playlist && playlist->title && !playlist->title->trimmed().isEmpty())
        folder += u'/' + ZRFileNameBuilder::cleanedSegment(*playlist->title);
    return folder;
}

std::optional<ZRError> ZRDownloader::chooseTarget()
{
    const QString baseFolder = destinationFolder();
    const QFileInfo baseInfo(baseFolder);
    // The destination itself must exist already; only the folders below it are created. Otherwise
    // mkpath could build a new folder where a drive is merely not mounted.
    if (baseFolder.isEmpty() || !baseInfo.isDir() || !baseInfo.isWritable())
        return ZRError { ZRError::ErrorType::DestinationUnavailable, Localized("The destination folder %1 is unavailable.").arg(baseFolder) };
    const QString folder = sortedFolder(baseInfo.absoluteFilePath());
    if (!QDir().mkpath(folder))
        return ZRError { ZRError::ErrorType::DestinationUnavailable, Localized("The destination folder %1 is unavailable.").arg(folder) };
    // The comparison below uses absolute paths, so a changed destination or sorting leads to a new
    // target. Within the same folder a new name is chosen only when the target exists and has no
    // partial file beside it.
    const QFileInfo folderInfo(folder);

    // A target chosen earlier is kept while its partial file is there, so the download continues.
    if (!m_fileURL.isEmpty() && QFileInfo(m_fileURL.toLocalFile()).absolutePath() == folderInfo.absoluteFilePath()
        && (QFile::exists(partialFilePath()) || !QFile::exists(m_fileURL.toLocalFile())))
        return std::nullopt;

    // These are the values that the file name format in the settings can draw on.
    ZRFileNameValues values;
    values.title = displayTitle();
    values.url = m_refererURL.value_or(m_url);
    values.date = QDateTime::currentDateTime();
    values.extension = fileNamePathExtension();
    if (m_selectedQuality)
        values.qualityDescription = m_selectedQuality->qualityDescription();
    values.downloadID = m_uuid;
    values.originalName = QFileInfo(m_url.path()).fileName();
    values.showName = m_metadata.showName.value_or(QString());
    if (const std::optional<Metadata::PlaylistInformation> playlist = m_metadata.playlistInformation) {
        values.playlistIndex = playlist->index;
        values.playlistCount = playlist->count;
        values.playlistTitle = playlist->title.value_or(QString());
    }
    if (m_metadata.duration)
        values.duration = *m_metadata.duration;
    const QString fileName = ZRFileNameBuilder::fileName(ZREnginePreferences::fileNameFormat(), values);
    // The name is made unique within the folder, so an existing file is not taken as the target.
    const QString target = ZRFileNameBuilder::uniqueTargetPath(folderInfo.absoluteFilePath(), fileName);
    // Whatever the name builder made of a title, the file stays inside its folder.
    if (QFileInfo(target).absolutePath() != folderInfo.absoluteFilePath())
        return ZRError { ZRError::ErrorType::Unknown, Localized("The file name \"%1\" cannot be used.").arg(fileName) };
    // Set only after the checks have passed; a failed call leaves the earlier target as it was.
    m_fileURL = QUrl::fromLocalFile(target);
    return std::nullopt;
}

void ZRDownloader::setProgress(const Progress& progress, const SizeInformation& size)
{
    // The byte counts are stored even when the fraction and the text are unchanged, but then
    // nobody is notified of them.
    m_sizeInformation = size;
    if (progress == m_progress)
        return;
    m_progress = progress;
    if (m_owner)
        m_owner->downloaderProgressChanged(this, m_progress);
    Q_EMIT progressChanged(m_progress);
}

void ZRDownloader::finish(const std::optional<ZRError>& error)
{
    // Only the first end counts: a later call changes neither the error nor the state, and nobody
    // is told twice.
    if (m_state == State::Finished)
        return;
    // Stored before the state changes, so a listener that hears of Finished can already tell
    // success from failure.
    m_error = error;
    if (error)
        ZRLog(QStringLiteral("Download %1 failed (%2): %3").arg(m_uuid).arg(int(error->type)).arg(error->message));
    else
        writeCompanionFiles();
    setState(State::Finished);
    if (m_owner)
        m_owner->downloaderDidFinish(this);
    Q_EMIT didFinish();
}

void ZRDownloader::reportAdditionalDownloaders(const QList<ZRDownloader*>& downloaders)
{
    if (m_owner)
        m_owner->downloaderFoundAdditionalDownloaders(this, downloaders);
    Q_EMIT additionalDownloadersFound(downloaders);
}

QJsonObject ZRDownloader::toJson() const
{
    QJsonArray qualities;
    for (const ZRVideoQuality& quality : m_qualities.videoQualities)
        qualities.append(quality.toJson());
    // Enumerations are saved as their raw numbers, so renumbering one would change the meaning of
    // queues already saved.
    QJsonObject object {
        { QStringLiteral("class"), downloaderClassName() },
        { QStringLiteral("uuid"), m_uuid },
        { QStringLiteral("url"), m_url.toString(QUrl::FullyEncoded) },
        { QStringLiteral("state"), int(m_state) },
        { QStringLiteral("metadata"), m_metadata.dictionaryRepresentation() },
        { QStringLiteral("qualities"), qualities },
        { QStringLiteral("postprocessingOption"), int(m_postprocessingOption) },
        { QStringLiteral("priority"), int(m_priority) },
        { QStringLiteral("received"), m_sizeInformation.received },
        { QStringLiteral("total"), m_sizeInformation.total },
        { QStringLiteral("fraction"), m_progress.fraction },
    };
    // From here on, values that are not set are left out rather than written as empty; restore
    // reads a missing key as not set.
    if (m_refererURL)
        object.insert(QStringLiteral("referer"), m_refererURL->toString(QUrl::FullyEncoded));
    if (m_error)
        object.insert(QStringLiteral("error"), m_error->toJson());
    if (m_selectedQuality)
        object.insert(QStringLiteral("selectedQuality"), m_selectedQuality->toJson());
    QJsonArray subtitles;
    for (const ZRSubtitleQuality& track : m_qualities.subtitleQualities)
        subtitles.append(track.toJson());
    if (!subtitles.isEmpty())
        object.insert(QStringLiteral("subtitleQualities"), subtitles);
    if (m_selectedSubtitleQuality)
        object.insert(QStringLiteral("selectedSubtitleQuality"), m_selectedSubtitleQuality->toJson());
    if (!m_fileURL.isEmpty())
        object.insert(QStringLiteral("fileURL"), m_fileURL.toString(QUrl::FullyEncoded));
    if (m_customDestinationFolderURL)
        object.insert(QStringLiteral("customDestination"), m_customDestinationFolderURL->toString(QUrl::FullyEncoded));
    if (m_vantilePreset)
        object.insert(QStringLiteral("vantilePreset"), *m_vantilePreset);
    if (m_automaticStopDate)
        object.insert(QStringLiteral("automaticStopDate"), m_automaticStopDate->toString(Qt::ISODateWithMs));
    if (m_connectionLimit)
        object.insert(QStringLiteral("connectionLimit"), *m_connectionLimit);
    // The kind adds its keys last and to the same object, so a key already used above would be
    // replaced.
    writeJson(object);
    return object;
}

ZRDownloader* ZRDownloader::fromJson(const QJsonObject& object, QObject* parent)
{
    const ZRDownloaderClass* kind = ZRDownloaderRegistry::downloaderClassNamed(object.value(QStringLiteral("class")).toString());
    const std::optional<QUrl> url = optionalWebLink(object.value(QStringLiteral("url")));
    const QString uuid = object.value(QStringLiteral("uuid")).toString();
    // An entry of an unknown class, without a web link or without a proper identifier gives a null
    // pointer, which the caller has to expect.
    if (!kind || !url || QUuid::fromString(uuid).isNull())
        return nullptr;
    ZRDownloadQualities qualities;
    // A quality that does not read or has a link of another sort is skipped alone; the rest of the
    // entry is still used.
    for (const QJsonValue& value : object.value(QStringLiteral("qualities")).toArray())
        if (std::optional<ZRVideoQuality> quality = webQuality(ZRVideoQuality::fromJson(value.toObject()))) {
            // A plain file's one quality is its own link: one copy held, not two, across a long queue.
            if (quality->url == *url)
                quality->url = *url;
            qualities.videoQualities.append(*quality);
        }
    for (const QJsonValue& value : object.value(QStringLiteral("subtitleQualities")).toArray())
        if (const std::optional<ZRSubtitleQuality> track = webQuality(ZRSubtitleQuality::fromJson(value.toObject())))
            qualities.subtitleQualities.append(*track);
    // The constructor makes a new identifier and default selections, which restore then replaces
    // with the saved ones.
    ZRDownloader* downloader = kind->make(*url, qualities, parent);
    if (downloader)
        downloader->restore(object);
    return downloader;
}

void ZRDownloader::restore(const QJsonObject& object)
{
    // The members are written directly instead of through the setters, so restoring notifies
    // neither the owner nor any listener.
    m_uuid = object.value(QStringLiteral("uuid")).toString();
    m_refererURL = optionalWebLink(object.value(QStringLiteral("referer")));
    m_metadata = Metadata::fromJson(object.value(QStringLiteral("metadata")).toObject());
    // The image is fetched later, so its link has to pass the same test as the download's own.
    if (m_metadata.previewImageURL && !ZRWebLink::isWebLink(*m_metadata.previewImageURL))
        m_metadata.previewImageURL.reset();
    m_error = ZRError::fromJson(object.value(QStringLiteral("error")).toObject());
    // A selection that no longer reads (or is no web link) keeps the default one, as a missing selection does.
    if (const std::optional<ZRVideoQuality> selected = webQuality(ZRVideoQuality::fromJson(object.value(QStringLiteral("selectedQuality")).toObject()))) {
        // The selection is one of the qualities: share that one's data.
        const auto listed = std::find(m_qualities.videoQualities.cbegin(), m_qualities.videoQualities.cend(), *selected);
        m_selectedQuality = listed != m_qualities.videoQualities.cend() ? *listed : *selected;
    }
    // A target that is no local file is dropped, and chooseTarget picks a new one at the next
    // start.
    if (const std::optional<QUrl> file = optionalURL(object.value(QStringLiteral("fileURL"))); file && file->isLocalFile())
        m_fileURL = *file;
    // Any valid link is taken here; destinationFolder passes over one that is not local.
    m_customDestinationFolderURL = optionalURL(object.value(QStringLiteral("customDestination")));
    if (const QString preset = object.value(QStringLiteral("vantilePreset")).toString(); !preset.isEmpty())
        m_vantilePreset = preset;
    // Unlike the video quality, a missing track clears the default that setQualities chose, so a
    // download saved without a selected track comes back without one.
    m_selectedSubtitleQuality = webQuality(ZRSubtitleQuality::fromJson(object.value(QStringLiteral("selectedSubtitleQuality")).toObject()));
    m_postprocessingOption = enumValue(object.value(QStringLiteral("postprocessingOption")), PostProcessingOption::CustomScript)
                                 .value_or(PostProcessingOption::AsSetInSettings);
    // An unreadable priority becomes Normal, just as an unreadable option above falls back to the
    // settings.
    m_priority = enumValue(object.value(QStringLiteral("priority")), Priority::High).value_or(Priority::Normal);
    const QDateTime stop = QDateTime::fromString(object.value(QStringLiteral("automaticStopDate")).toString(), Qt::ISODateWithMs);
    if (stop.isValid())
        m_automaticStopDate = stop;
    // A missing limit reads as 0 and leaves m_connectionLimit unset, as a negative one does.
    if (const int limit = object.value(QStringLiteral("connectionLimit")).toInt(); limit > 0)
        m_connectionLimit = limit;
    // A missing total becomes -1, meaning unknown, because 0 would stand for an empty file.
    m_sizeInformation = { object.value(QStringLiteral("received")).toInteger(), object.value(QStringLiteral("total")).toInteger(-1) };
    m_progress.fraction = object.value(QStringLiteral("fraction")).toDouble();
    // A download that was running when the session ended waits to continue; paused and
    // failed ones stay as they were.
    const State saved = enumValue(object.value(QStringLiteral("state")), State::Finished).value_or(State::WaitingToStart);
    // A saved Finished is kept only together with an error. Finished without one, Downloading,
    // Postprocessing and both preparing states all come back as WaitingToStart.
    if (saved == State::Paused || (saved == State::Finished && m_error))
        m_state = saved;
    else
        m_state = State::WaitingToStart;
    // The kind reads its own keys last, when the shared fields it may build on, such as the title,
    // are in place.
    readJson(object);
}
