/*
 * Keeps the text view and the integration's code in step while the sheet is open. Typing goes into
 * the integration through setCode; a changed signal from it leads to updateFromIntegration, which
 * hands the code back to the text view. The view ignores text equal to its own, so the round trip
 * ends there. The integration is held by a guarded pointer because it can be destroyed before the
 * sheet is.
 */
#include "ui/preferences/custom_integrations/CodeEditorView.h"

#include "TrovikCore/integration/CustomIntegration.h"
#include "ZRCore/ZRLocalization.h"
#include "ui/preferences/custom_integrations/CodeTextView.h"
#include "ui/preferences/custom_integrations/LineNumberRulerView.h"

#include <QDialogButtonBox>
#include <QPushButton>
#include <QVBoxLayout>

CodeEditorView::CodeEditorView(CustomIntegration* integration, QWidget* parent)
    : QDialog(parent)
    , m_integration(integration)
{
    setWindowTitle(integration->name());
    setWindowModality(Qt::WindowModal);
    setMinimumSize(800, 700);
    auto* layout = new QVBoxLayout(this);
    m_textView = new CodeTextView(this);
    m_textView->setObjectName(QStringLiteral("code"));
    m_textView->setPlainText(integration->code());
    layout->addWidget(m_textView, 1);
    auto* buttons = new QDialogButtonBox(this);
    QPushButton* done = buttons->addButton(Localized("Done"), QDialogButtonBox::AcceptRole);
    done->setDefault(true);
    done->setAutoDefault(false);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    layout->addWidget(buttons);

    // Connected after the text is first filled in, so that opening the sheet writes nothing into
    // the integration.
    connect(m_textView, &QPlainTextEdit::textChanged, this, [this] {
        if (m_integration)
            m_integration->setCode(m_textView->toPlainText());
    });
    connect(integration, &CustomIntegration::changed, this, &CodeEditorView::updateFromIntegration);
    // An integration removed while its code is open leaves nothing to edit.
    connect(integration, &QObject::destroyed, this, &QDialog::reject);
}

void CodeEditorView::updateFromIntegration()
{
    if (!m_integration)
        return;
    setWindowTitle(m_integration->name());
    m_textView->setCode(m_integration->code());
}
