#pragma once

#include "TrovikCore/integration/CustomIntegration.h"
#include "ui/preferences/custom_integrations/CodeEditorView.h"

#include <QPointer>
#include <QStackedWidget>
#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QWidget;

// The right side of the pane: the selected integration's fields, each written into it as the
// user types or picks. Nothing is refused: an invalid pattern or an empty match is stored and
// only flagged. With no selection it says so.
class CustomIntegrationEditorView : public QStackedWidget {
    Q_OBJECT
public:
    explicit CustomIntegrationEditorView(QWidget* parent = nullptr);

    void setIntegration(CustomIntegration* integration);
    CustomIntegration* integration() const { return m_integration; }

    // What opens the wizard that writes a detecting integration's rules: the wizard sheet
    // unless a test puts its own; without one the button says it is not available.
    using WizardPresenter = std::function<void(CustomIntegration* integration, QWidget* window)>;
    static void setWizardPresenter(WizardPresenter presenter);
    static WizardPresenter defaultWizardPresenter();

    bool isURLRegexValid() const { return m_isURLRegexValid; }
    bool isMatchRegexValid() const { return m_isMatchRegexValid; }
    // The red note under the match, empty when there is none.
    QString matchNote() const;

    QLineEdit* nameField() const { return m_name; }
    QLineEdit* urlRegexField() const { return m_urlRegex; }
    QComboBox* executionTypePicker() const { return m_executionType; }
    QSpinBox* delayField() const { return m_delay; }
    QPushButton* editCodeButton() const { return m_editCode; }
    QLineEdit* matchField() const { return m_match; }
    QComboBox* matchTypePicker() const { return m_matchType; }
    QComboBox* matchScopePicker() const { return m_matchScope; }
    QCheckBox* connectionLimitBox() const { return m_limitConnections; }
    QSpinBox* connectionLimitField() const { return m_connectionLimit; }
    QWidget* wizardRow() const { return m_wizardRow; }
    QPushButton* wizardButton() const { return m_wizardButton; }
    QPushButton* consoleButton() const { return m_console; }

    // Opens the code sheet of the integration; tests look at it.
    CodeEditorView* showCodeEditor();

private:
    QWidget* makeForm();
    void refresh();
    void validate();

    QPointer<CustomIntegration> m_integration;
    bool m_isURLRegexValid = false;
    bool m_isMatchRegexValid = false;
    QLineEdit* m_name = nullptr;
    QLineEdit* m_urlRegex = nullptr;
    QComboBox* m_executionType = nullptr;
    QWidget* m_wizardRow = nullptr;
    QPushButton* m_wizardButton = nullptr;
    QWidget* m_scriptSection = nullptr;
    QSpinBox* m_delay = nullptr;
    QPushButton* m_editCode = nullptr;
    QWidget* m_detectionSection = nullptr;
    QLineEdit* m_match = nullptr;
    QWidget* m_noteRow = nullptr;
    QLabel* m_note = nullptr;
    QComboBox* m_matchType = nullptr;
    QComboBox* m_matchScope = nullptr;
    QCheckBox* m_limitConnections = nullptr;
    QSpinBox* m_connectionLimit = nullptr;
    QPushButton* m_console = nullptr;
    QPointer<CodeEditorView> m_codeEditor;
};
