/*
 * Shows the stored completed downloads in a window that is built on first use and then kept. Card
 * actions take a grid row, which the list model turns into a record or its ID; actions that remove
 * records change the store first and then reload the model, whose reset signal updates the
 * empty-list label. A finished download reloads the model in the same way. Export and import both
 * go through beginOperation(), which owns the single running operation and ties its life to a
 * progress sheet. The model, view and search field are null until showWindow() has run once.
 */
#include "ui/history/ZRHistoryWindowController.h"

#include "Platform/Workspace.h"
#include "TrovikCore/history/ZRCompletedDownloadsController.h"
#include "TrovikCore/queue/ZRDownloadsController.h"
#include "ZRCore/ZRLocalization.h"
#include "ZRCoreUI/ZRAlert.h"
#include "ZRCoreUI/ZRAlertPresenter.h"
#include "ZRCoreUI/ZRApplicationOwned.h"
#include "ZRCoreUI/ZRMenuItem.h"
#include "ZRCoreUI/ZROperationProgressWindowController.h"
#include "ZRCoreUI/ZRSystemNotification.h"
#include "ZRCoreUI/ZRSystemNotificationCenter.h"
#include "ZRCoreUI/ZRWindowFrameAutosave.h"
#include "ui/history/ZRCompletedDownloadsCollectionView.h"
#include "ui/history/ZRHistoryCollectionViewItem.h"
#include "ui/history/ZRHistoryListModel.h"
#include "ui/history/ZRHistoryOperations.h"
#include "ui/main_window/ZRMainWindowQueueServices.h"
#include "ui/main_window/ZRProgressManager.h"
#include "ui/util/ZRIntakeEngine.h"

#include <QApplication>
#include <QClipboard>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QStackedLayout>
#include <QUuid>
#include <QVBoxLayout>

namespace {
// The default for m_filePanel. Both static dialog calls block until the user is done, so callers
// get their answer as a plain return value.
std::optional<QUrl> runFileDialog(QWidget* window, ZRHistoryWindowController::Panel panel)
{
    const QString filter = Localized("XML Files (*.xml)");
    const QString path = panel == ZRHistoryWindowController::Panel::Save
        ? QFileDialog::getSaveFileName(window, Localized("Export History"), ZRHistoryWindowController::suggestedExportName, filter)
        : QFileDialog::getOpenFileName(window, Localized("Import History"), QString(), filter);
    // Qt returns an empty path when the dialog is cancelled, which becomes "no file" here rather
    // than an empty URL.
    if (path.isEmpty())
        return std::nullopt;
    return QUrl::fromLocalFile(path);
}

// A page address the user's browser may be handed: web pages only.
std::optional<QUrl> webPage(const std::optional<ZRCompletedDownloadRecord>& record)
{
    // A missing record and a malformed address are treated alike: there is no page to open.
    if (!record || !record->url.isValid())
        return std::nullopt;
    const QString scheme = record->url.scheme().toLower();
    // An exact match on the two schemes keeps file:, mailto: and custom schemes from reaching the
    // system's opener.
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
        return std::nullopt;
    return record->url;
}

// Falls back to the address when the title is missing or empty, so a menu entry is not left blank
// for lack of metadata.
QString menuTitle(const ZRDownloader& downloader)
{
    const std::optional<QString> title = downloader.metadata().title;
    return title && !title->isEmpty() ? *title : downloader.url().toString();
}

// Builds the record from the downloader's state at the moment of the click, not from when the menu
// was opened.
void recordInHistory(const ZRDownloader& downloader)
{
    ZRMainWindowQueueServices::shared().addCompletedDownload(ZRMainWindowQueueServices::completedDownloadRecord(downloader));
}

QString newIdentifier() { return QUuid::createUuid().toString(QUuid::WithoutBraces); }
} // namespace

ZRHistoryWindowController& ZRHistoryWindowController::shared()
{
    return ZRApplicationOwned<ZRHistoryWindowController>([] { return new ZRHistoryWindowController; });
}

ZRHistoryWindowController::ZRHistoryWindowController()
    : m_filePanel(runFileDialog)
{
}

// The operation has no owner but this controller, so it must be deleted here; that cancels it and
// waits for its thread. The pointer is guarded and reads null if the operation is already gone,
// and deleting null does nothing.
ZRHistoryWindowController::~ZRHistoryWindowController()
{
    delete m_operation;
}

void ZRHistoryWindowController::showWindow()
{
    // A window shown again lists what the store holds now.
    if (!m_window)
        windowDidLoad();
    else
        reloadRecords();
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
}

// Runs once, on the first showWindow(). The model has to exist before the view and the signal
// connections that use it, and the label before updatePlaceholder() is called at the end.
void ZRHistoryWindowController::windowDidLoad()
{
    m_window = std::make_unique<QWidget>();
    m_window->setWindowTitle(Localized("History"));
    m_window->resize(960, 640);
    ZRWindowFrameAutosave::attach(m_window.get(), QStringLiteral("ZRHistoryWindow"));
    QPalette dark = m_window->palette();
    dark.setColor(QPalette::Window, QColor(30, 30, 30));
    dark.setColor(QPalette::Base, QColor(30, 30, 30));
    dark.setColor(QPalette::WindowText, QColor(242, 242, 247));
    dark.setColor(QPalette::Text, QColor(242, 242, 247));
    dark.setColor(QPalette::PlaceholderText, QColor(142, 142, 147));
    dark.setColor(QPalette::Button, QColor(58, 58, 60));
    dark.setColor(QPalette::ButtonText, QColor(242, 242, 247));
    m_window->setPalette(dark);
    m_window->setAutoFillBackground(true);

    // The model belongs to the controller while the view belongs to the window.
    m_model = new ZRHistoryListModel(ZRCompletedDownloadsController::shared(), this);
    m_collectionView = new ZRCompletedDownloadsCollectionView(m_window.get());
    m_collectionView->setItemDelegate(new ZRHistoryCollectionViewItem(m_collectionView));
    m_collectionView->setModel(m_model);
    connect(m_collectionView, &ZRCompletedDownloadsCollectionView::removeSelectionRequested, this, &ZRHistoryWindowController::removeSelection);
    connect(m_collectionView, &ZRCompletedDownloadsCollectionView::cardMenuRequested, this, &ZRHistoryWindowController::showCardMenu);
    // A double-click does the same as "Show in Folder" in the card menu.
    connect(m_collectionView, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& index) { showInFinder(index.row()); });
    connect(m_model, &QAbstractItemModel::modelReset, this, &ZRHistoryWindowController::updatePlaceholder);

    m_noDownloadsLabel = new QLabel(Localized("No Downloads"), m_window.get());
    m_noDownloadsLabel->setAlignment(Qt::AlignCenter);
    auto* content = new QStackedLayout;
    // StackAll keeps both widgets showing at once, so the label's own visibility decides whether
    // the empty message is seen, not the layout's current index.
    content->setStackingMode(QStackedLayout::StackAll);
    content->addWidget(m_noDownloadsLabel);
    content->addWidget(m_collectionView);

    auto* layout = new QVBoxLayout(m_window.get());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(makeToolbar());
    layout->addLayout(content, 1);
    // Sets the label for the rows the model already has, as no reset signal may have come since
    // the connection was made.
    updatePlaceholder();
    // Registered here rather than in the constructor, so finished downloads are not observed
    // before there is a model to reload.
    ZRProgressManager::shared().addQueueStateObserver(this);
}

QWidget* ZRHistoryWindowController::makeToolbar()
{
    auto* toolbar = new QWidget(m_window.get());
    auto* title = new QLabel(Localized("History"), toolbar);
    QFont titleFont = title->font();
    titleFont.setBold(true);
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.3);
    title->setFont(titleFont);

    m_addFromQueueSubmenu = new QMenu(toolbar);
    // The submenu is filled each time it is about to open, so it needs no updates while the queue
    // changes.
    connect(m_addFromQueueSubmenu, &QMenu::aboutToShow, this, &ZRHistoryWindowController::menuWillOpen);
    auto* addFromQueue = new QPushButton(Localized("Add from Queue"), toolbar);
    addFromQueue->setMenu(m_addFromQueueSubmenu);

    auto* exportButton = new QPushButton(Localized("Export..."), toolbar);
    connect(exportButton, &QPushButton::clicked, this, &ZRHistoryWindowController::exportHistory);
    auto* importButton = new QPushButton(Localized("Import..."), toolbar);
    connect(importButton, &QPushButton::clicked, this, &ZRHistoryWindowController::importFromXML);
    auto* clearButton = new QPushButton(Localized("Clear"), toolbar);
    connect(clearButton, &QPushButton::clicked, this, &ZRHistoryWindowController::clear);

    m_searchField = new QLineEdit(toolbar);
    m_searchField->setPlaceholderText(Localized("Search"));
    m_searchField->setClearButtonEnabled(true);
    m_searchField->setMinimumWidth(220);
    connect(m_searchField, &QLineEdit::textChanged, this, &ZRHistoryWindowController::search);

    auto* row = new QHBoxLayout(toolbar);
    row->setContentsMargins(14, 10, 14, 10);
    row->addWidget(title);
    row->addStretch(1);
    row->addWidget(addFromQueue);
    row->addWidget(exportButton);
    row->addWidget(importButton);
    row->addWidget(clearButton);
    row->addWidget(m_searchField);
    return toolbar;
}

void ZRHistoryWindowController::updatePlaceholder()
{
    // The reset signal is connected before the label is created, hence the null check.
    if (m_noDownloadsLabel)
        m_noDownloadsLabel->setVisible(m_model->rowCount() == 0);
}

void ZRHistoryWindowController::reloadRecords()
{
    // Does nothing before the window has loaded; the model is created then.
    if (m_model)
        m_model->reload();
}

// Which downloader finished does not matter, since the whole list is read again.
void ZRHistoryWindowController::queueDidFinishDownload(ZRDownloader*) { reloadRecords(); }

void ZRHistoryWindowController::search()
{
    if (m_model && m_searchField)
        m_model->setFilter(m_searchField->text());
}

void ZRHistoryWindowController::removeSelection()
{
    if (!m_collectionView)
        return;
    // All IDs are gathered before anything is removed, because row numbers hold only for the
    // model's current contents, whereas IDs still name the same records afterwards.
    QList<qint64> ids;
    for (int row : m_collectionView->selectedRows())
        ids.append(m_model->recordID(row));
    ZRCompletedDownloadsController::shared().removeRecords(ids);
    reloadRecords();
}

void ZRHistoryWindowController::clear()
{
    ZRAlert alert;
    alert.messageText = Localized("Do you really want to clear all history?");
    alert.informativeText = Localized("This action cannot be undone.");
    alert.addCancelButton();
    alert.buttons.append(Localized("Clear"));
    alert.style = ZRAlert::Style::Critical;
    // Buttons are numbered in the order added: Cancel is first and Clear second. Any response but
    // the second leaves the history alone, so changing the button order means changing this test
    // too.
    if (ZRAlertPresenter::shared().runModal(alert).response != ZRAlertSecondButtonReturn)
        return;
    ZRCompletedDownloadsController::shared().removeAllRecords();
    reloadRecords();
}

void ZRHistoryWindowController::menuWillOpen()
{
    QMenu* menu = m_addFromQueueSubmenu;
    // Clearing also deletes the old entries, as the menu is their parent.
    menu->clear();
    const QList<ZRDownloader*> downloaders = ZRDownloadsController::shared().downloaders();
    for (ZRDownloader* downloader : downloaders) {
        // The download may be removed from the queue and destroyed between the menu opening and
        // the click; the guarded pointer then reads null and the entry does nothing.
        QPointer<ZRDownloader> guarded(downloader);
        menu->addAction(new ZRMenuItem(menuTitle(*downloader), QString(), [guarded] {
            if (guarded)
                recordInHistory(*guarded);
        }, menu));
    }
    // One entry was added per download, so an empty menu means an empty queue. The disabled line
    // explains that, and returning early leaves out "Add All".
    if (menu->isEmpty()) {
        QAction* none = menu->addAction(Localized("No Downloads in Queue"));
        none->setEnabled(false);
        return;
    }
    menu->addSeparator();
    // A guarded copy of the list, for the same reason as the single entries: downloads destroyed
    // in the meantime are passed over and the rest are still recorded.
    QList<QPointer<ZRDownloader>> all(downloaders.cbegin(), downloaders.cend());
    menu->addAction(new ZRMenuItem(Localized("Add All"), QString(), [all] {
        for (const QPointer<ZRDownloader>& downloader : all)
            if (downloader)
                recordInHistory(*downloader);
    }, menu));
}

void ZRHistoryWindowController::showCardMenu(int row, const QPoint& globalPosition)
{
    // The menu can live on the stack because exec() returns only after it has closed.
    QMenu menu;
    menu.addAction(Localized("Copy Page Address"), this, [this, row] { copyDownloadURL(row); });
    menu.addAction(Localized("Open in Browser"), this, [this, row] { openInBrowser(row); });
    menu.addAction(Localized("Download Again"), this, [this, row] { redownload(row); });
    menu.addAction(Localized("Show in Folder"), this, [this, row] { showInFinder(row); });
    menu.addSeparator();
    menu.addAction(Localized("Remove from History"), this, [this, row] { remove(row); });
    menu.exec(globalPosition);
}

void ZRHistoryWindowController::copyDownloadURL(int row)
{
    const std::optional<ZRCompletedDownloadRecord> record = m_model->record(row);
    // With no record or no address, the clipboard keeps its contents and no "Copied" message
    // appears.
    if (!record || record->url.isEmpty())
        return;
    QGuiApplication::clipboard()->setText(record->url.toString());
    ZRSystemNotificationCenter::shared().show(
        ZRSystemNotification::confirmationMessage(Localized("Copied"), std::nullopt, newIdentifier()));
}

void ZRHistoryWindowController::openInBrowser(int row)
{
    if (const std::optional<QUrl> page = webPage(m_model->record(row)))
        Platform::Workspace::shared().open(*page);
}

void ZRHistoryWindowController::redownload(int row)
{
    const std::optional<ZRCompletedDownloadRecord> record = m_model->record(row);
    // A relative URL has no scheme, and QUrl still counts it as valid: "example.com/a" passes
    // isValid() but is stopped by isRelative(). Unlike openInBrowser(), any scheme is let through
    // to the intake engine.
    if (record && record->url.isValid() && !record->url.isRelative())
        ZRIntakeEngine::shared().processLinks({ record->url });
}

void ZRHistoryWindowController::remove(int row)
{
    // An ID of 0 stands for "no record at this row", so neither the store nor the list is touched.
    if (const qint64 id = m_model->recordID(row)) {
        ZRCompletedDownloadsController::shared().removeRecords({ id });
        reloadRecords();
    }
}

void ZRHistoryWindowController::showInFinder(int row)
{
    if (const std::optional<ZRCompletedDownloadRecord> record = m_model->record(row))
        ZRHistoryCollectionViewItem::showInFolder(*record);
}

void ZRHistoryWindowController::exportHistory()
{
    ZRAlert alert;
    alert.messageText = Localized("Do you want the preview images to be included in the exported XML file?");
    alert.informativeText = Localized("The resulting file may be much larger and the export can take longer time.");
    alert.buttons = { Localized("Ignore Images"), Localized("Include Images") };
    alert.addCancelButton();
    // Responses follow the button order: first is Ignore Images, second Include Images, third
    // Cancel. The save panel comes up only after the question has been answered.
    ZRAlertPresenter::shared().present(alert, m_window.get(), [this](const ZRAlertResult& result) {
        if (result.response == ZRAlertThirdButtonReturn)
            return;
        const bool includeImages = result.response == ZRAlertSecondButtonReturn;
        if (const std::optional<QUrl> url = m_filePanel(m_window.get(), Panel::Save))
            exportTo(*url, includeImages);
    });
}

void ZRHistoryWindowController::importFromXML()
{
    if (const std::optional<QUrl> url = m_filePanel(m_window.get(), Panel::Open))
        importFrom(*url);
}

void ZRHistoryWindowController::exportTo(const QUrl& url, bool includeImages)
{
    // False, as the list is not reloaded after an export; importFrom() passes true so that
    // imported records show up.
    beginOperation(new ZRHistoryExportOperation(url, includeImages, ZRCompletedDownloadsController::shared()), false);
}

void ZRHistoryWindowController::importFrom(const QUrl& url)
{
    beginOperation(new ZRHistoryImportOperation(url, ZRCompletedDownloadsController::shared()), true);
}

// Takes ownership of the operation, including when it is refused.
void ZRHistoryWindowController::beginOperation(ZRHistoryOperation* operation, bool reloadsAtEnd)
{
    // The sheet blocks the window, so only one operation runs at a time.
    if (m_operation) {
        // The refused operation was never started and nobody else holds it, so it is deleted on
        // the spot.
        delete operation;
        return;
    }
    m_operation = operation;
    m_operationProgressWindowController = ZROperationProgressWindowController::operationProgressWindowController(operation, m_window.get());
    // Connected before the sheet opens and the work starts, so that an early end cannot be missed.
    connect(m_operationProgressWindowController, &ZROperationProgressWindowController::ended, this, [this, operation, reloadsAtEnd] {
        m_operationProgressWindowController = nullptr;
        // Deletion waits for the event loop, as the operation may still be on the call stack when
        // the sheet ends. Until it is destroyed m_operation stays set, and beginOperation() keeps
        // refusing new work; the guarded pointer then clears itself.
        operation->deleteLater();
        // Only the flag is checked, not the outcome, so the list is read again however the import
        // ended.
        if (reloadsAtEnd)
            reloadRecords();
    });
    m_operationProgressWindowController->beginSheet();
    operation->start();
}
