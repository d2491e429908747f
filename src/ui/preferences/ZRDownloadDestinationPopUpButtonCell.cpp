/*
 * Keeps a combo box and the stored download folder in step. A user's choice enters at
 * itemActivated(), which routes it by the kind stored with the item; the three routes meet in
 * setURL(), which saves through saveSetting() and then moves the selection or adds an item. _url
 * mirrors the folder in force, and updateSelection() finds the item to show by comparing against
 * it.
 */
#include "ZRDownloadDestinationPopUpButtonCell.h"

#include "TrovikCore/queue/ZRDownloadsController.h"
#include "TrovikCore/settings/ZREnginePreferences.h"
#include "ZRCore/ZRLocalization.h"
#include "ZRCoreUI/ZRAlertPresenter.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QStyle>

namespace {
// The folder's URL sits in the default Qt::UserRole, so the kind needs a role of its own.
constexpr int kindRole = Qt::UserRole + 1;
// Item 0 is "Downloads" and item 1 the separator, so folders begin at 2.
constexpr int folderItemsStart = 2;

// Makes "/data/films/" and "/data/films" compare equal; it works on the text alone and does not
// resolve symbolic links.
QString cleanPath(const QUrl& url) { return QDir::cleanPath(url.toLocalFile()); }

std::optional<QString> runFolderPanel(QWidget* window)
{
    QFileDialog panel(window);
    panel.setFileMode(QFileDialog::Directory);
    panel.setOption(QFileDialog::ShowDirsOnly);
    if (panel.exec() != QDialog::Accepted)
        return std::nullopt;
    const QStringList chosen = panel.selectedFiles();
    return chosen.isEmpty() ? QString() : chosen.first();
}
} // namespace

ZRDownloadDestinationPopUpButtonCell::ZRDownloadDestinationPopUpButtonCell(ZRDownloadsController* queue, QWidget* parent)
    : QComboBox(parent)
    , _url(ZREnginePreferences::downloadFolderURL())
    , m_queue(queue)
    , m_folderPanel(runFolderPanel)
{
    setSizeAdjustPolicy(QComboBox::AdjustToContents);
    setMinimumContentsLength(16);
    buildMenu();
    // activated comes from the user's choice and not from setCurrentIndex(), so the code can move
    // the selection without saving again.
    connect(this, &QComboBox::activated, this, &ZRDownloadDestinationPopUpButtonCell::itemActivated);
}

ZRDownloadsController& ZRDownloadDestinationPopUpButtonCell::queue() const
{
    return m_queue ? *m_queue : ZRDownloadsController::shared();
}

void ZRDownloadDestinationPopUpButtonCell::buildMenu()
{
    clear();
    addItem(QIcon::fromTheme(QStringLiteral("folder-download"), QApplication::style()->standardIcon(QStyle::SP_DirHomeIcon)),
        Localized("Downloads"), ZREnginePreferences::defaultDownloadsFolderURL());
    setItemData(0, int(ItemKind::Downloads), kindRole);
    insertSeparator(1);
    addItem(Localized("Choose folder..."));
    setItemData(count() - 1, int(ItemKind::ChooseFolder), kindRole);
    // A stored folder other than the default needs an item of its own, or updateSelection() would
    // find nothing to select.
    if (cleanPath(_url) != cleanPath(ZREnginePreferences::defaultDownloadsFolderURL()))
        insertFolderItem(_url);
    updateSelection();
}

void ZRDownloadDestinationPopUpButtonCell::insertFolderItem(const QUrl& folder)
{
    const QFileInfo info(folder.toLocalFile());
    // Inserting at the same index pushes earlier folders down, which keeps the newest first. The
    // label is the last path component alone, so the tooltip carries the full path to tell
    // namesakes apart.
    insertItem(folderItemsStart, QFileIconProvider().icon(info), info.fileName(), folder);
    setItemData(folderItemsStart, int(ItemKind::Folder), kindRole);
    setItemData(folderItemsStart, folder.toLocalFile(), Qt::ToolTipRole);
}

void ZRDownloadDestinationPopUpButtonCell::updateSelection()
{
    for (int index = 0; index < count(); ++index) {
        const QUrl represented = itemData(index).toUrl();
        // The separator and "Choose folder..." hold no URL and fail the local-file test. Without a
        // match the selection stays where it is.
        if (represented.isLocalFile() && cleanPath(represented) == cleanPath(_url)) {
            setCurrentIndex(index);
            return;
        }
    }
}

void ZRDownloadDestinationPopUpButtonCell::itemActivated(int index)
{
    switch (ItemKind(itemData(index, kindRole).toInt())) {
    case ItemKind::Downloads: clearPath(); break;
    case ItemKind::Folder: folderHasBeenSelected(index); break;
    case ItemKind::ChooseFolder: chooseFolder(); break;
    }
}

void ZRDownloadDestinationPopUpButtonCell::clearPath()
{
    setURL(std::nullopt);
    update();
}

void ZRDownloadDestinationPopUpButtonCell::folderHasBeenSelected(int index)
{
    const QVariant represented = itemData(index);
    setURL(represented.toUrl().isLocalFile() ? std::optional<QUrl>(represented.toUrl()) : std::nullopt);
    update();
}

void ZRDownloadDestinationPopUpButtonCell::chooseFolder()
{
    const std::optional<QString> chosen = m_folderPanel(window());
    if (!chosen) {
        // By now the combo box shows "Choose folder..." as its current item, so a cancelled panel
        // has to put the folder in force back.
        updateSelection();
        return;
    }
    if (chosen->isEmpty()) {
        setURL(std::nullopt);
        return;
    }
    // canonicalFilePath() resolves symbolic links but is empty for a path that does not exist; the
    // absolute path is used then.
    const QString resolved = QFileInfo(*chosen).canonicalFilePath();
    setURL(QUrl::fromLocalFile(resolved.isEmpty() ? QFileInfo(*chosen).absoluteFilePath() : resolved));
    // Choosing the current folder again changes nothing; it is shown instead of "Choose folder...".
    updateSelection();
}

void ZRDownloadDestinationPopUpButtonCell::setURL(const std::optional<QUrl>& url)
{
    if (!url) {
        saveSetting(ZREnginePreferences::defaultDownloadsFolderURL(), _url);
        setCurrentIndex(0);
        return;
    }
    // Returning before saveSetting() spares the user the question about waiting downloads when
    // nothing changes.
    if (cleanPath(*url) == cleanPath(_url))
        return;
    saveSetting(*url, _url);
    // A folder already in the menu is selected where it stands, so choosing it again adds no
    // duplicate.
    for (int index = 0; index < count(); ++index) {
        const QUrl represented = itemData(index).toUrl();
        if (represented.isLocalFile() && cleanPath(represented) == cleanPath(*url)) {
            updateSelection();
            return;
        }
    }
    insertFolderItem(*url);
    setCurrentIndex(folderItemsStart);
}

bool ZRDownloadDestinationPopUpButtonCell::saveSetting(const QUrl& folder, const QUrl& oldValue)
{
    if (queue().numberOfWaitingDownloaders() > 0) {
        ZRAlert alert;
        alert.messageText = Localized("There are still downloads waiting to start in the queue. Do you want to apply this "
                                      "change to them as well?");
        alert.informativeText = Localized("If you wish for them to download to '%1' instead, click on Continue.")
                                    .arg(QFileInfo(cleanPath(oldValue)).fileName());
        alert.buttons << Localized("Apply") << Localized("Continue");
        // "Continue" pins the waiting downloads to the old folder. Going from A to B, they get A
        // as their custom destination while the setting becomes B; "Apply" leaves them untouched.
        if (ZRAlertPresenter::shared().runModal(alert).response == ZRAlertSecondButtonReturn) {
            for (ZRDownloader* downloader : queue().downloaders()) {
                if (downloader->state() == ZRDownloader::State::WaitingToStart)
                    downloader->setCustomDestinationFolderURL(oldValue);
            }
        }
    }
    // setURL() passes _url itself as oldValue, by reference, so this assignment also changes
    // oldValue and must come after its last use above.
    _url = folder;
    ZRPreferences::shared().perform([&] { ZREnginePreferences::setDownloadFolderURL(folder); });
    return true;
}
