#pragma once

#include "TrovikCore/guided/UGEResourceItems.h"

#include <QPointer>
#include <QWidget>
#include <memory>

class QToolButton;

// The buttons of one result: add it to the queue, and show its details in a popover.
class ZRUGEDownloadActionsCellView : public QWidget {
    Q_OBJECT
public:
    explicit ZRUGEDownloadActionsCellView(QWidget* parent = nullptr);

    void setObjectValue(const std::shared_ptr<UGEDownloaderItem>& item) { m_item = item; }
    QToolButton* addButton() const { return m_addButton; }
    QToolButton* detailsButton() const { return m_detailsButton; }
    QWidget* popover() const { return m_popover; }

    void addLink();
    void showDetails();

private:
    std::shared_ptr<UGEDownloaderItem> m_item;
    QToolButton* m_addButton;
    QToolButton* m_detailsButton;
    QPointer<QWidget> m_popover;
};
