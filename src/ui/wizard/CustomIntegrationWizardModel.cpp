/*
 * Leads the user from a set of links to a rule for detecting their resources. The setters take in
 * typed links, picked matches and generated patterns, validate() decides whether confirm() may go
 * on, and setStep() moves the wizard and revalidates. Some setters advance the step themselves
 * once their result is there. The integration is written only when the last step is confirmed;
 * after that, or after cancel(), m_open is false and further input is ignored.
 */
#include "ui/wizard/CustomIntegrationWizardModel.h"

#include "ZRCore/ZRLocalization.h"

#include <QSet>

using Reason = Platform::LanguageModel::UnavailableReason;

namespace {
QUrl directory(const QUrl& url)
{
    // The trailing slash stays: "/a/b/clip.mp4?x=1" becomes "/a/b/", with scheme and host in
    // front.
    QUrl folder = url.adjusted(QUrl::RemoveFilename | QUrl::RemoveQuery | QUrl::RemoveFragment);
    return folder;
}
} // namespace

CustomIntegrationWizardModel::CustomIntegrationWizardModel(CustomIntegration* integration,
    Platform::LanguageModel::Availability availability, QObject* parent)
    : QObject(parent)
    , m_integration(integration)
    , m_links(linkCount)
{
    if (availability.available)
        return;
    // The members are set directly rather than through setStep(), as nobody can be connected to
    // the signals during construction.
    m_isAppleIntelligenceAvailable = false;
    m_validation = false;
    m_step = Step::appleIntelligenceUnavailable;
    m_missingIntelligenceReason = reasonText(availability.reason);
}

QString CustomIntegrationWizardModel::reasonText(Reason reason)
{
    switch (reason) {
    case Reason::deviceNotEligible:
        return Localized("This computer cannot run the pattern generator. Please try again on a different computer.");
    case Reason::appleIntelligenceNotEnabled:
        return Localized("The model server is not set up. Please set its address and model in the settings.");
    case Reason::modelNotReady:
        return Localized("The model is not ready yet. Please wait for it to be prepared and try again.");
    case Reason::other:
        break;
    }
    // Also reached by a value the switch does not list, so there is a text for every reason.
    return Localized("Unknown reason.");
}

bool CustomIntegrationWizardModel::linkLooksValid(const Link& link)
{
    if (!link.urlString.startsWith(QLatin1String("https://")))
        return false;
    const std::optional<QUrl> url = parsedURL(link.urlString);
    // The path's size includes its leading slash: "/abcd" has 5 characters and fails, "/abcde" has
    // 6 and passes. This test is stricter than validate(), which asks neither for https nor for a
    // minimum path.
    return url && !url->host(QUrl::FullyEncoded).isEmpty() && url->path(QUrl::FullyEncoded).size() > 5;
}

std::optional<QUrl> CustomIntegrationWizardModel::parsedURL(const QString& text)
{
    const QUrl url(text, QUrl::StrictMode);
    return url.isValid() && !text.isEmpty() ? std::optional<QUrl>(url) : std::nullopt;
}

// Relies on the enum's values following each other in the order of the wizard, so reordering or
// inserting steps changes the path taken.
CustomIntegrationWizardModel::Step CustomIntegrationWizardModel::next(Step step) { return Step(int(step) + 1); }

void CustomIntegrationWizardModel::setStep(Step step)
{
    if (step == m_step)
        return;
    m_step = step;
    // Validated before the signal, so whoever handles stepChanged() already sees the validation of
    // the new step.
    validate();
    emit stepChanged();
}

void CustomIntegrationWizardModel::validate()
{
    const auto finish = [this](bool validation, std::optional<QString> error) {
        m_validation = validation;
        m_validationError = std::move(error);
        emit validationChanged();
    };
    if (!m_isAppleIntelligenceAvailable) {
        // Without the model no step can become valid; whatever message is stored is passed through
        // unchanged.
        finish(false, m_validationError);
        return;
    }
    if (m_step == Step::linkSetup) {
        QList<QUrl> urls;
        for (const Link& link : m_links) {
            const std::optional<QUrl> url = parsedURL(link.urlString);
            if (!url || url->host(QUrl::FullyEncoded).isEmpty()) {
                finish(false, m_validationError); // an earlier message stays
                return;
            }
            // Repeated links are left out here and noticed by the count below: A, A, B gives two
            // URLs for three links.
            if (!urls.contains(*url))
                urls.append(*url);
        }
        if (urls.size() < m_links.size()) {
            finish(false, Localized("All links must be different."));
            return;
        }
        QSet<QString> hosts;
        for (const QUrl& url : urls)
            hosts.insert(url.host(QUrl::FullyEncoded));
        if (hosts.size() != 1) {
            finish(false, Localized("All links must be from the same domain."));
            return;
        }
    }
    // These two steps cannot be confirmed by hand; setLinkPathRegex() and setMatchedURL() move on
    // from them when their result arrives. Success also clears an earlier message.
    finish(m_step != Step::linkRegexGeneration && m_step != Step::matchedResultSelection, std::nullopt);
}

void CustomIntegrationWizardModel::setLinkText(int index, const QString& text)
{
    // An unchanged text returns early, so writing the same value back from a view raises no
    // further signals.
    if (!m_open || index < 0 || index >= m_links.size() || m_links[index].urlString == text)
        return;
    m_links[index].urlString = text;
    emit linksChanged();
    validate();
}

void CustomIntegrationWizardModel::setMatchedURL(int index, const QUrl& url)
{
    if (!m_open || index < 0 || index >= m_links.size() || m_links[index].matchedURL == url)
        return;
    m_links[index].matchedURL = url;
    emit linksChanged();
    validate();
    // The matches may be picked in any order; the one that fills the last gap moves the wizard on.
    // Picks made at another step are stored without advancing.
    const bool allPicked = std::all_of(m_links.begin(), m_links.end(), [](const Link& link) { return link.matchedURL.has_value(); });
    if (m_step == Step::matchedResultSelection && allPicked)
        proceedWithMatchedResults();
}

void CustomIntegrationWizardModel::setLinkPathRegex(const QString& regex)
{
    if (!m_open || m_linkPathRegex == regex)
        return;
    m_linkPathRegex = regex;
    // Advances from whatever step is current, so a new pattern should arrive while the wizard is
    // at linkRegexGeneration.
    setStep(next(m_step));
}

void CustomIntegrationWizardModel::setResourceMatching(const ResourceMatching& matching)
{
    if (!m_open || m_resourceMatching == matching)
        return;
    m_resourceMatching = matching;
    emit resourceMatchingChanged();
    // An empty match is stored and announced but does not complete the wizard.
    if (m_step == Step::matchRegexGeneration && !matching.match.isEmpty())
        setStep(Step::done);
}

// Loads that share a folder, or else a file name, make a literal rule without asking the generator.
void CustomIntegrationWizardModel::proceedWithMatchedResults()
{
    // Each link must have its match by now, as the optionals are read unchecked; setMatchedURL()
    // makes sure of that before calling.
    QList<QUrl> urls;
    for (const Link& link : m_links)
        urls.append(*link.matchedURL);
    QList<QUrl> folders;
    QSet<QString> names;
    for (const QUrl& url : urls) {
        if (!folders.contains(directory(url)))
            folders.append(directory(url));
        names.insert(url.fileName(QUrl::FullyEncoded));
    }
    using Scope = CustomIntegration::ResourceDetectionScope;
    using Matching = CustomIntegration::ResourceDetectionMatching;
    // The folder is tried first. "/v/1/a.ts" and "/v/1/b.ts" on one host share a folder, which
    // becomes the literal; "/v/1/index.m3u8" and "/v/2/index.m3u8" share only the name
    // "index.m3u8"; "/v/1/a.ts" and "/v/2/b.ts" share neither and go to the next step.
    if (folders.size() == 1) {
        m_resourceMatching = { Scope::fullURL, Matching::literal, folders.constFirst().toString(QUrl::FullyEncoded) };
    } else if (names.size() == 1) {
        m_resourceMatching = { Scope::lastPathComponent, Matching::literal, urls.constFirst().fileName(QUrl::FullyEncoded) };
    } else {
        setStep(next(m_step));
        return;
    }
    // Sent before the step changes, so listeners know the rule by the time Done is announced.
    emit resourceMatchingChanged();
    setStep(Step::done);
}

QString CustomIntegrationWizardModel::confirmationTitle() const
{
    return m_step == Step::done ? Localized("Done") : Localized("Next");
}

void CustomIntegrationWizardModel::confirm()
{
    if (!m_open || !m_validation)
        return;
    if (m_step != Step::done) {
        setStep(next(m_step));
        return;
    }
    // Nothing has touched the integration until here. If there is none, the wizard still finishes
    // with true.
    if (m_integration) {
        m_integration->setResourceDetectionMatch(m_resourceMatching.match);
        m_integration->setResourceDetectionScope(m_resourceMatching.scope);
        m_integration->setResourceDetectionMatching(m_resourceMatching.matching);
        m_integration->setUrlRegex(m_linkPathRegex.value_or(QString()));
        m_integration->setExecutionType(CustomIntegration::ExecutionType::resourceDetection);
    }
    // Closed before the signal, so a listener that calls confirm() or cancel() in response does
    // not cause a second finished().
    m_open = false;
    emit finished(true);
}

void CustomIntegrationWizardModel::cancel()
{
    if (!m_open)
        return;
    // Collected input stays in the model only; the integration keeps its former values.
    m_open = false;
    emit finished(false);
}
