/*
 * Puts the extracted links in a popover under the toolbar's links button and wires a results pane
 * to this controller. The pane works on m_linksController, so filtering, adding, clearing and
 * removing act on that one list. The popover must be built before it can be shown, and its search
 * field and m_searchField are kept equal by search().
 */
#include "ui/guided_extraction/ZRGuidedExtractionWindowController.h"

#include "ZRCore/ZRLocalization.h"
#include "ZRCoreUI/ZRPopover.h"
#include "ui/guided_extraction/ZRBadgedButton.h"
#include "ui/guided_extraction/ZRUGELinksController.h"
#include "ui/guided_extraction/ZRUGEResultsList.h"
#include "ui/guided_extraction/ZRUGEResultsPane.h"

#include <QLineEdit>
#include <QSignalBlocker>
#include <QToolButton>

void ZRGuidedExtractionWindowController::buildExtractedLinksPopover()
{
    m_extractedLinksPopover = new ZRPopover(m_window.get());
    m_extractedLinksPopover->behavior = ZRPopover::Behavior::Transient;
    auto* pane = new ZRUGEResultsPane(m_linksController);
    pane->setMinimumSize(360, 440);
    m_extractedLinksPopover->setContentViewController(pane);
    m_extractedLinksPopoverSearchField = pane->searchField();
    m_extractedLinksPopoverTableView = pane->list();
    connectResultsPane(pane);
}

void ZRGuidedExtractionWindowController::connectResultsPane(ZRUGEResultsPane* pane)
{
    QLineEdit* field = pane->searchField();
    connect(field, &QLineEdit::textChanged, this, [this, field] { search(field); });
    QToolButton* addAllButton = pane->addAllButton();
    connect(addAllButton, &QToolButton::clicked, this, [this, addAllButton] { addAll(addAllButton); });
    connect(pane->clearButton(), &QToolButton::clicked, this, &ZRGuidedExtractionWindowController::clear);
    pane->list()->setRowActions([this](int row, ZRUGERowEdge edge) { return rowActions(row, edge); });
}

void ZRGuidedExtractionWindowController::showExtractedLinksPopover()
{
    // Without the closedJustNow() test, the click on the button that dismisses the popover would
    // open it again.
    if (!m_extractedLinksPopover || !m_extractedLinksToolbarButton || m_extractedLinksPopover->closedJustNow())
        return;
    // Below the button: it sits in the toolbar at the window's top.
    m_extractedLinksPopover->show(m_extractedLinksToolbarButton, ZRPopover::Edge::Below);
}

void ZRGuidedExtractionWindowController::search(QLineEdit* sender)
{
    if (!sender)
        return;
    QLineEdit* mirror = sender == m_searchField ? m_extractedLinksPopoverSearchField : m_searchField;
    if (mirror && mirror->text() != sender->text()) {
        // With its signals blocked, the other field's textChanged doesn't call search() a second
        // time for the same text.
        const QSignalBlocker quiet(mirror);
        mirror->setText(sender->text());
    }
    // Only the query is trimmed; both fields keep the spaces as typed, so a blank between two
    // words isn't lost while typing.
    m_linksController->setFilterQuery(sender->text().trimmed());
}

QList<ZRUGERowAction> ZRGuidedExtractionWindowController::rowActions(int row, ZRUGERowEdge edge)
{
    if (edge != ZRUGERowEdge::Trailing)
        return {};
    // Only out of this list: the engine keeps the result, so the links badge still counts it.
    return { ZRUGERowAction { Localized("Remove"), true, [this, row] {
                 // The row is looked up when the action runs, not when it was made, so a number
                 // past the end of a list that has since shrunk removes nothing.
                 const QList<ZRUGELinksController::Item> arranged = m_linksController->arrangedObjects();
                 if (row < arranged.size())
                     m_linksController->remove(arranged.at(row));
             } } };
}
