#pragma once

#include <QAbstractItemView>
#include <QObject>
#include <QPointer>
#include <functional>

class QMenu;
class ZRGuidedExtractionWindowController;

// The context menu of one result list: "Add to Queue", "Rename..." and "Remove" for the row the
// menu was opened on (-1 below the last row), whatever else is selected. It holds its list
// weakly; the window controller keeps it and runs the actions.
class ZRUGEResultsTableMenu : public QObject {
    Q_OBJECT
public:
    ZRUGEResultsTableMenu(QAbstractItemView* tableView, ZRGuidedExtractionWindowController* controller);

    QAbstractItemView* tableView() const { return m_tableView; }
    // The menu for `row`, each action carrying the row.
    QMenu* menuForRow(int row, QWidget* parent);

    // How an opened menu runs: modally at the pointer by default. Tests choose an action.
    using MenuRunner = std::function<void(QMenu& menu, const QPoint& globalPosition)>;
    static void setMenuRunner(MenuRunner runner);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<QAbstractItemView> m_tableView;
    ZRGuidedExtractionWindowController* m_controller;
};
