#pragma once

#include "TrovikCore/guided/UGEResourceItems.h"
#include "ZRCoreUI/ZRProgressableOperation.h"

#include <QList>
#include <QPointer>
#include <QStringList>
#include <memory>

// Download All of the images popover: saves the queued images into the download folder one
// after the other, each started when the previous one ended; a failure does not stop the
// queue. At the end the saved images leave the browser's list, and one confirmation or one
// alert for every failure together reports the outcome. At most one runs in the application
// at a time; it outlives the popover that started it, and later popovers add to its queue.
class ZRUGEImagesDownloadOperation : public ZRProgressableOperation {
    Q_OBJECT
public:
    using Item = std::shared_ptr<UGEImageItem>;

    // The one running, or null.
    static ZRUGEImagesDownloadOperation* shared() { return s_shared; }
    // A new operation, made the shared one; null while one is running. Nothing is fetched before _download().
    static ZRUGEImagesDownloadOperation* make(const QList<Item>& items);
    // Downloads the next image, or ends the operation when none is left or it was cancelled.
    void _download();

    int numberOfSteps() const override { return int(m_items.size()); }
    QList<Item> items() const { return m_items; }
    // Images already queued are not queued again, so none is saved twice.
    void appendItems(const QList<Item>& items);
    QStringList errors() const { return m_errors; }
    // The floating "Downloaded" that a batch or a single image ends with.
    static void showDownloadedConfirmation();

private:
    explicit ZRUGEImagesDownloadOperation(const QList<Item>& items);
    ~ZRUGEImagesDownloadOperation() override;
    void finish();

    static inline QPointer<ZRUGEImagesDownloadOperation> s_shared;
    QList<Item> m_items;
    QStringList m_errors;
    QList<Item> _successfullyDownloadedItems;
};
