#pragma once

#include "ui/wizard/CustomIntegrationWizardModel.h"
#include "ui/wizard/WizardRegexGeneration.h"

#include <QPointer>
#include <QWidget>

// A page with no controls: a spinner while the model writes a pattern, which then goes into
// the wizard and moves it on. A failure is said in an alert whose OK closes the wizard. The
// generation outlives the page: a late answer still reaches the wizard while it is open.
class RegexGenerationPage : public QWidget {
    Q_OBJECT
public:
    using Items = QStringList (*)(const QList<CustomIntegrationWizardModel::Link>& links);
    // Stores the assembled result, or says why it cannot be stored.
    using Apply = std::optional<WizardRegexGeneration::Error> (*)(CustomIntegrationWizardModel& model, const QString& answer);

    RegexGenerationPage(CustomIntegrationWizardModel& model, Platform::LanguageModel& languageModel, int timeLimitMs, Items items,
        Apply apply, QWidget* parent = nullptr);

private:
    void start();
    void fail(const WizardRegexGeneration::Error& error);

    CustomIntegrationWizardModel& m_model;
    Platform::LanguageModel& m_languageModel;
    int m_timeLimitMs;
    Items m_items;
    Apply m_apply;
};

// Writes the URL pattern from the sample links' paths.
class CommonRegexGenerationView : public RegexGenerationPage {
    Q_OBJECT
public:
    CommonRegexGenerationView(CustomIntegrationWizardModel& model, Platform::LanguageModel& languageModel,
        int timeLimitMs = WizardRegexGeneration::defaultTimeLimitMs, QWidget* parent = nullptr);
};

// Writes the resource rule from the loads picked for each link.
class CommonMatchedRegexGenerationView : public RegexGenerationPage {
    Q_OBJECT
public:
    CommonMatchedRegexGenerationView(CustomIntegrationWizardModel& model, Platform::LanguageModel& languageModel,
        int timeLimitMs = WizardRegexGeneration::defaultTimeLimitMs, QWidget* parent = nullptr);
};
