#pragma once

#include "TrovikCore/guided/UGEResourceItems.h"

#include <QWidget>
#include <memory>

class QLabel;

// Describes one result: its name (bold for a direct file or a resource from another site than
// the page), its kind with size and format, its host; a context menu adds, renames, removes.
class ZRUGEDownloadInfoCellView : public QWidget {
    Q_OBJECT
public:
    explicit ZRUGEDownloadInfoCellView(QWidget* parent = nullptr);

    void setObjectValue(const std::shared_ptr<UGEDownloaderItem>& item);
    std::shared_ptr<UGEDownloaderItem> objectValue() const { return m_item; }
    bool isEmphasized() const { return m_isEmphasized; }
    QString nameText() const;
    QString additionalInfoText() const;
    QString hostText() const;
    bool isNameBold() const;

    static QString additionalInformation(const UGEDownloaderItem& item);
    // The site part of a host ("example" of "cdn.example.co.uk"), none without a host.
    static std::optional<QString> siteName(const QString& host);

    void _addToQueue();
    void _rename();
    void _remove();

protected:
    void paintEvent(QPaintEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void fill();
    std::shared_ptr<UGEDownloaderItem> m_item;
    QLabel* m_nameField;
    QLabel* m_additionalInfoField;
    QLabel* m_hostField;
    bool m_isEmphasized = false;
};
