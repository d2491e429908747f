/*
 * Carries out the actions on a row of the result lists: queueing, removing and renaming a link.
 * _downloaderItem turns the row number into an item of m_linksController's arranged list, and a
 * row without an item ends in a beep. Queueing and removal then go through sharedController(),
 * while renaming first asks for a name and applies it when the alert is answered.
 */
#include "ui/guided_extraction/ZRGuidedExtractionWindowController.h"

#include "ZRCore/ZRLocalization.h"
#include "ZRCoreUI/ZRAlertPresenter.h"
#include "ui/guided_extraction/ZRUGELinksController.h"
#include "ui/guided_extraction/ZRUGEResultsList.h"
#include "ui/guided_extraction/ZRUGEResultsTableMenu.h"

#include <QApplication>

namespace {
// Created at first use and returned by reference, so setBeep and beep work on the same object for
// all controllers. An empty function means the application's own beep.
std::function<void()>& beepHook()
{
    static std::function<void()> hook;
    return hook;
}
} // namespace

void ZRGuidedExtractionWindowController::setBeep(std::function<void()> beep) { beepHook() = std::move(beep); }

void ZRGuidedExtractionWindowController::beep()
{
    if (beepHook())
        beepHook()();
    else
        QApplication::beep();
}

void ZRGuidedExtractionWindowController::_installTableViewMenu()
{
    // Old menus are deleted before new ones are made, so a repeated call doesn't leave a list with
    // two.
    qDeleteAll(m_menuDelegates);
    m_menuDelegates.clear();
    // Both result lists: the sidebar's and the links popover's.
    const QList<ZRUGEResultsList*> tables { m_sidebarList, m_extractedLinksPopoverTableView };
    for (ZRUGEResultsList* table : std::as_const(tables))
        if (table)
            m_menuDelegates.append(new ZRUGEResultsTableMenu(table, this));
}

std::shared_ptr<UGEDownloaderItem> ZRGuidedExtractionWindowController::_downloaderItem(int row) const
{
    // Rows are the arranged objects: with a search under way, the filtered list.
    const QList<ZRUGELinksController::Item> arranged = m_linksController->arrangedObjects();
    // With three rows left by a search, 0 to 2 yield an item, while -1 and 3 yield null.
    if (row < 0 || row >= arranged.size())
        return nullptr;
    return arranged.at(row);
}

void ZRGuidedExtractionWindowController::_addToQueue(int row)
{
    const std::shared_ptr<UGEDownloaderItem> item = _downloaderItem(row);
    if (!item) {
        beep();
        return;
    }
    sharedController().addLinksToDownloadQueue({ item }, true, true, nullptr);
}

void ZRGuidedExtractionWindowController::_remove(int row)
{
    const std::shared_ptr<UGEDownloaderItem> item = _downloaderItem(row);
    if (!item) {
        beep();
        return;
    }
    sharedController()._removeLinksFromTableView({ item });
}

void ZRGuidedExtractionWindowController::_rename(int row)
{
    const std::shared_ptr<UGEDownloaderItem> item = _downloaderItem(row);
    if (!item) {
        beep();
        return;
    }
    renameResult(item, window());
}

void ZRGuidedExtractionWindowController::renameResult(const std::shared_ptr<UGEDownloaderItem>& item, QWidget* window,
    std::function<void()> renamed)
{
    ZRAlert alert;
    alert.messageText = Localized("Enter new name:");
    alert.buttons = { Localized("Rename"), Localized("Cancel") };
    alert.accessoryTextField = item->displayName();
    ZRAlertPresenter::shared().present(alert, window, [item, renamed = std::move(renamed)](const ZRAlertResult& result) {
        // Cancel and an empty name both leave the item as it was, and renamed isn't called.
        if (result.response != ZRAlertFirstButtonReturn || result.textFieldValue.isEmpty())
            return;
        // The captured shared pointer keeps the item valid until the answer comes. The controller
        // is looked up afresh as it may be gone by then, and shared() returns null in that case
        // instead of creating one.
        item->setCustomTitle(result.textFieldValue);
        // Every list shows the new name; rows closing up meanwhile go on doing so.
        if (ZRGuidedExtractionWindowController* controller = shared())
            controller->linksController()->itemDidChange(item);
        if (renamed)
            renamed();
    });
}
