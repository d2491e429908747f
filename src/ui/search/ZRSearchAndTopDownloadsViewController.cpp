#include "ui/search/ZRSearchAndTopDownloadsViewController.h"

#include "ZRCore/ZRLocalization.h"

#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

ZRSearchAndTopDownloadsViewController::ZRSearchAndTopDownloadsViewController(QWidget* parent)
    : QWidget(parent)
    , m_searchField(new QLineEdit(this))
    , m_statusLabel(new QLabel(Localized("Searching for videos is not available in this version yet."), this))
{
    m_searchField->setPlaceholderText(Localized("Search"));
    m_searchField->setClearButtonEnabled(true);
    m_statusLabel->setWordWrap(true);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_searchField);
    layout->addWidget(m_statusLabel);
    setMinimumWidth(320);
}
