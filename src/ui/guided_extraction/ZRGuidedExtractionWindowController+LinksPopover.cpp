#include "ui/guided_extraction/ZRGuidedExtractionWindowController.h"

#include "ZRCore/ZRLocalization.h"
#include "ui/guided_extraction/ZRBadgedButton.h"
#include "ui/guided_extraction/ZRUGELinksController.h"
#include "ui/guided_extraction/ZRUGEResultsList.h"
#include "ui/guided_extraction/ZRUGEResultsPane.h"

#include <QFrame>
#include <QKeyEvent>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
// A frameless window beside the links button. Escape puts it away; a row showing a swiped
// action takes the first Escape for itself.
class LinksPopover : public QFrame {
public:
    explicit LinksPopover(QWidget* parent)
        : QFrame(parent, Qt::Tool | Qt::FramelessWindowHint)
    {
    }

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        if (event->key() == Qt::Key_Escape)
            hide();
        else
            QFrame::keyPressEvent(event);
    }
};
} // namespace

void ZRGuidedExtractionWindowController::buildExtractedLinksPopover()
{
    auto* popover = new LinksPopover(m_window.get());
    popover->setFrameShape(QFrame::StyledPanel);
    auto* layout = new QVBoxLayout(popover);
    layout->setContentsMargins(1, 1, 1, 1);
    auto* pane = new ZRUGEResultsPane(m_linksController, popover);
    layout->addWidget(pane);
    popover->resize(360, 440);
    m_extractedLinksPopover = popover;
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
    if (!m_extractedLinksPopover || !m_extractedLinksToolbarButton)
        return;
    // Below the button, its right edge under the button's: the button sits at the window's right.
    QWidget* button = m_extractedLinksToolbarButton;
    m_extractedLinksPopover->move(button->mapToGlobal(QPoint(button->width() - m_extractedLinksPopover->width(), button->height() + 4)));
    m_extractedLinksPopover->show();
    m_extractedLinksPopover->raise();
    m_extractedLinksPopover->activateWindow();
}

void ZRGuidedExtractionWindowController::search(QLineEdit* sender)
{
    if (!sender)
        return;
    QLineEdit* mirror = sender == m_searchField ? m_extractedLinksPopoverSearchField : m_searchField;
    if (mirror && mirror->text() != sender->text()) {
        const QSignalBlocker quiet(mirror);
        mirror->setText(sender->text());
    }
    m_linksController->setFilterQuery(sender->text().trimmed());
}

QList<ZRUGERowAction> ZRGuidedExtractionWindowController::rowActions(int row, ZRUGERowEdge edge)
{
    if (edge != ZRUGERowEdge::Trailing)
        return {};
    // Only out of this list: the engine keeps the result, so the links badge still counts it.
    return { ZRUGERowAction { Localized("Remove"), true, [this, row] {
                 const QList<ZRUGELinksController::Item> arranged = m_linksController->arrangedObjects();
                 if (row < arranged.size())
                     m_linksController->remove(arranged.at(row));
             } } };
}
