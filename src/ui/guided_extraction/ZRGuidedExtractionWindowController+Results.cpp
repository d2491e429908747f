/*
 * Keeps the results list, the badges and the sidebar in step with what the page yields, and moves
 * chosen results into the download queue. Items reported as added go to m_linksController or the
 * open images popover, while the badges count the resource processor's own lists. To queue
 * results, their downloaders are taken out of the items, handed to ZRIntakeEngine, and the rows
 * then removed from both the list and the processor. It also decides whether closing the window
 * needs a question first, and accepts downloaders from other threads.
 */
#include "ui/guided_extraction/ZRGuidedExtractionWindowController.h"

#include "TrovikCore/direct/HTTPDirectDownloader.h"
#include "TrovikCore/guided/DIRUvuz.h"
#include "TrovikCore/guided/UGEResourceProcessor.h"
#include "TrovikCore/settings/ZREnginePreferences.h"
#include "ZRApplicationPreferences.h"
#include "ZRCore/ZRLocalization.h"
#include "ZRCoreUI/ZRAlertPresenter.h"
#include "ZRCoreUI/ZRPopover.h"
#include "ZRCoreUI/ZRSystemNotificationCenter.h"
#include "ui/guided_extraction/ZRBadgedButton.h"
#include "ui/guided_extraction/ZRUGEImagesViewController.h"
#include "ui/guided_extraction/ZRUGELinksController.h"
#include "ui/guided_extraction/ZRUGEResultsPane.h"
#include "ui/guided_extraction/ZRWebEngineViewProvider.h"
#include "ui/util/ZRIntakeEngine.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QThread>
#include <QTimer>
#include <QToolButton>
#include <QUuid>
#include <QVariantAnimation>

void ZRGuidedExtractionWindowController::didAddItem(const std::shared_ptr<UGEExtractedItem>& item)
{
    // The item's dynamic type decides where it goes. An image is passed on only while the images
    // popover exists, since showImages() builds a new one from the processor's list. Any other
    // kind changes just the badges.
    if (auto downloaderItem = std::dynamic_pointer_cast<UGEDownloaderItem>(item))
        m_linksController->append({ downloaderItem });
    else if (auto image = std::dynamic_pointer_cast<UGEImageItem>(item); image && m_imagesPopover)
        m_imagesPopover->addItem(image);
    _updateExtractedLinksButtonBadges();
}

void ZRGuidedExtractionWindowController::didCollapseItem(const std::shared_ptr<UGEDownloaderItem>& item) { m_linksController->remove(item); }

void ZRGuidedExtractionWindowController::didRemoveItems(const QList<std::shared_ptr<UGEExtractedItem>>& items)
{
    bool removedImages = false;
    for (const std::shared_ptr<UGEExtractedItem>& item : items) {
        if (auto downloaderItem = std::dynamic_pointer_cast<UGEDownloaderItem>(item)) {
            m_linksController->remove(downloaderItem);
        } else if (auto image = std::dynamic_pointer_cast<UGEImageItem>(item)) {
            removedImages = true;
            if (m_imagesPopover)
                m_imagesPopover->remove(image);
        }
    }
    // The images button would otherwise count pictures that are gone.
    if (removedImages)
        _updateExtractedLinksButtonBadges();
}

void ZRGuidedExtractionWindowController::_updateExtractedLinksButtonBadges()
{
    // Items can be reported before the toolbar is built; this one button stands for all three.
    if (!m_extractedLinksToolbarButton)
        return;
    m_extractedImageItemsToolbarButton->setBadge(int(m_resourceProcessor->imageItems().size()));
    m_extractedSubtitleItemsToolbarButton->setBadge(int(m_resourceProcessor->subtitleItems().size()));
    m_extractedLinksToolbarButton->setBadge(int(m_resourceProcessor->downloaderItems().size()));
}

void ZRGuidedExtractionWindowController::_updateSidebarVisibility(bool animated)
{
    // The button's checked state is the source, so it has to be toggled before this is called.
    const bool shown = m_toggleSidebarButton->isChecked();
    // The links button and its popover stand in for the sidebar while it is hidden.
    m_extractedLinksToolbarButton->setVisible(!shown);
    if (shown && m_extractedLinksPopover)
        m_extractedLinksPopover->hide();
    const int width = shown ? sidebarWidth : 0;
    // A slide still under way would go on setting the width against the new one. stop() before the
    // end doesn't emit finished, so a cut-off slide can't hide a sidebar that is being reopened.
    for (QVariantAnimation* running : m_sidebar->findChildren<QVariantAnimation*>(QString(), Qt::FindDirectChildrenOnly))
        running->stop();
    if (!animated) {
        m_sidebar->setFixedWidth(width);
        m_sidebar->setVisible(shown);
        return;
    }
    // The sidebar slides open or shut beside the page; a hidden one takes no focus.
    m_sidebar->show();
    auto* slide = new QVariantAnimation(m_sidebar);
    slide->setDuration(200);
    // Starting at the present width lets a slide turn round midway: reopened at 120 pixels while
    // closing, it grows from 120 to sidebarWidth without a jump.
    slide->setStartValue(m_sidebar->width());
    slide->setEndValue(width);
    slide->setEasingCurve(QEasingCurve::InOutQuad);
    connect(slide, &QVariantAnimation::valueChanged, m_sidebar, [this](const QVariant& value) { m_sidebar->setFixedWidth(value.toInt()); });
    // Hiding waits for the end, or the sidebar would vanish at once instead of sliding shut.
    connect(slide, &QVariantAnimation::finished, m_sidebar, [this, shown] { m_sidebar->setVisible(shown); });
    slide->start(QAbstractAnimation::DeleteWhenStopped);
}

void ZRGuidedExtractionWindowController::toggleSidebar()
{
    _updateSidebarVisibility(true);
    DIRUvuz::Options options = DIRUvuz::shared().options();
    options.showsSidebar = m_toggleSidebarButton->isChecked();
    DIRUvuz::shared().setOptions(options);
}

void ZRGuidedExtractionWindowController::_removeLinksFromTableView(const QList<std::shared_ptr<UGEExtractedItem>>& items)
{
    // One snapshot taken before anything is removed, so the removals in the loop don't affect
    // which items count as on screen.
    const QList<std::shared_ptr<UGEDownloaderItem>> arranged = m_linksController->arrangedObjects();
    QList<std::shared_ptr<UGEDownloaderItem>> removed;
    QList<std::shared_ptr<UGEDownloaderItem>> shown;
    for (const std::shared_ptr<UGEExtractedItem>& item : items) {
        auto downloaderItem = std::dynamic_pointer_cast<UGEDownloaderItem>(item);
        if (!downloaderItem)
            continue;
        removed.append(downloaderItem);
        // Rows on screen close up first; results the filter hides go at once.
        if (arranged.contains(downloaderItem))
            shown.append(downloaderItem);
        else
            m_linksController->remove(downloaderItem);
    }
    // The callback runs once the rows have closed up. With three items of which the filter hides
    // one, two are animated and one is already gone.
    if (!shown.isEmpty())
        m_linksController->removeAnimated(shown, [this] { _updateExtractedLinksButtonBadges(); });
    // The processor drops all of them now, without waiting for the animation, so the badges below
    // already show the lower count.
    m_resourceProcessor->removeFileItems(removed);
    _updateExtractedLinksButtonBadges();
}

void ZRGuidedExtractionWindowController::clear()
{
    // content() includes results the filter hides, so clearing empties the whole list; addAll()
    // uses arrangedObjects() and takes only the filtered ones.
    const QList<std::shared_ptr<UGEDownloaderItem>> content = m_linksController->content();
    _removeLinksFromTableView(QList<std::shared_ptr<UGEExtractedItem>>(content.cbegin(), content.cend()));
}

QList<ZRDownloader*> ZRGuidedExtractionWindowController::takeDownloaders(const QList<std::shared_ptr<UGEDownloaderItem>>& items)
{
    QList<ZRDownloader*> downloaders;
    for (const std::shared_ptr<UGEDownloaderItem>& item : items) {
        // Ownership passes out of the item. Items with no downloader to give are skipped, so the
        // returned list can be shorter than the one passed in.
        ZRDownloader* downloader = item->takeDownloader();
        if (!downloader)
            continue;
        if (downloader->downloaderClassName() == HTTPDirectDownloader::className) {
            ZRDownloader::Metadata metadata = downloader->metadata();
            // A display name equal to the address's file name says little, so the page's title is
            // used: "clip.mp4" shown as "clip.mp4" gets the page title, but shown as "Trailer" it
            // stays "Trailer".
            metadata.title = item->displayName() == item->url().fileName() ? item->browserContext().pageTitle : item->displayName();
            downloader->setMetadata(metadata);
        }
        downloaders.append(downloader);
    }
    return downloaders;
}

void ZRGuidedExtractionWindowController::addLinksToDownloadQueue(const QList<std::shared_ptr<UGEDownloaderItem>>& items,
    bool displayNotification, bool removeFromTableView, QAbstractButton* sender)
{
    // Taken before the timer is set, so the downloaders are already out of their items if a row is
    // removed in between.
    const QList<ZRDownloader*> downloaders = takeDownloaders(items);
    // The button may be destroyed before the timer fires; the guarded pointer is then null and is
    // left alone.
    QPointer<QAbstractButton> button(sender);
    if (button)
        button->setEnabled(false);
    _isAddingLinksToQueue = true;
    // The queue takes them on the next turn of the event loop; the window goes on meanwhile.
    QTimer::singleShot(0, this, [this, items, downloaders, displayNotification, removeFromTableView, button] {
        ZRIntakeEngine::shared().addDownloaders(downloaders);
        if (button)
            button->setEnabled(true);
        _isAddingLinksToQueue = false;
        if (removeFromTableView)
            _removeLinksFromTableView(QList<std::shared_ptr<UGEExtractedItem>>(items.cbegin(), items.cend()));
        if (!displayNotification)
            return;
        // The main window is raised only if it is out of sight or overlapped by the browser, so a
        // window the user can already see doesn't steal the focus.
        if (ZRApplicationPreferences::showIconInDock() && !_isMainWindowVisible() && ZRAlertPresenter::mainWindow()) {
            ZRAlertPresenter::mainWindow()->raise();
            ZRAlertPresenter::mainWindow()->activateWindow();
        }
        const QString identifier = QUuid::createUuid().toString(QUuid::WithoutBraces);
        if (items.size() == 1) {
            QString host = items.first()->url().host();
            if (host.startsWith(QLatin1String("www.")))
                host = host.mid(4);
            ZRSystemNotificationCenter::shared().showMessage(Localized("Added Link"), host.isEmpty() ? QStringLiteral("unknown") : host, identifier);
        } else {
            ZRSystemNotificationCenter::shared().showMessage(Localized("Added %1 Links").arg(items.size()), std::nullopt, identifier);
        }
    });
}

void ZRGuidedExtractionWindowController::addResultToQueue(const std::shared_ptr<UGEDownloaderItem>& item)
{
    if (!item) {
        QApplication::beep();
        return;
    }
    // Goes through the shared controller, so the row is removed from that window's list, with a
    // notification and no button to disable.
    sharedController().addLinksToDownloadQueue({ item }, true, true, nullptr);
}

void ZRGuidedExtractionWindowController::addAll(QAbstractButton* sender)
{
    // Taken before the question is asked, so results that arrive while the alert is open aren't
    // swept in.
    const QList<std::shared_ptr<UGEDownloaderItem>> items = m_linksController->arrangedObjects();
    bool asPlaylist = ZRApplicationPreferences::automaticPlaylistInUserGuidedExtraction.get();
    if (!ZRApplicationPreferences::suppressPlaylistPromptInUserGuidedExtraction.get()) {
        ZRAlert alert;
        alert.messageText = Localized("Would you like to add these links as a playlist or individually?");
        alert.informativeText = Localized("Playlist download will have the links indexed.");
        alert.buttons = { Localized("Playlist"), Localized("Individually"), Localized("Cancel") };
        alert.showsSuppressionButton = true;
        const ZRAlertResult result = ZRAlertPresenter::shared().runModal(alert);
        // Cancel leaves before the suppression box is looked at, so ticking it and cancelling
        // stores nothing.
        if (result.response == ZRAlertThirdButtonReturn)
            return;
        asPlaylist = result.response == ZRAlertFirstButtonReturn;
        if (result.suppressionButtonChecked) {
            // The answer is stored along with the suppression, because later runs skip the alert
            // and use that answer.
            ZRPreferences::shared().perform([asPlaylist] {
                ZRApplicationPreferences::automaticPlaylistInUserGuidedExtraction.set(asPlaylist);
                ZRApplicationPreferences::suppressPlaylistPromptInUserGuidedExtraction.set(true);
            });
        }
    }
    if (asPlaylist)
        handOffAsPlaylist(items);
    else
        addLinksToDownloadQueue(items, false, true, sender);
}

void ZRGuidedExtractionWindowController::handOffAsPlaylist(const QList<std::shared_ptr<UGEDownloaderItem>>& items)
{
    const QList<ZRDownloader*> downloaders = takeDownloaders(items);
    for (int index = 0; index < downloaders.size(); ++index) {
        ZRDownloader::Metadata metadata = downloaders.at(index)->metadata();
        // Places count from 1 over the downloaders really taken, not the rows: five rows of which
        // one has none are numbered 1 to 4, each with a total of 4.
        metadata.playlistInformation = ZRDownloader::Metadata::PlaylistInformation { index + 1, int(downloaders.size()), QString(), false };
        downloaders.at(index)->setMetadata(metadata);
    }
    // Comes after the loop, so each downloader enters the queue with its playlist place already
    // set.
    ZRIntakeEngine::shared().addDownloaders(downloaders);
    _removeLinksFromTableView(QList<std::shared_ptr<UGEExtractedItem>>(items.cbegin(), items.cend()));
    if (ZRApplicationPreferences::showIconInDock() && ZRAlertPresenter::mainWindow()) {
        ZRAlertPresenter::mainWindow()->raise();
        ZRAlertPresenter::mainWindow()->activateWindow();
    }
}

bool ZRGuidedExtractionWindowController::_isMainWindowVisible() const
{
    QWidget* main = ZRAlertPresenter::mainWindow();
    if (!main || !main->isVisible() || main->isMinimized())
        return false;
    // The page's extra windows can cover the main window as well as the browser window can.
    QList<QWidget*> windows { m_window.get() };
    if (m_webViewProvider)
        windows.append(m_webViewProvider->auxilliaryWindows());
    // Any overlap counts as covered, whichever window is in front: a main window spanning 0 to 800
    // and a browser from 700 to 1500 at the same height give false.
    for (QWidget* window : windows)
        if (window && window->isVisible() && window->frameGeometry().intersects(main->frameGeometry()))
            return false;
    return true;
}

bool ZRGuidedExtractionWindowController::windowShouldClose(QWidget*)
{
    // True lets the window close without asking, either because there are few results or because
    // the warning is switched off.
    if (m_linksController->arrangedObjects().size() < resultCountWorthAWarning || !ZREnginePreferences::warnWhenClosingUGEWithResults.get())
        return true;
    ZRAlert alert;
    alert.messageText = Localized("There are multiple results that you haven't added to the queue yet. Do you want to close this window?");
    alert.informativeText = Localized("Closing this window will discard those results.");
    alert.showsSuppressionButton = true;
    alert.buttons = { Localized("Cancel"), Localized("Close") };
    const ZRAlertResult result = ZRAlertPresenter::shared().runModal(alert);
    // Stored whichever button was pressed, so Cancel with the box ticked also ends the warning,
    // unlike in addAll().
    if (result.suppressionButtonChecked)
        ZRPreferences::shared().perform([] { ZREnginePreferences::warnWhenClosingUGEWithResults.set(false); });
    return result.response == ZRAlertSecondButtonReturn;
}

void ZRGuidedExtractionWindowController::addDownloaders(const QList<ZRDownloader*>& downloaders)
{
    if (QThread::currentThread() != thread()) {
        // A QObject can only be moved from the thread it lives in, so this is done here by the
        // caller's thread, before the queued call. That call then runs in this object's thread and
        // goes past this branch.
        for (ZRDownloader* downloader : downloaders)
            downloader->moveToThread(thread());
        QMetaObject::invokeMethod(this, [this, downloaders] { addDownloaders(downloaders); }, Qt::QueuedConnection);
        return;
    }
    QList<std::shared_ptr<UGEDownloaderItem>> rows;
    for (ZRDownloader* downloader : downloaders) {
        // With no current page, the downloader's own address stands in for it; a missing title
        // becomes an empty string.
        const UGEBrowserContext context { DIRUvuz::shared().currentURL.value_or(downloader->url()), downloader->metadata().title.value_or(QString()) };
        rows.append(std::make_shared<UGEDownloaderItem>(downloader, context, downloader->url()));
    }
    m_linksController->append(rows);
}
