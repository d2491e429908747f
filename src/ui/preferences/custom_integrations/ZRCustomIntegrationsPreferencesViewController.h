#pragma once

#include "TrovikCore/integration/CustomIntegration.h"
#include "ui/preferences/custom_integrations/JavaScriptLanguage.h"
#include "ui/preferences/custom_integrations/ZRCustomIntegrationsPreferencesBaseViewController.h"

#include <QPointer>

class CodeTextView;
class QLineEdit;
class QSpinBox;
class QTableWidget;
class QToolButton;

// The classic form for older systems: a table of integrations with the selected one's name,
// URL pattern (green when it compiles, red when not), delay and code below it. Unlike the
// newer form it removes without asking, beeps when an action needs a selection and has none,
// and saves the registry on every change of the code.
class ZRCustomIntegrationsPreferencesViewController : public ZRCustomIntegrationsPreferencesBaseViewController {
    Q_OBJECT
public:
    explicit ZRCustomIntegrationsPreferencesViewController(CustomIntegrationRegistry* registry = nullptr, QWidget* parent = nullptr);

    void loadPreferences() override;
    void didImportIntegration(CustomIntegration* integration) override;
    void reload() override;

    // The actions of the buttons.
    void add();
    void importIntegrationFromPanel();
    void exportIntegration();
    void remove();
    void submit();
    void showConsole();

    CustomIntegration* selectedIntegration() const;
    void selectRow(int row);
    // Green darkened by 0.3 for a pattern that compiles, red for one that does not.
    static QColor validatedRegexColor(const QString& urlRegex);

    QTableWidget* tableView() const { return _tableView; }
    QLineEdit* nameField() const { return m_name; }
    QLineEdit* urlRegexField() const { return m_urlRegex; }
    QSpinBox* delayField() const { return m_delay; }
    CodeTextView* textView() const { return _textView; }
    QToolButton* addButton() const { return m_addButton; }
    // Tests count the beeps.
    static void setBeep(std::function<void()> beep);

private:
    void appendRow(CustomIntegration* integration);
    void showSelection();
    void refreshRow(CustomIntegration* integration);
    QMenu* addMenu();

    JavaScriptLanguage language;
    QTableWidget* _tableView = nullptr;
    QLineEdit* m_name = nullptr;
    QLineEdit* m_urlRegex = nullptr;
    QSpinBox* m_delay = nullptr;
    CodeTextView* _textView = nullptr;
    QToolButton* m_addButton = nullptr;
    QPointer<CustomIntegration> m_shown;
    bool m_updating = false;
};
