#pragma once

#include "TrovikCore/integration/CustomIntegration.h"

#include <QDialog>
#include <QPointer>

class CodeTextView;

// The sheet that edits an integration's script: every change of the text is written into the
// integration at once, and a change made elsewhere replaces the text. "Done" only closes it.
class CodeEditorView : public QDialog {
    Q_OBJECT
public:
    CodeEditorView(CustomIntegration* integration, QWidget* parent);

    CodeTextView* textView() const { return m_textView; }
    CustomIntegration* integration() const { return m_integration; }

private:
    void updateFromIntegration();

    QPointer<CustomIntegration> m_integration;
    CodeTextView* m_textView = nullptr;
};
