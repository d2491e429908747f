/*
 * Carries out the row menu's commands on one download. A command first checks that the download
 * still exists and, where it matters, its state or error, and otherwise does nothing; it then
 * calls the download itself or hands the work to ZRDownloadRowServices. The row and the download
 * are held weakly, so after a panel or dialog has run they are tested again before use. The row is
 * refreshed only while it still shows the same download.
 */
#include "ZRDownloadRowActions.h"
#include "ZRDownloadCollectionViewItem.h"
#include "ZRDownloadRowServices.h"

#include "PlomtideUI/PTDelayedStartController.h"
#include "TrovikCore/settings/ZREnginePreferences.h"
#include "ZRCore/ZRLocalization.h"
#include "ZRCoreUI/ZRAlertPresenter.h"

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QMimeData>

namespace {
using State = ZRDownloader::State;
} // namespace

ZRDownloadRowActions::ZRDownloadRowActions(ZRDownloadCollectionViewItem* row, ZRDownloader* downloader)
    : m_row(row)
    , m_downloader(downloader)
{
}

// False as well when the download is gone, so callers may dereference m_downloader once this has
// returned true.
bool ZRDownloadRowActions::isIn(std::initializer_list<State> states) const
{
    return m_downloader && std::find(states.begin(), states.end(), m_downloader->state()) != states.end();
}

void ZRDownloadRowActions::startDownload()
{
    if (isIn({ State::WaitingToStart }))
        m_downloader->start();
}

// A transfer is stopped by the download itself, while preparation is cancelled through the
// services. WaitingToStart and Finished match neither branch, so nothing happens.
void ZRDownloadRowActions::stopDownload()
{
    if (isIn({ State::Paused, State::Downloading, State::Postprocessing }))
        m_downloader->stop();
    else if (isIn({ State::Preparing, State::QueuedForPreparation }))
        ZRDownloadRowServices::shared().cancelProcessing(m_downloader);
}

void ZRDownloadRowActions::pauseDownload()
{
    if (isIn({ State::Downloading, State::Postprocessing }))
        m_downloader->pause();
}

void ZRDownloadRowActions::resumeDownload()
{
    if (isIn({ State::Paused }))
        m_downloader->resume();
}

void ZRDownloadRowActions::removeDownload()
{
    if (m_downloader)
        ZRDownloadRowServices::shared().removeDownloaders({ m_downloader.data() });
}

void ZRDownloadRowActions::setPriority(ZRDownloader::Priority priority)
{
    if (m_downloader && m_downloader->state() != State::Finished)
        m_downloader->setPriority(priority);
}

// Needs a download that finished with an error. If prepare() leaves it waiting at once,
// startWhenReady() settles everything here; otherwise a one-time listener on stateChanged does so
// when preparation ends.
void ZRDownloadRowActions::retry()
{
    if (!m_downloader || m_downloader->state() != State::Finished || !m_downloader->error())
        return;
    const QPointer<ZRDownloader> downloader = m_downloader;
    const QPointer<ZRDownloadCollectionViewItem> row = m_row;
    // Preparation may end later on the download's own schedule; start it then if the queue would.
    auto startWhenReady = [downloader, row] {
        if (!downloader || downloader->state() != State::WaitingToStart)
            return false;
        // With automatic starts off the download stays waiting for the user, but the row is
        // refreshed and true is returned all the same, as preparation is over.
        if (ZREnginePreferences::automaticallyStartsDownloads.get())
            downloader->start();
        if (row && row->downloader() == downloader) {
            row->updateStartButtonImage();
            row->updateDownloaderProgressAndState();
            row->reloadTitle();
        }
        return true;
    };
    downloader->setSelectedQuality(std::nullopt);
    downloader->prepare(std::nullopt);
    if (startWhenReady())
        return;
    // The connection is kept in a shared pointer because the lambda needs it to disconnect itself,
    // yet is created before connect() has returned it.
    auto connection = std::make_shared<QMetaObject::Connection>();
    *connection = QObject::connect(downloader, &ZRDownloader::stateChanged, downloader, [connection, startWhenReady](State state) {
        // Preparing and QueuedForPreparation mean the wait goes on. Any other state ends it; if
        // that is Finished, say after a second failure, startWhenReady() finds no WaitingToStart
        // and starts nothing.
        if (state == State::Preparing || state == State::QueuedForPreparation)
            return;
        // Disconnecting comes first, since start() inside startWhenReady() can change the state
        // and would then run this handler again.
        QObject::disconnect(*connection);
        startWhenReady();
    });
}

namespace {
bool isLiveStream(const ZRDownloader& downloader) { return downloader.selectedQuality() && downloader.selectedQuality()->isLive; }
} // namespace

void ZRDownloadRowActions::setStartDate()
{
    if (!isIn({ State::WaitingToStart }) || !isLiveStream(*m_downloader))
        return;
    const QPointer<ZRDownloader> downloader = m_downloader;
    // The callbacks may run long after the menu is gone, so they hold only a weak pointer to the
    // download. The first starts it, the second puts the Manual priority set below back to Normal.
    const std::optional<PTScheduledTask> task = PTDelayedStartController::shared().scheduleDelayedStart(
        [downloader] {
            if (downloader)
                downloader->start();
        },
        [downloader] {
            if (downloader)
                downloader->setPriority(ZRDownloader::Priority::Normal);
        },
        m_downloader->uuid());
    // Without a task the priority must stay as it is, or the download would be left on Manual with
    // no date to start it.
    if (!task || !m_downloader)
        return;
    // Waits for its date, not for the queue.
    m_downloader->setPriority(ZRDownloader::Priority::Manual);
    if (m_row && m_row->downloader() == m_downloader)
        m_row->updateDownloaderProgressAndState();
}

void ZRDownloadRowActions::setStopDate()
{
    if (!isIn({ State::WaitingToStart, State::Downloading, State::Postprocessing }) || !isLiveStream(*m_downloader))
        return;
    ZRAlert alert;
    alert.style = ZRAlert::Style::Informational;
    alert.messageText = Localized("Select date when to stop live stream recording:");
    alert.informativeText = Localized("Enter the date and time as year-month-day hours:minutes.");
    alert.addOKButton();
    alert.addCancelButton();
    // Proposes half an hour from now (1800 seconds): opened at 14:00 it offers 14:30. The answer
    // is parsed with the same dateFormat, so the two uses must stay alike.
    alert.accessoryTextField = QDateTime::currentDateTime().addSecs(1800).toString(PTDelayedStartController::dateFormat);
    const ZRAlertResult answer = ZRAlertPresenter::shared().runModal(alert);
    // The download may go away while the dialog is open, so the pointer is tested again before a
    // date is set.
    if (answer.response != ZRAlertFirstButtonReturn || !m_downloader)
        return;
    const QDateTime date = QDateTime::fromString(answer.textFieldValue.trimmed(), PTDelayedStartController::dateFormat);
    if (!date.isValid()) {
        showError(Localized("The date is not valid."));
        return;
    }
    m_downloader->setAutomaticStopDate(date);
    if (m_row && m_row->downloader() == m_downloader)
        m_row->reloadDetailsLabel();
}

void ZRDownloadRowActions::openInExternalApplication()
{
    if (hasFinishedFile())
        ZRDownloadRowServices::shared().openURL(m_downloader->fileURL());
}

bool ZRDownloadRowActions::hasFinishedFile() const
{
    return isIn({ State::Finished }) && !m_downloader->error() && m_downloader->isFileLocationKnown();
}

void ZRDownloadRowActions::openWithApplication(const QString& desktopEntryPath)
{
    if (hasFinishedFile())
        ZRDownloadRowServices::shared().openWithApplication(desktopEntryPath, m_downloader->fileURL());
}

// Unlike hasFinishedFile() this does not ask for error() to be empty: a known file location is
// enough once the download is Finished.
void ZRDownloadRowActions::openInVantile(const QString& presetPath)
{
    if (isIn({ State::Finished }) && m_downloader->isFileLocationKnown())
        ZRDownloadRowServices::shared().convertInVantile(m_downloader->fileURL(), presetPath);
}

void ZRDownloadRowActions::quickLook()
{
    if (m_downloader && m_downloader->qualityForQuickLook())
        ZRDownloadRowServices::shared().showQuickLook(m_downloader);
}

void ZRDownloadRowActions::revealDownload()
{
    if (isIn({ State::Finished }) && m_downloader->isFileLocationKnown())
        ZRDownloadRowServices::shared().revealFile(m_downloader->fileURL());
}

void ZRDownloadRowActions::reportFailedDownload()
{
    if (m_downloader && m_downloader->error())
        ZRDownloadRowServices::shared().reportDownloaderFailure(m_downloader);
}

void ZRDownloadRowActions::openInUserGuidedExtraction()
{
    if (m_downloader && m_downloader->error())
        ZRDownloadRowServices::shared().openURLInUserGuidedExtraction(pageLink(*m_downloader));
}

QUrl ZRDownloadRowActions::pageLink(const ZRDownloader& downloader)
{
    return downloader.refererURL().value_or(downloader.url());
}

// An invalid or empty URL gives false, as does a scheme such as file or ftp. The row menu uses the
// same test to disable its browser item.
bool ZRDownloadRowActions::opensInBrowser(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}

void ZRDownloadRowActions::openLinkInBrowser()
{
    // Links come from pages and clipboards: only web links go to the desktop's handler.
    if (m_downloader && opensInBrowser(pageLink(*m_downloader)))
        ZRDownloadRowServices::shared().openURL(pageLink(*m_downloader));
}

void ZRDownloadRowActions::copyLink(bool downloadLink)
{
    if (!m_downloader)
        return;
    const QUrl link = downloadLink ? m_downloader->url() : pageLink(*m_downloader);
    // Filled both as a URL list and as plain text, for programs that accept only one of them. The
    // text is fully encoded, so a space becomes %20. The clipboard takes ownership of the object.
    auto* content = new QMimeData;
    content->setUrls({ link });
    content->setText(link.toString(QUrl::FullyEncoded));
    QGuiApplication::clipboard()->setMimeData(content);
}

// An empty title counts as none, and the name then comes from the URL's path: /media/clip.mp4 with
// json gives clip.json. A title "Part 1/2" becomes "Part 1-2", as a slash would be read as a
// folder. A path ending in a slash leaves nothing, and the localized "Untitled" is used.
QString ZRDownloadRowActions::suggestedFileName(const ZRDownloader& downloader, const QString& extension)
{
    const std::optional<QString> title = downloader.metadata().title;
    QString base = title && !title->isEmpty() ? *title : QFileInfo(downloader.url().path()).completeBaseName();
    base.replace(QLatin1Char('/'), QLatin1Char('-'));
    if (base.isEmpty())
        base = Localized("Untitled");
    return base + QLatin1Char('.') + extension;
}

std::optional<QString> ZRDownloadRowActions::renameRefusal(const ZRDownloader& downloader, const QString& name)
{
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty())
        return Localized("The name cannot be empty.");
    // The title becomes the file's name: it must stay inside its folder.
    if (trimmed.contains(QLatin1Char('/')) || trimmed.contains(QLatin1Char('\\')) || trimmed.contains(QChar(0))
        || trimmed == QLatin1String(".") || trimmed == QLatin1String(".."))
        return Localized("The name cannot contain \"/\" or be \".\" or \"..\".");
    const QString folder = downloader.isFileLocationKnown()
        ? QFileInfo(downloader.fileURL().toLocalFile()).absolutePath()
        : downloader.destinationFolder();
    const QString current = downloader.isFileLocationKnown() ? QFileInfo(downloader.fileURL().toLocalFile()).absoluteFilePath() : QString();
    const QDir dir(folder);
    // The name is tried as typed and with the extension added. With /v/a.mp4 as the current file,
    // the name "a" tests /v/a and /v/a.mp4; the second is the download's own file and is no clash.
    // The name "b" is refused if /v/b.mp4 exists.
    for (const QString& candidate : { trimmed, trimmed + QLatin1Char('.') + downloader.fileNamePathExtension() }) {
        const QString path = QFileInfo(dir.filePath(candidate)).absoluteFilePath();
        if (path != current && QFileInfo::exists(path))
            return Localized("A file named \"%1\" already exists in the folder.").arg(candidate);
    }
    return std::nullopt;
}

void ZRDownloadRowActions::renameDownload()
{
    if (!m_downloader)
        return;
    ZRAlert alert;
    alert.messageText = Localized("Enter new name:");
    alert.buttons << Localized("Rename") << Localized("Cancel");
    alert.accessoryTextField = m_downloader->metadata().title.value_or(QString());
    // The dialog's answer comes in a callback, which therefore captures weak pointers and not
    // `this`.
    const QPointer<ZRDownloader> downloader = m_downloader;
    const QPointer<ZRDownloadCollectionViewItem> row = m_row;
    ZRAlertPresenter::shared().present(alert, ZRAlertPresenter::mainWindow(), [downloader, row](const ZRAlertResult& result) {
        if (!downloader || result.response != ZRAlertFirstButtonReturn)
            return;
        if (const std::optional<QString> refusal = renameRefusal(*downloader, result.textFieldValue)) {
            showError(*refusal);
            return;
        }
        // The lock is dropped while the title changes so that the new title is taken, then set again.
        ZRDownloader::Metadata metadata = downloader->metadata();
        // `metadata` is one local copy changed field by field. Each call passes on the earlier
        // changes too, so the title arrives unlocked and already marked as custom.
        metadata.isTitleLocked = false;
        downloader->setMetadata(metadata);
        metadata.hasCustomTitle = true;
        downloader->setMetadata(metadata);
        metadata.title = result.textFieldValue.trimmed();
        downloader->setMetadata(metadata);
        metadata.isTitleLocked = true;
        downloader->setMetadata(metadata);
        if (row && row->downloader() == downloader)
            row->reloadTitle();
    });
}

void ZRDownloadRowActions::selectDestination()
{
    if (!isIn({ State::Preparing, State::WaitingToStart, State::QueuedForPreparation }))
        return;
    const std::optional<QString> folder = ZRDownloadRowServices::shared().chooseFolder();
    // The download may have started while the panel was open; then the choice is dropped.
    if (folder && isIn({ State::Preparing, State::WaitingToStart, State::QueuedForPreparation }))
        m_downloader->setCustomDestinationFolderURL(QUrl::fromLocalFile(*folder));
}

void ZRDownloadRowActions::saveThumbnail()
{
    if (!m_downloader || !m_downloader->metadata().previewImageURL)
        return;
    const std::optional<QString> path = ZRDownloadRowServices::shared().chooseSaveFile(
        suggestedFileName(*m_downloader, QStringLiteral("jpg")), Localized("JPEG image (*.jpg *.jpeg)"));
    if (!path || !m_downloader)
        return;
    // The result arrives in a callback that captures nothing, so it does not matter whether the
    // row or this object still exists by then.
    m_downloader->writeThumbnailJPEG(*path, [](const std::optional<ZRError>& error) {
        if (error)
            showError(error->message);
        else
            ZRDownloadRowServices::shared().showConfirmation(Localized("Done"));
    });
}

void ZRDownloadRowActions::saveMetadata()
{
    if (!m_downloader)
        return;
    QString suggested = suggestedFileName(*m_downloader, QStringLiteral("json"));
    // With a known file the suggestion is a full path beside it: /v/a.mp4 and the title "A" give
    // /v/A.json. Otherwise only a bare name is passed.
    if (m_downloader->isFileLocationKnown())
        suggested = QFileInfo(m_downloader->fileURL().toLocalFile()).dir().filePath(suggested);
    const std::optional<QString> path = ZRDownloadRowServices::shared().chooseSaveFile(suggested, Localized("JSON (*.json)"));
    if (!path || !m_downloader)
        return;
    if (const std::optional<ZRError> error = m_downloader->writeMetadataJSON(*path))
        showError(error->message);
}

// Static, so that callbacks which may outlive this object can use it. It returns after the alert
// has been answered.
void ZRDownloadRowActions::showError(const QString& message)
{
    ZRAlert alert;
    alert.messageText = message;
    alert.style = ZRAlert::Style::Critical;
    alert.addOKButton();
    ZRAlertPresenter::shared().runModal(alert);
}
