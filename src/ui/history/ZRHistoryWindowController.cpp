#include "ui/history/ZRHistoryWindowController.h"

#include "Platform/Workspace.h"
#include "TrovikCore/history/ZRCompletedDownloadsController.h"
#include "ZRCore/ZRLocalization.h"
#include "ZRCoreUI/ZRApplicationOwned.h"
#include "ZRCoreUI/ZRWindowFrameAutosave.h"
#include "ui/main_window/ZRProgressManager.h"

#include <QHeaderView>
#include <QLocale>
#include <QTreeWidget>
#include <QVBoxLayout>

ZRHistoryWindowController& ZRHistoryWindowController::shared()
{
    return ZRApplicationOwned<ZRHistoryWindowController>([] { return new ZRHistoryWindowController; });
}

ZRHistoryWindowController::~ZRHistoryWindowController() = default;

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

void ZRHistoryWindowController::windowDidLoad()
{
    m_window = std::make_unique<QWidget>();
    m_window->setWindowTitle(Localized("History"));
    m_window->resize(720, 480);
    ZRWindowFrameAutosave::attach(m_window.get(), QStringLiteral("ZRHistoryWindow"));
    m_list = new QTreeWidget(m_window.get());
    m_list->setHeaderLabels({ Localized("Title"), Localized("Date"), Localized("File") });
    m_list->setRootIsDecorated(false);
    m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_list->header()->setSectionResizeMode(TitleColumn, QHeaderView::Stretch);
    connect(m_list, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) { revealFile(item); });
    auto* layout = new QVBoxLayout(m_window.get());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_list);
    reloadRecords();
    ZRProgressManager::shared().addQueueStateObserver(this);
}

void ZRHistoryWindowController::reloadRecords()
{
    if (!m_list)
        return;
    m_list->clear();
    const QLocale locale;
    for (const ZRCompletedDownloadRecord& record : ZRCompletedDownloadsController::shared().records()) {
        auto* item = new QTreeWidgetItem(m_list);
        item->setText(TitleColumn, record.title.isEmpty() ? record.url.toString() : record.title);
        item->setText(DateColumn, locale.toString(record.dateCompleted.toLocalTime(), QLocale::ShortFormat));
        item->setText(FileColumn, record.filePath);
        item->setToolTip(FileColumn, record.filePath);
    }
}

void ZRHistoryWindowController::queueDidFinishDownload(ZRDownloader*) { reloadRecords(); }

void ZRHistoryWindowController::revealFile(QTreeWidgetItem* item)
{
    const QString path = item->text(FileColumn);
    if (!path.isEmpty())
        Platform::Workspace::shared().reveal(path);
}
