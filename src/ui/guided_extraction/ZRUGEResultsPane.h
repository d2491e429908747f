#pragma once

#include <QWidget>

class QLineEdit;
class QToolButton;
class ZRUGELinksController;
class ZRUGEResultsList;

// A search field over one view of the results list, with Clear and Add All below it: the
// sidebar's, and the same again in the links popover while the sidebar is hidden.
class ZRUGEResultsPane : public QWidget {
    Q_OBJECT
public:
    explicit ZRUGEResultsPane(ZRUGELinksController* controller, QWidget* parent = nullptr);

    QLineEdit* searchField() const { return m_searchField; }
    ZRUGEResultsList* list() const { return m_list; }
    QToolButton* addAllButton() const { return m_addAllButton; }
    QToolButton* clearButton() const { return m_clearButton; }

private:
    QLineEdit* m_searchField;
    ZRUGEResultsList* m_list;
    QToolButton* m_addAllButton;
    QToolButton* m_clearButton;
};
