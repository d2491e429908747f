#pragma once

#include "ui/preferences/custom_integrations/ZRCustomIntegrationsPreferencesBaseViewController.h"

class CustomIntegrationEditorView;
class CustomIntegrationsListView;

// The form for newer systems: the list column, fixed at 200 pixels, and beside it the editor
// of the selected integration, which takes the rest. The selection starts empty.
class CustomIntegrationsPreferencesController : public ZRCustomIntegrationsPreferencesBaseViewController {
    Q_OBJECT
public:
    explicit CustomIntegrationsPreferencesController(CustomIntegrationRegistry* registry = nullptr, QWidget* parent = nullptr);

    CustomIntegrationsListView* listView() const { return m_list; }
    CustomIntegrationEditorView* editorView() const { return m_editor; }

private:
    CustomIntegrationsListView* m_list = nullptr;
    CustomIntegrationEditorView* m_editor = nullptr;
};
