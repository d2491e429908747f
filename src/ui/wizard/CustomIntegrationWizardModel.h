#pragma once

#include "Platform/LanguageModel.h"
#include "TrovikCore/integration/CustomIntegration.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <optional>

// The wizard's steps and the state its pages share: the sample links, the URL pattern, the
// resource rule, and whether the confirmation button is enabled. Nothing reaches the
// integration before Done. GUI thread only.
class CustomIntegrationWizardModel : public QObject {
    Q_OBJECT
public:
    enum class Step {
        appleIntelligenceUnavailable = -1,
        initial = 0,
        linkSetup = 1,
        linkRegexGeneration = 2,
        matchedResultSelection = 3,
        matchRegexGeneration = 4,
        done = 5,
    };
    struct Link {
        QString urlString;
        std::optional<QUrl> matchedURL;
        bool operator==(const Link&) const = default;
    };
    struct ResourceMatching {
        CustomIntegration::ResourceDetectionScope scope = CustomIntegration::ResourceDetectionScope::fullURL;
        CustomIntegration::ResourceDetectionMatching matching = CustomIntegration::ResourceDetectionMatching::literal;
        QString match;
        bool operator==(const ResourceMatching&) const = default;
    };
    struct Result {
        QString urlRegex;
        ResourceMatching matching;
    };
    static constexpr int linkCount = 3;

    CustomIntegrationWizardModel(CustomIntegration* integration, Platform::LanguageModel::Availability availability,
        QObject* parent = nullptr);

    Step step() const { return m_step; }
    bool validation() const { return m_validation; }
    std::optional<QString> validationError() const { return m_validationError; }
    const QList<Link>& links() const { return m_links; }
    std::optional<QString> linkPathRegex() const { return m_linkPathRegex; }
    const ResourceMatching& resourceMatching() const { return m_resourceMatching; }
    // Empty while the generator is available.
    QString missingIntelligenceReason() const { return m_missingIntelligenceReason; }
    Result result() const { return { m_linkPathRegex.value_or(QString()), m_resourceMatching }; }
    bool isOpen() const { return m_open; }

    // What the pages hand back.
    void setLinkText(int index, const QString& text);
    void setMatchedURL(int index, const QUrl& url);
    void setLinkPathRegex(const QString& regex);
    void setResourceMatching(const ResourceMatching& matching);

    // The confirmation button: Next on every step, Done on the last, which writes the integration.
    QString confirmationTitle() const;
    void confirm();
    // Cancel, or an error confirmed: closes without writing.
    void cancel();

    static Step next(Step step);
    static QString reasonText(Platform::LanguageModel::UnavailableReason reason);
    // A link as the wizard reads what was typed: strictly, and absent for empty text.
    static std::optional<QUrl> parsedURL(const QString& text);
    // The link entry's own, stricter check of one field.
    static bool linkLooksValid(const Link& link);

signals:
    void stepChanged();
    void validationChanged();
    void linksChanged();
    void resourceMatchingChanged();
    // The wizard is over; written is true after Done.
    void finished(bool written);

private:
    void setStep(Step step);
    void validate();
    void proceedWithMatchedResults();

    QPointer<CustomIntegration> m_integration;
    bool m_isAppleIntelligenceAvailable = true;
    QString m_missingIntelligenceReason;
    QList<Link> m_links;
    std::optional<QString> m_linkPathRegex;
    ResourceMatching m_resourceMatching;
    Step m_step = Step::initial;
    bool m_validation = true;
    std::optional<QString> m_validationError;
    bool m_open = true;
};
