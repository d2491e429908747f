/*
 * Lists the subtitle tracks held by m_resourceProcessor in a menu under a toolbar button and saves
 * the chosen one to the download folder. The menu is rebuilt from that list at each request, a
 * choice leads to _downloadSubtitles, and a saved track leaves the list. Removal and clearing must
 * each set the toolbar badge too, since nothing here ties it to the list. Saving reports back
 * through the saver's finished signal, where success and failure are told apart.
 */
#include "ui/guided_extraction/ZRGuidedExtractionWindowController.h"

#include "TrovikCore/guided/UGEResourceProcessor.h"
#include "TrovikCore/media/ZRSubtitleSaver.h"
#include "TrovikCore/settings/ZREnginePreferences.h"
#include "TrovikCore/settings/ZRFileNameBuilder.h"
#include "TrovikCore/transfer/ZRNetworkAccess.h"
#include "ZRCore/ZRLocalization.h"
#include "ZRCoreUI/ZRAlertPresenter.h"
#include "ZRCoreUI/ZRSystemNotification.h"
#include "ZRCoreUI/ZRSystemNotificationCenter.h"
#include "ui/guided_extraction/ZRBadgedButton.h"

#include <QAbstractButton>
#include <QFileInfo>
#include <QMenu>
#include <QUuid>

QMenu* ZRGuidedExtractionWindowController::subtitlesMenu(QWidget* parent)
{
    auto* menu = new QMenu(parent);
    QFont font = menu->font();
    font.setPointSizeF(font.pointSizeF() * 0.9);
    menu->setFont(font);
    const QList<std::shared_ptr<UGESubtitleItem>> items = m_resourceProcessor->subtitleItems();
    if (items.isEmpty()) {
        menu->addAction(Localized("No Subtitles"))->setEnabled(false);
        return menu;
    }
    for (const std::shared_ptr<UGESubtitleItem>& item : items) {
        // The menu shows the track's file name; the item is held weakly, a cleared track is gone.
        menu->addAction(Localized("Download '%1'").arg(item->url().fileName()), this,
            [this, weak = std::weak_ptr<UGESubtitleItem>(item)] {
                if (const std::shared_ptr<UGESubtitleItem> chosen = weak.lock())
                    _downloadSubtitles(chosen);
            });
    }
    menu->addSeparator();
    menu->addAction(Localized("Clear"), this, &ZRGuidedExtractionWindowController::_clearSubtitles);
    return menu;
}

void ZRGuidedExtractionWindowController::showSubtitles(QAbstractButton* button)
{
    QMenu* menu = subtitlesMenu(button);
    // Each click builds a new menu; without this attribute they would pile up as children of the
    // button until it is destroyed. popup() returns at once, so the menu must outlive this method.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(button->mapToGlobal(QPoint(0, button->height())));
}

QString ZRGuidedExtractionWindowController::subtitleDestinationPath(const UGESubtitleItem& item)
{
    const ZRSubtitleFormat format = ZRSubtitleFormat::fromExtensionOrMimeType(item.format);
    const QString extension = format.savedFileExtension(ZREnginePreferences::keepOriginalSubtitlesFormat.get());
    // The title is the page's: one clean segment, "/" written as ":" as file managers show it.
    QString base = item.browserContext().pageTitle;
    // The slash has to go before cleanedSegment sees the title: a page called News 24/7 is handed
    // over as News 24:7.
    base.replace(u'/', u':');
    return ZRFileNameBuilder::uniqueTargetPath(ZREnginePreferences::downloadFolderURL().toLocalFile(),
        ZRFileNameBuilder::cleanedSegment(base) + u'.' + extension);
}

void ZRGuidedExtractionWindowController::_downloadSubtitles(const std::shared_ptr<UGESubtitleItem>& item)
{
    ZRSubtitleQuality track;
    track.url = item->url();
    track.format = ZRSubtitleFormat::fromExtensionOrMimeType(item->format);
    const QString destination = subtitleDestinationPath(*item);
    ZRSystemNotificationCenter::shared().showProgressIndicator(Localized("Downloading..."));
    auto* saver = new ZRSubtitleSaver(ZRNetworkAccess::manager(), this);
    connect(saver, &ZRSubtitleSaver::finished, this, [this, saver, item](const ZRSubtitleSaver::Result& result) {
        // The saver is still emitting this signal, so its deletion has to wait until control is
        // back in the event loop.
        saver->deleteLater();
        ZRSystemNotificationCenter::shared().hideProgressIndicator();
        // An unrecognised track gets a beep alone, ahead of any error text. On this path and the
        // next the item isn't removed, so it can be tried again.
        if (result.unrecognised > 0) {
            beep();
            return;
        }
        if (!result.errors.isEmpty()) {
            ZRAlert alert;
            alert.messageText = result.errors.join(u'\n');
            alert.style = ZRAlert::Style::Critical;
            alert.addOKButton();
            ZRAlertPresenter::shared().runModal(alert);
            return;
        }
        // The captured shared pointer keeps the item alive through the download, even if Clear
        // emptied the list meanwhile. The badge is therefore counted anew rather than lowered by
        // one.
        m_resourceProcessor->removeSubtitleItem(item);
        m_extractedSubtitleItemsToolbarButton->setBadge(int(m_resourceProcessor->subtitleItems().size()));
        ZRSystemNotificationCenter::shared().show(ZRSystemNotification::confirmationMessage(Localized("Downloaded"), std::nullopt,
            QUuid::createUuid().toString(QUuid::WithoutBraces)));
    });
    // Started only after the connection is made, so a result reported straight away isn't lost.
    saver->saveAsNew(track, destination, item->browserContext().pageURL.toString(QUrl::FullyEncoded).toUtf8());
}

void ZRGuidedExtractionWindowController::_clearSubtitles()
{
    m_resourceProcessor->clearSubtitles();
    m_extractedSubtitleItemsToolbarButton->setBadge(0);
}
