/*
 * Shows a busy indicator while a language model writes a pattern, and hands the answer to the
 * wizard model. The base page does all the work, starting in its constructor; the two subclasses
 * only supply a function that turns the links into prompt items and one that assembles, checks and
 * stores the answer. Errors from the generator and from that check both end in fail(), which
 * closes the wizard.
 */
#include "ui/wizard/RegexGenerationViews.h"

#include "ZRCore/ZRLocalization.h"
#include "ZRCoreUI/ZRAlertPresenter.h"

#include <QProgressBar>
#include <QVBoxLayout>

using Error = WizardRegexGeneration::Error;

// The page's two variable parts are plain function pointers, not virtual methods: start() runs
// inside this constructor, where an override in a subclass could not be reached yet.
RegexGenerationPage::RegexGenerationPage(CustomIntegrationWizardModel& model, Platform::LanguageModel& languageModel, int timeLimitMs,
    Items items, Apply apply, QWidget* parent)
    : QWidget(parent)
    , m_model(model)
    , m_languageModel(languageModel)
    , m_timeLimitMs(timeLimitMs)
    , m_items(items)
    , m_apply(apply)
{
    auto* layout = new QVBoxLayout(this);
    auto* spinner = new QProgressBar(this);
    spinner->setRange(0, 0);
    spinner->setTextVisible(false);
    spinner->setFixedWidth(240);
    layout->addStretch(1);
    layout->addWidget(spinner, 0, Qt::AlignCenter);
    layout->addStretch(1);
    start();
}

void RegexGenerationPage::start()
{
    // The callback holds guarded pointers and a copy of m_apply instead of this, so it can run
    // after the page has been deleted.
    QPointer<RegexGenerationPage> page(this);
    QPointer<CustomIntegrationWizardModel> model(&m_model);
    // The wizard's state, not the page, receives the answer: it may come after the page is gone,
    // and then still counts; only an error needs the page to be shown on.
    WizardRegexGeneration::generate(m_languageModel, m_items(m_model.links()), &m_model, m_timeLimitMs,
        [page, model, apply = m_apply](const std::variant<QString, Error>& result) {
            // An answer for a wizard that is gone or already closed is dropped.
            if (!model || !model->isOpen())
                return;
            const QString* answer = std::get_if<QString>(&result);
            // A text answer can still fail when it is applied, so both kinds of failure meet in
            // one value. Empty means the result was stored.
            const std::optional<Error> error = answer ? apply(*model, *answer) : std::get<Error>(result);
            if (error && page)
                page->fail(*error);
        });
}

void RegexGenerationPage::fail(const Error& error)
{
    ZRAlert alert;
    alert.messageText = error.description;
    alert.informativeText = error.failureReason.value_or(QString());
    alert.buttons = { Localized("OK") };
    QPointer<CustomIntegrationWizardModel> model(&m_model);
    // The alert's result is ignored, so however it is dismissed the wizard is cancelled. The
    // guarded pointer covers a wizard destroyed while the alert is up.
    ZRAlertPresenter::shared().present(alert, window(), [model](const ZRAlertResult&) {
        if (model)
            model->cancel();
    });
}

namespace {
std::optional<Error> applyURLRegex(CustomIntegrationWizardModel& model, const QString& answer)
{
    // The answer is combined with the links as they stand now, and the assembled pattern is
    // checked as a whole before it is stored. On an error the model is left unchanged.
    const QString regex = WizardRegexGeneration::assembleURLRegex(model.links(), answer);
    if (std::optional<Error> error = WizardRegexGeneration::invalidPattern(regex))
        return error;
    model.setLinkPathRegex(regex);
    return std::nullopt;
}

std::optional<Error> applyRule(CustomIntegrationWizardModel& model, const QString& answer)
{
    const CustomIntegrationWizardModel::ResourceMatching rule = WizardRegexGeneration::assembleRule(model.links(), answer);
    if (std::optional<Error> error = WizardRegexGeneration::invalidPattern(rule.match))
        return error;
    // Scope, matching and match text go in together as one rule, after the match text has passed
    // the check.
    model.setResourceMatching(rule);
    return std::nullopt;
}
} // namespace

CommonRegexGenerationView::CommonRegexGenerationView(CustomIntegrationWizardModel& model, Platform::LanguageModel& languageModel,
    int timeLimitMs, QWidget* parent)
    : RegexGenerationPage(model, languageModel, timeLimitMs, &WizardRegexGeneration::linkItems, &applyURLRegex, parent)
{
}

CommonMatchedRegexGenerationView::CommonMatchedRegexGenerationView(CustomIntegrationWizardModel& model,
    Platform::LanguageModel& languageModel, int timeLimitMs, QWidget* parent)
    : RegexGenerationPage(model, languageModel, timeLimitMs, &WizardRegexGeneration::matchItems, &applyRule, parent)
{
}
