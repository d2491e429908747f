/*
 * Builds the image grid with its controls and turns the user's actions into calls on the model,
 * the browser's resource processor or a download. Clearing and a finished single download do not
 * touch the model here: they ask the processor to remove the images, and the rows go when remove()
 * is called in turn. Downloads are set up so that they can outlast this widget, which is why their
 * callbacks and the progress window do not depend on it. Hover state lives in the delegate, fed
 * from mouse events on the grid's viewport.
 */
#include "ui/guided_extraction/ZRUGEImagesViewController.h"

#include "TrovikCore/guided/UGEImageTransfer.h"
#include "TrovikCore/guided/UGEResourceProcessor.h"
#include "ZRCore/ZRLocalization.h"
#include "ZRCoreUI/ZRAlertPresenter.h"
#include "ZRCoreUI/ZROperationProgressWindowController.h"
#include "ui/guided_extraction/ZRGuidedExtractionWindowController.h"
#include "ui/guided_extraction/ZRUGEImageItemDelegate.h"
#include "ui/guided_extraction/ZRUGEImagesModel.h"
#include "ui/guided_extraction/ZRWebEngineViewProvider.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
using ClearingPreference = DIRUvuz::ImageResultClearingPreference;

UGEResourceProcessor* browserProcessor()
{
    // Only an open window lists images; the on-demand accessor would make a new one.
    ZRGuidedExtractionWindowController* window = ZRGuidedExtractionWindowController::shared();
    return window ? window->resourceProcessor() : nullptr;
}
} // namespace

ZRUGEImagesViewController::ZRUGEImagesViewController(const QList<Item>& items, ZRWebEngineViewProvider* provider, QWidget* parent)
    : QWidget(parent)
    , m_provider(provider)
    , m_model(new ZRUGEImagesModel(items, this))
    , m_delegate(new ZRUGEImageItemDelegate(this))
{
    buildView();
    // One spinner step every 80 ms, 12.5 a second. Each step repaints the whole viewport, so the
    // timer runs only between the model's loadingChanged(true) and loadingChanged(false).
    m_spinnerTimer.setInterval(80);
    connect(&m_spinnerTimer, &QTimer::timeout, this, [this] {
        m_delegate->advanceSpinner();
        m_collectionView->viewport()->update();
    });
    connect(m_model, &ZRUGEImagesModel::loadingChanged, this, [this](bool loading) {
        if (loading)
            m_spinnerTimer.start();
        else
            m_spinnerTimer.stop();
    });
    // Cells that move under the pointer lose the overlay until the pointer moves again.
    for (auto signal : { &QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved })
        connect(m_model, signal, this, [this] { setHoveredIndex({}); });
    connect(m_model, &QAbstractItemModel::modelReset, this, [this] { setHoveredIndex({}); });
    connect(m_delegate, &ZRUGEImageItemDelegate::downloadRequested, this, [this](const QModelIndex& index) {
        // The row is looked up in the model at the time of the click; a row that no longer exists
        // gives null and nothing is downloaded.
        if (const Item item = m_model->item(index.row()))
            download(item);
    });
}

ZRUGEImagesViewController::~ZRUGEImagesViewController() = default;

void ZRUGEImagesViewController::buildView()
{
    setWindowTitle(Localized("Images"));
    m_imageSortingPreferencesPopUpButton = new QComboBox(this);
    m_imageSortingPreferencesPopUpButton->addItem(Localized("Date Found"), int(ZRUGEImagesModel::ByTimestamp));
    m_imageSortingPreferencesPopUpButton->addItem(Localized("Size"), int(ZRUGEImagesModel::BySize));
    m_imageClearingPreferencesPopUpButton = new QComboBox(this);
    m_imageClearingPreferencesPopUpButton->addItem(Localized("Never"), int(ClearingPreference::Never));
    m_imageClearingPreferencesPopUpButton->addItem(Localized("On Every New Page"), int(ClearingPreference::OnEveryPage));
    m_imageClearingPreferencesPopUpButton->addItem(Localized("On Every New Site"), int(ClearingPreference::OnNewSite));
    auto* sortingLabel = new QLabel(Localized("Sort by:"), this);
    auto* clearingLabel = new QLabel(Localized("Clear Images:"), this);

    m_collectionView = new QListView(this);
    m_collectionView->setViewMode(QListView::IconMode);
    m_collectionView->setMovement(QListView::Static);
    m_collectionView->setResizeMode(QListView::Adjust);
    m_collectionView->setUniformItemSizes(true);
    m_collectionView->setGridSize(ZRUGEImageItemDelegate::cellSize);
    m_collectionView->setSelectionMode(QAbstractItemView::NoSelection);
    // Without tracking, move events come only while a button is held, and the overlay would not
    // follow the pointer.
    m_collectionView->setMouseTracking(true);
    m_collectionView->setModel(m_model);
    m_collectionView->setItemDelegate(m_delegate);
    // Mouse events of a scroll area go to its viewport, not to the list view itself, so the filter
    // has to sit there.
    m_collectionView->viewport()->installEventFilter(this);

    auto* clearNowButton = new QPushButton(Localized("Clear Now"), this);
    m_downloadAllButton = new QPushButton(Localized("Download All"), this);
    m_downloadAllButton->setDefault(true);

    auto* top = new QHBoxLayout;
    top->addWidget(sortingLabel);
    top->addWidget(m_imageSortingPreferencesPopUpButton);
    top->addSpacing(12);
    top->addWidget(clearingLabel);
    top->addWidget(m_imageClearingPreferencesPopUpButton);
    top->addStretch();
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(clearNowButton);
    bottom->addStretch();
    bottom->addWidget(m_downloadAllButton);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(m_collectionView, 1);
    layout->addLayout(bottom);
    // Room for five cells across and three down, plus 40 and 100 pixels for what surrounds the
    // grid.
    setMinimumSize(5 * ZRUGEImageItemDelegate::cellSize.width() + 40, 3 * ZRUGEImageItemDelegate::cellSize.height() + 100);

    // The clearing pop-up shows the browser's preference, or nothing without a browser to keep it.
    const int clearing = m_provider ? m_imageClearingPreferencesPopUpButton->findData(int(m_provider->imageResultClearingPreference())) : -1;
    // -1 stands for no provider or for a preference the pop-up does not list; either way the
    // pop-up and its label are hidden together.
    if (clearing >= 0)
        m_imageClearingPreferencesPopUpButton->setCurrentIndex(clearing);
    m_imageClearingPreferencesPopUpButton->setVisible(clearing >= 0);
    clearingLabel->setVisible(clearing >= 0);

    // activated is emitted for the user's choice only, not for setCurrentIndex(), so setting a row
    // from code does not call these handlers again.
    connect(m_imageSortingPreferencesPopUpButton, &QComboBox::activated, this, &ZRUGEImagesViewController::imageSortingPreferencesDidChange);
    connect(m_imageClearingPreferencesPopUpButton, &QComboBox::activated, this, &ZRUGEImagesViewController::imageClearingPreferencesDidChange);
    connect(clearNowButton, &QPushButton::clicked, this, &ZRUGEImagesViewController::clearNow);
    connect(m_downloadAllButton, &QPushButton::clicked, this, &ZRUGEImagesViewController::downloadAll);
}

QList<ZRUGEImagesViewController::Item> ZRUGEImagesViewController::items() const { return m_model->items(); }

void ZRUGEImagesViewController::addItem(const Item& item) { m_model->addItem(item); }

void ZRUGEImagesViewController::remove(const Item& item) { m_model->remove(item); }

// Nothing is kept: every new popover starts in the processor's order.
void ZRUGEImagesViewController::imageSortingPreferencesDidChange(int index)
{
    m_model->resort(m_imageSortingPreferencesPopUpButton->itemData(index).toInt());
}

void ZRUGEImagesViewController::imageClearingPreferencesDidChange(int index)
{
    if (index < 0)
        return;
    // After a user's choice this row is already current; a direct call of this method needs the
    // line to keep the pop-up in step with the stored preference.
    m_imageClearingPreferencesPopUpButton->setCurrentIndex(index);
    const int tag = m_imageClearingPreferencesPopUpButton->itemData(index).toInt();
    // The check takes the preferences as one unbroken range from Never to OnNewSite. A value added
    // outside that range has to widen it, or choosing it ends the program.
    if (tag < int(ClearingPreference::Never) || tag > int(ClearingPreference::OnNewSite))
        qFatal("Unknown image clearing preference %d", tag);
    if (m_provider)
        m_provider->setImageResultClearingPreference(ClearingPreference(tag));
}

void ZRUGEImagesViewController::clearNow()
{
    // With no browser window open there is no processor, and the click does nothing.
    if (UGEResourceProcessor* processor = browserProcessor())
        processor->removeImageItems(processor->imageItems());
}

void ZRUGEImagesViewController::downloadAll()
{
    const QList<Item> queued = m_model->items();
    if (queued.isEmpty())
        return;
    // This test has to come before make(), which returns null while an operation runs. The running
    // operation keeps its own progress window, so this path opens none and leaves the button
    // enabled.
    if (DownloadOperation* running = DownloadOperation::shared()) {
        running->appendItems(queued);
        return;
    }
    DownloadOperation* operation = DownloadOperation::make(queued);
    // The progress window belongs to the browser window: the popover may close while it runs.
    QWidget* owner = window()->parentWidget() ? window()->parentWidget()->window() : nullptr;
    auto* progress = ZROperationProgressWindowController::operationProgressWindowController(operation, owner);
    progress->setWindowModality(Qt::NonModal);
    // Connected before the first download starts, so an operation that ends at once is still
    // noticed. With this widget as receiver, the connection disappears when the popover is
    // destroyed, and the operation goes on without it.
    connect(operation, &ZRProgressableOperation::progressableOperationDidFinish, this, &ZRUGEImagesViewController::progressableOperationDidFinish);
    // The final size has to be known before centring. For an owner centred at (800, 500) and a 400
    // x 100 window, whose rect centre is (199, 49), the window moves to (601, 451).
    progress->adjustSize();
    if (owner)
        progress->move(owner->geometry().center() - progress->rect().center());
    progress->beginSheet();
    // Disabled before the start: if the operation finished inside _download(), disabling
    // afterwards would leave the button off for good.
    m_downloadAllButton->setEnabled(false);
    operation->_download();
}

void ZRUGEImagesViewController::progressableOperationDidFinish() { m_downloadAllButton->setEnabled(true); }

void ZRUGEImagesViewController::download(const Item& item)
{
    // The outcome is reported even when the popover has closed meanwhile.
    UGEImageTransfer::download(item, true, QCoreApplication::instance(), [item](const std::optional<QString>& error) {
        // On failure the image stays listed, so the user can try it again.
        if (error) {
            ZRAlert alert;
            alert.messageText = *error;
            ZRAlertPresenter::shared().runModal(alert);
            return;
        }
        DownloadOperation::showDownloadedConfirmation();
        // The browser window is looked up again now, since it may have closed during the download;
        // then there is no list to remove the image from.
        if (UGEResourceProcessor* processor = browserProcessor())
            processor->removeImageItems({ item });
    });
}

bool ZRUGEImagesViewController::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_collectionView->viewport()) {
        // The event's position is in viewport coordinates, which is what indexAt() expects.
        // Between cells it returns an invalid index, and that clears the overlay.
        if (event->type() == QEvent::MouseMove)
            setHoveredIndex(m_collectionView->indexAt(static_cast<QMouseEvent*>(event)->position().toPoint()));
        else if (event->type() == QEvent::Leave)
            setHoveredIndex({});
    }
    // The event is only observed; passing it on lets the list view and the delegate still handle
    // it.
    return QWidget::eventFilter(watched, event);
}

void ZRUGEImagesViewController::setHoveredIndex(const QModelIndex& index)
{
    // Moves within one cell end here and cost no repaint.
    if (index == m_delegate->hoveredIndex())
        return;
    m_delegate->setHoveredIndex(index);
    // The whole viewport is repainted because two cells may change: the one that loses the overlay
    // and the one that gains it.
    m_collectionView->viewport()->update();
}
