/*
 * Catches context menu events on a list's viewport, finds the row under the pointer and opens a
 * menu whose actions call the window controller with that row. The event is then consumed, so the
 * view does not handle it as well.
 */
#include "ui/guided_extraction/ZRUGEResultsTableMenu.h"

#include "ZRCore/ZRLocalization.h"
#include "ui/guided_extraction/ZRGuidedExtractionWindowController.h"

#include <QContextMenuEvent>
#include <QMenu>

namespace {
ZRUGEResultsTableMenu::MenuRunner& menuRunner()
{
    // One runner for the whole process, shared by every menu object; empty means the menu runs
    // modally.
    static ZRUGEResultsTableMenu::MenuRunner runner;
    return runner;
}
} // namespace

ZRUGEResultsTableMenu::ZRUGEResultsTableMenu(QAbstractItemView* tableView, ZRGuidedExtractionWindowController* controller)
    : QObject(controller)
    , m_tableView(tableView)
    , m_controller(controller)
{
    // Menus opened inside a row's cells reach the list's viewport too, unless a cell takes them.
    tableView->viewport()->installEventFilter(this);
}

void ZRUGEResultsTableMenu::setMenuRunner(MenuRunner runner) { menuRunner() = std::move(runner); }

QMenu* ZRUGEResultsTableMenu::menuForRow(int row, QWidget* parent)
{
    auto* menu = new QMenu(parent);
    // The row is captured by value, and the controller as context drops the connection if it is
    // destroyed first.
    menu->addAction(Localized("Add to Queue"), m_controller, [controller = m_controller, row] { controller->_addToQueue(row); })->setData(row);
    menu->addAction(Localized("Rename..."), m_controller, [controller = m_controller, row] { controller->_rename(row); })->setData(row);
    menu->addSeparator();
    menu->addAction(Localized("Remove"), m_controller, [controller = m_controller, row] { controller->_remove(row); })->setData(row);
    return menu;
}

bool ZRUGEResultsTableMenu::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::ContextMenu || !m_tableView || watched != m_tableView->viewport())
        return QObject::eventFilter(watched, event);
    const auto* request = static_cast<QContextMenuEvent*>(event);
    // Mapped from the global position, as indexAt expects viewport coordinates.
    const QPoint inViewport = m_tableView->viewport()->mapFromGlobal(request->globalPos());
    const QModelIndex clicked = m_tableView->indexAt(inViewport);
    const int row = clicked.isValid() ? clicked.row() : -1;
    // The menu is destroyed on return, so a runner must finish with it before returning.
    std::unique_ptr<QMenu> menu(menuForRow(row, m_tableView));
    if (menuRunner())
        menuRunner()(*menu, request->globalPos());
    else
        menu->exec(request->globalPos());
    return true;
}
