#pragma once

#include "Platform/LanguageModel.h"
#include "ZRCore/ZRPreference.h"
#include "ui/wizard/CustomIntegrationWizardModel.h"
#include "ui/wizard/WizardResourceCapture.h"

#include <QDialog>
#include <QPointer>
#include <memory>

class QLabel;
class QPushButton;
class QVBoxLayout;

// The sheet that writes an integration's URL pattern and resource rule from three sample
// links: one page per step over a fixed page area, with Cancel and Next/Done below.
class CustomIntegrationWizardView : public QDialog {
    Q_OBJECT
public:
    // A chat-completions server to generate with instead of the built-in generator; empty: none.
    static inline const ZRPreference<QString> modelServerPreference { "CustomIntegrationWizardModelServer", QString() };
    static inline const ZRPreference<QString> modelNamePreference { "CustomIntegrationWizardModelName", QString() };

    struct Services {
        // Null: the one the settings choose.
        Platform::LanguageModel* languageModel = nullptr;
        WizardResourceCapture::Factory captures;
        int generationTimeLimitMs = 0; // 0: the default
    };

    explicit CustomIntegrationWizardView(CustomIntegration* integration, QWidget* parent = nullptr);
    CustomIntegrationWizardView(CustomIntegration* integration, QWidget* parent, Services services);
    ~CustomIntegrationWizardView() override;

    // Opens the wizard as a sheet over the parent's window; it deletes itself when closed.
    static CustomIntegrationWizardView* open(CustomIntegration* integration, QWidget* parent);

    CustomIntegrationWizardModel& model() { return *m_model; }
    QWidget* page() const { return m_page; }
    QPushButton* confirmationButton() const { return m_confirm; }
    QPushButton* cancelButton() const { return m_cancel; }
    QLabel* validationLabel() const { return m_validationError; }

    static constexpr int pageWidth = 800;
    static constexpr int pageHeight = 600;

private:
    void showStep();
    void updateToolbar();
    QString privacyNote() const;
    Platform::LanguageModel& chosenModel();

    std::unique_ptr<Platform::LanguageModel> m_ownModel;
    Platform::LanguageModel* m_languageModel = nullptr;
    QString m_remoteServer;
    Services m_services;
    CustomIntegrationWizardModel* m_model = nullptr;
    QPointer<QWidget> m_page;
    QWidget* m_pageArea = nullptr;
    QVBoxLayout* m_pageLayout = nullptr;
    QLabel* m_validationError = nullptr;
    QPushButton* m_cancel = nullptr;
    QPushButton* m_confirm = nullptr;
};
