// The start and stop buttons: what each does in every state.
#include "ZRDownloadCollectionViewItem.h"
#include "ZRDownloadPostprocessingMenu.h"
#include "ZRDownloadQualitiesPopUp.h"
#include "ZRDownloadRowActions.h"
#include "ZRDownloadCollectionViewItemSubviews.h"
#include "ZRDownloadRowMenu.h"
#include "ZRDownloadRowServices.h"
#include "ZRDownloadSubtitlesMenu.h"
#include "PlomtideUI/PTTooltipButton.h"

#include "ZRCore/ZRLocalization.h"
#include "ZRCoreUI/ZRAlertPresenter.h"

#include <QContextMenuEvent>
#include <QTimer>

namespace {
using State = ZRDownloader::State;
using ErrorType = ZRError::ErrorType;
} // namespace

// Acts on the state at the time of the click; while the download is preparing, a click does
// nothing. A live stream is stopped where another download would be paused. States without a case
// trigger no action, but the row is still refreshed at the end.
void ZRDownloadCollectionViewItem::startButtonAction()
{
    if (!m_downloader || ZRDownloadRowStatus::isPreparing(*m_downloader))
        return;
    ZRDownloader* downloader = m_downloader;
    ZRDownloadRowServices& services = ZRDownloadRowServices::shared();
    switch (downloader->state()) {
    case State::WaitingToStart: downloader->start(); break;
    case State::Paused: downloader->resume(); break;
    case State::Downloading:
        if (ZRDownloadRowStatus::isLiveStream(*downloader))
            downloader->stop();
        else
            downloader->pause();
        break;
    case State::Postprocessing: downloader->pause(); break;
    case State::Finished: {
        // Without an error the click reveals the file. A failed connection, a cancellation and an
        // interruption lead to a retry; an unavailable destination is explained, a download that
        // needs guidance is opened for guided extraction, and whatever remains is reported.
        const std::optional<ZRError> error = downloader->error();
        if (!error)
            services.revealFile(downloader->fileURL());
        else if (error->type == ErrorType::ConnectionFailure || error->type == ErrorType::Cancelled
            || error->type == ErrorType::Interrupted)
            retry();
        else if (error->type == ErrorType::DestinationUnavailable)
            explainUnavailableDestination();
        else if (error->type == ErrorType::NeedsUserGuidedExtraction)
            services.openURLInUserGuidedExtraction(downloader->url());
        else
            services.reportDownloaderFailure(downloader);
        break;
    }
    default: break;
    }
    // A retry runs only on a later turn of the event loop, so this refresh still sees the download
    // as finished. The state callbacks bring the row up to date after the restart.
    updateStartButtonImage();
    updateDownloaderProgressAndState();
}

// Restarted after the current event, and only when nothing else restarted it meanwhile.
void ZRDownloadCollectionViewItem::retry()
{
    // The timer holds the download, not the row, so binding the row to another download meanwhile
    // does not redirect the restart. As the download is also the context object, the call is
    // dropped if it is destroyed first.
    const QPointer<ZRDownloader> downloader = m_downloader;
    QTimer::singleShot(0, downloader, [downloader] {
        if (downloader && downloader->state() == State::Finished)
            downloader->restart();
    });
}

void ZRDownloadCollectionViewItem::explainUnavailableDestination()
{
    ZRAlert alert;
    alert.messageText = Localized("The destination folder is unavailable.");
    alert.informativeText = Localized("If the destination is on an external disk, make sure it is connected. "
                                      "Alternatively, try reselecting the destination in Settings.");
    alert.addOKButton();
    // The order fixes the response codes tested below: OK comes first, support second and settings
    // third. A button inserted between them would shift the actions.
    alert.buttons << Localized("Get Support...") << Localized("Open Settings...");
    const int response = ZRAlertPresenter::shared().runModal(alert).response;
    if (response == ZRAlertThirdButtonReturn)
        ZRDownloadRowServices::shared().showSettingsPane(destinationPaneIdentifier);
    else if (response == ZRAlertSecondButtonReturn)
        ZRDownloadRowServices::shared().showSupportDialog();
}

void ZRDownloadCollectionViewItem::stopButtonAction()
{
    if (!m_downloader)
        return;
    const State state = m_downloader->state();
    // In these two states there is no running work to stop, so the button removes the download
    // instead. A paused or postprocessing download still goes through stopDownload().
    if (state == State::WaitingToStart || state == State::Finished)
        ZRDownloadRowServices::shared().removeDownloaders({ m_downloader.data() });
    else
        ZRDownloadRowActions(this, m_downloader).stopDownload();
}

ZRDownloadRowMenu* ZRDownloadCollectionViewItem::makeContextMenu()
{
    auto* menu = new ZRDownloadRowMenu(this, m_downloader, this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    return menu;
}

void ZRDownloadCollectionViewItem::showMenu()
{
    if (!m_downloader)
        return;
    // Deletion on close works only for a menu that has been shown, so an empty one is deleted by
    // hand; otherwise it would remain a child of the row.
    ZRDownloadRowMenu* menu = makeContextMenu();
    if (menu->isEmpty()) {
        delete menu;
        return;
    }
    menu->popup(m_optionsButton->mapToGlobal(QPoint(0, m_optionsButton->height())));
}

ZRDownloadSubtitlesMenu* ZRDownloadCollectionViewItem::makeSubtitlesMenu()
{
    auto* menu = new ZRDownloadSubtitlesMenu(this, m_downloader, this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    return menu;
}

void ZRDownloadCollectionViewItem::showSubtitlesMenu()
{
    // The subtitles are checked before the menu is made, so no menu is created that would never
    // open and close.
    if (m_downloader && !m_downloader->subtitleQualities().isEmpty())
        makeSubtitlesMenu()->popup(m_subtitlesButton->mapToGlobal(QPoint(0, m_subtitlesButton->height())));
}

// A right click anywhere on the row opens the same menu at the same place as the options button.
void ZRDownloadCollectionViewItem::contextMenuEvent(QContextMenuEvent* event)
{
    // Accepting the event keeps it from travelling on to the parent widget.
    event->accept();
    showMenu();
}

void ZRDownloadCollectionViewItem::renameDownload()
{
    ZRDownloadRowActions(this, m_downloader).renameDownload();
}

void ZRDownloadCollectionViewItem::_reloadQualitiesPopUpButton()
{
    if (m_downloader)
        ZRDownloadQualitiesPopUp::reload(*m_qualitiesPopUpButton, *m_downloader, [this] { reloadTitle(); });
}

void ZRDownloadCollectionViewItem::_reloadPostprocessingPopUpButton()
{
    if (m_downloader)
        ZRDownloadPostprocessingMenu::reload(*m_postprocessingPopUpButton, *m_downloader, [this] { reloadTitle(); });
}

bool ZRDownloadCollectionViewItem::_addPostprocessingMenu(QMenu* menu, std::optional<qreal> fontSize)
{
    // The menu belongs to the caller and can outlive the row, so the callback holds a guarded
    // pointer. Without a download nothing is added and the result is false.
    const QPointer<ZRDownloadCollectionViewItem> row = this;
    return m_downloader && ZRDownloadPostprocessingMenu::addPostprocessingMenu(menu, *m_downloader, fontSize, [row] {
        if (row)
            row->reloadTitle();
    });
}
