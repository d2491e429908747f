/*
 * Lays out the search field, the list and the two buttons from top to bottom. Only the list is
 * given the controller; the field and buttons are handed out through the accessors for their owner
 * to connect.
 */
#include "ui/guided_extraction/ZRUGEResultsPane.h"

#include "ZRCore/ZRLocalization.h"
#include "ui/guided_extraction/ZRUGEResultsList.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>

ZRUGEResultsPane::ZRUGEResultsPane(ZRUGELinksController* controller, QWidget* parent)
    : QWidget(parent)
    , m_searchField(new QLineEdit(this))
    , m_list(new ZRUGEResultsList(controller, this))
    , m_addAllButton(new QToolButton(this))
    , m_clearButton(new QToolButton(this))
{
    m_searchField->setPlaceholderText(Localized("Search"));
    m_searchField->setClearButtonEnabled(true);
    m_addAllButton->setText(Localized("Add All"));
    m_clearButton->setText(Localized("Clear"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_clearButton);
    // The stretch keeps Clear and Add All at opposite ends.
    buttons->addStretch();
    buttons->addWidget(m_addAllButton);
    layout->addWidget(m_searchField);
    // The list alone takes spare height.
    layout->addWidget(m_list, 1);
    layout->addLayout(buttons);
}
