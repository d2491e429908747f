/*
 * Builds the pane as one row: the list, a vertical divider and the editor. The list's selection
 * signal feeds the editor directly, so the pane itself handles no selection changes.
 */
#include "ui/preferences/custom_integrations/CustomIntegrationsPreferencesController.h"

#include "ui/preferences/custom_integrations/CustomIntegrationEditorView.h"
#include "ui/preferences/custom_integrations/CustomIntegrationsListView.h"

#include <QFrame>
#include <QHBoxLayout>

CustomIntegrationsPreferencesController::CustomIntegrationsPreferencesController(CustomIntegrationRegistry* registry, QWidget* parent)
    : ZRCustomIntegrationsPreferencesBaseViewController(registry, parent)
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_list = new CustomIntegrationsListView(this);
    layout->addWidget(m_list);
    auto* divider = new QFrame(this);
    divider->setFrameShape(QFrame::VLine);
    divider->setFrameShadow(QFrame::Sunken);
    layout->addWidget(divider);
    m_editor = new CustomIntegrationEditorView(this);
    // The stretch of 1 gives spare width to the editor; the list and divider are added with none.
    layout->addWidget(m_editor, 1);
    connect(m_list, &CustomIntegrationsListView::selectionChanged, m_editor, &CustomIntegrationEditorView::setIntegration);
    setMinimumSize(640, 460);
}
