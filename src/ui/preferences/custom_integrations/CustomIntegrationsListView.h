#pragma once

#include "TrovikCore/integration/CustomIntegration.h"

#include <QPointer>
#include <QWidget>

class QListWidget;
class QListWidgetItem;
class QToolButton;
class ZRCustomIntegrationsPreferencesBaseViewController;

// The list column of the pane: every integration of the registry (name over URL pattern), and
// the bar below it with the add menu, the remove button and the share menu. The last two show
// only while an integration is selected. Removal asks first; a row's context menu removes
// that row's integration, whichever is selected.
class CustomIntegrationsListView : public QWidget {
    Q_OBJECT
public:
    explicit CustomIntegrationsListView(ZRCustomIntegrationsPreferencesBaseViewController* pane);

    CustomIntegration* selection() const { return m_selection; }
    void setSelection(CustomIntegration* integration);

    // The actions of the bar and of a row, as their buttons and items run them.
    void createNew();
    void importFromFile();
    // Asks to remove the integration marked by a row's menu, else the selected one.
    void confirmRemoval();
    void markForRemoval(CustomIntegration* integration);
    void exportSelection();

    QListWidget* list() const { return m_list; }
    QToolButton* addButton() const { return m_addButton; }
    QToolButton* removeButton() const { return m_removeButton; }
    QToolButton* shareButton() const { return m_shareButton; }

signals:
    void selectionChanged(CustomIntegration* integration);

private:
    void rebuild();
    void refreshRow(CustomIntegration* integration);
    void listSelectionChanged();
    void remove(CustomIntegration* target);
    QListWidgetItem* itemFor(CustomIntegration* integration) const;
    void showRowMenu(const QPoint& position);

    ZRCustomIntegrationsPreferencesBaseViewController* m_pane;
    QListWidget* m_list = nullptr;
    QToolButton* m_addButton = nullptr;
    QToolButton* m_removeButton = nullptr;
    QToolButton* m_shareButton = nullptr;
    QPointer<CustomIntegration> m_selection;
    QPointer<CustomIntegration> m_integrationForDeletion;
    bool m_rebuilding = false;
};
