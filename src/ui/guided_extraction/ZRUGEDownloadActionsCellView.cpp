/*
 * Builds the two buttons of a result and acts on the item the cell currently holds. Clicks are
 * connected straight to addLink and showDetails, which read m_item at that moment, so a cell given
 * another item needs no rewiring. The details popover sits in a QPointer, which turns null by
 * itself once the popover is destroyed.
 */
#include "ui/guided_extraction/ZRUGEDownloadActionsCellView.h"

#include "ZRCore/ZRLocalization.h"
#include "ui/guided_extraction/ZRExtractedLinkDetailsViewController.h"
#include "ui/guided_extraction/ZRGuidedExtractionWindowController.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QToolButton>

ZRUGEDownloadActionsCellView::ZRUGEDownloadActionsCellView(QWidget* parent)
    : QWidget(parent)
    , m_addButton(new QToolButton(this))
    , m_detailsButton(new QToolButton(this))
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 4, 0);
    layout->setSpacing(2);
    m_addButton->setIcon(QIcon::fromTheme(QStringLiteral("list-add")));
    m_addButton->setText(QStringLiteral("+"));
    m_addButton->setToolTip(Localized("Add to Queue"));
    m_addButton->setAccessibleName(Localized("Add to Queue"));
    m_detailsButton->setIcon(QIcon::fromTheme(QStringLiteral("dialog-information")));
    m_detailsButton->setText(QStringLiteral("i"));
    m_detailsButton->setToolTip(Localized("Details"));
    m_detailsButton->setAccessibleName(Localized("Details"));
    for (QToolButton* button : { m_addButton, m_detailsButton }) {
        button->setAutoRaise(true);
        // A theme without the icon yields a null QIcon; the button then falls back to its text,
        // "+" or "i".
        button->setToolButtonStyle(button->icon().isNull() ? Qt::ToolButtonTextOnly : Qt::ToolButtonIconOnly);
        layout->addWidget(button);
    }
    connect(m_addButton, &QToolButton::clicked, this, &ZRUGEDownloadActionsCellView::addLink);
    connect(m_detailsButton, &QToolButton::clicked, this, &ZRUGEDownloadActionsCellView::showDetails);
}

void ZRUGEDownloadActionsCellView::addLink() { ZRGuidedExtractionWindowController::addResultToQueue(m_item); }

void ZRUGEDownloadActionsCellView::showDetails()
{
    if (m_popover && m_popover->isVisible()) {
        m_popover->close();
        return;
    }
    if (!m_item) {
        QApplication::beep();
        return;
    }
    // A popover closed earlier may still exist and show another item's details, so it is replaced
    // rather than shown again; deleting a null pointer does nothing.
    delete m_popover;
    m_popover = new ZRExtractedLinkDetailsViewController(m_item, this);
    m_popover->adjustSize();
    m_popover->move(m_detailsButton->mapToGlobal(QPoint(m_detailsButton->width(), 0)));
    m_popover->show();
}
