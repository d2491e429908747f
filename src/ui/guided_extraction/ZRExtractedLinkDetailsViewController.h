#pragma once

#include "TrovikCore/guided/UGEResourceItems.h"

#include <QFrame>
#include <memory>

class QLabel;

// The details of one result: name, link, size, format and the page it was found on.
class ZRExtractedLinkDetailsViewController : public QFrame {
    Q_OBJECT
public:
    ZRExtractedLinkDetailsViewController(const std::shared_ptr<UGEDownloaderItem>& extractedLink, QWidget* parent);

    QString nameText() const;
    QString linkText() const;
    QString sizeText() const;
    QString formatText() const;
    QString refererLinkText() const;

private:
    std::shared_ptr<UGEDownloaderItem> m_extractedLink;
    QLabel* m_nameLabel;
    QLabel* m_linkLabel;
    QLabel* m_sizeLabel;
    QLabel* m_formatLabel;
    QLabel* m_refererLinkLabel;
};
