#pragma once

#include "TrovikCore/guided/UGEResourceItems.h"
#include "ui/guided_extraction/ZRUGEImagesDownloadOperation.h"

#include <QList>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <memory>

class QComboBox;
class QListView;
class QPushButton;
class ZRUGEImageItemDelegate;
class ZRUGEImagesModel;
class ZRWebEngineViewProvider;

// The images popover of the extraction browser: a grid of the pictures the page loaded, with
// a sort order, the browser's clearing preference, Clear Now and Download All; hovering a
// picture shows its size and a button that downloads it alone. Made afresh, unsorted, each
// time the popover opens, from the resource processor's images.
class ZRUGEImagesViewController : public QWidget {
    Q_OBJECT
public:
    using Item = std::shared_ptr<UGEImageItem>;
    using DownloadOperation = ZRUGEImagesDownloadOperation;

    // Without a provider the clearing pop-up is hidden.
    ZRUGEImagesViewController(const QList<Item>& items, ZRWebEngineViewProvider* provider, QWidget* parent = nullptr);
    ~ZRUGEImagesViewController() override;

    QList<Item> items() const;
    // The processor reported a new image, or removed one.
    void addItem(const Item& item);
    void remove(const Item& item);

    void imageSortingPreferencesDidChange(int index);
    void imageClearingPreferencesDidChange(int index);
    // Every image of the browser's processor goes; the cells follow its removal reports.
    void clearNow();
    void downloadAll();
    // Saves one image alone: an alert on failure, a confirmation and its removal otherwise.
    void download(const Item& item);
    void progressableOperationDidFinish();

    // Widgets the tests and the picture reach.
    ZRUGEImagesModel* model() const { return m_model; }
    ZRUGEImageItemDelegate* delegate() const { return m_delegate; }
    QListView* collectionView() const { return m_collectionView; }
    QPushButton* downloadAllButton() const { return m_downloadAllButton; }
    QComboBox* sortingPopUpButton() const { return m_imageSortingPreferencesPopUpButton; }
    QComboBox* clearingPopUpButton() const { return m_imageClearingPreferencesPopUpButton; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildView();
    void setHoveredIndex(const QModelIndex& index);

    QPointer<ZRWebEngineViewProvider> m_provider;
    ZRUGEImagesModel* m_model = nullptr;
    ZRUGEImageItemDelegate* m_delegate = nullptr;
    QListView* m_collectionView = nullptr;
    QPushButton* m_downloadAllButton = nullptr;
    QComboBox* m_imageClearingPreferencesPopUpButton = nullptr;
    QComboBox* m_imageSortingPreferencesPopUpButton = nullptr;
    QTimer m_spinnerTimer;
};
