/*
 * Builds the question put to a language model from the wizard's sample links and turns its bare
 * answer into an anchored pattern. linkItems() or matchItems() picks the strings, generate() sends
 * them and delivers one result, and assembleURLRegex() or assembleRule() puts the scheme and host
 * in front where needed. matchItems() and assembleRule() must be given the same links, because the
 * latter works the items out again to learn whether the model saw bare paths or whole links.
 * invalidPattern() is meant for the assembled text, not for the answer alone.
 */
#include "ui/wizard/WizardRegexGeneration.h"

#include "ZRCore/ZRLocalization.h"

#include <QJsonArray>
#include <QRegularExpression>
#include <QSet>
#include <QTimer>

namespace WizardRegexGeneration {

namespace {
std::optional<QUrl> parsed(const QString& text) { return CustomIntegrationWizardModel::parsedURL(text); }

QString withoutWWW(QString host)
{
    if (host.startsWith(QLatin1String("www.")))
        host.remove(0, 4);
    return host;
}

// The head of both patterns. It leaves labels in front of the host optional, so a pattern
// made from "example.com" still matches "example.com" itself as well as "www." and other
// subdomains, and escapes the host's dots.
QString head(const QString& host)
{
    // With an empty host only the scheme and the optional group remain, and the answer follows
    // them directly.
    return QStringLiteral("^https?://([^/]+\\.)?") + (host.isEmpty() ? QString() : QRegularExpression::escape(withoutWWW(host)));
}

// Links without a matched URL are left out, so the result can be shorter than the input, or empty.
QList<QUrl> pickedLoads(const QList<Link>& links)
{
    QList<QUrl> loads;
    for (const Link& link : links)
        if (link.matchedURL)
            loads.append(*link.matchedURL);
    return loads;
}
} // namespace

QStringList instructions()
{
    // Both examples show an answer that begins at the path's slash, without anchor, scheme or
    // host, since head() adds those. Raw literals let the backslashes reach the model undoubled.
    return {
        QStringLiteral("You are a developer."),
        QStringLiteral("You are a regular expression expert."),
        QStringLiteral("Your task is to generate regular expression that matches several link paths provided."),
        QStringLiteral("Make sure that you test your response."),
        QStringLiteral(R"(For example, common regex for /v?pd=wisenatural&vid=7283759417318840119, /video?secondId=66551697&lemmaId=1885912&fromModule=lemma-video_video-share would be /v(ideo)?\?(|.*&)(vid|secondId)=(?P<ID>\d+))"),
        QStringLiteral(R"(For example, common regex for /post/69668700894d8, /post/696685e643d7e would be /post/\w{13})"),
    };
}

QJsonObject schema()
{
    // The property name must stay the one generate() reads from the answer.
    return { { QStringLiteral("type"), QStringLiteral("object") },
        { QStringLiteral("properties"), QJsonObject { { QStringLiteral("regex"), QJsonObject { { QStringLiteral("type"), QStringLiteral("string") } } } } },
        { QStringLiteral("required"), QJsonArray { QStringLiteral("regex") } },
        { QStringLiteral("additionalProperties"), false } };
}

QString prompt(const QStringList& items)
{
    return QStringLiteral("Create regex that matches all these paths: ") + items.join(QStringLiteral(", "));
}

QStringList linkItems(const QList<Link>& links)
{
    // A text that does not parse is skipped. Full encoding keeps non-ASCII characters in percent
    // form, so "é" is sent as "%C3%A9".
    QStringList items;
    for (const Link& link : links)
        if (const std::optional<QUrl> url = parsed(link.urlString))
            items.append(url->path(QUrl::FullyEncoded));
    return items;
}

QString assembleURLRegex(const QList<Link>& links, const QString& answer)
{
    // The emptiness test must come before constFirst(), which needs at least one element. If the
    // first link does not parse, the later ones are not tried and head() gets no host.
    const std::optional<QUrl> first = links.isEmpty() ? std::nullopt : parsed(links.constFirst().urlString);
    return head(first ? first->host(QUrl::FullyEncoded) : QString()) + answer;
}

QStringList matchItems(const QList<Link>& links)
{
    const QList<QUrl> loads = pickedLoads(links);
    // Loads without a host are not counted. Two loads on cdn.example.com give one host and
    // therefore paths; one on a.example.com and one on b.example.com give two and therefore whole
    // links.
    QSet<QString> hosts;
    for (const QUrl& load : loads)
        if (!load.host(QUrl::FullyEncoded).isEmpty())
            hosts.insert(load.host(QUrl::FullyEncoded));
    QStringList items;
    for (const QUrl& load : loads)
        items.append(hosts.size() == 1 ? load.path(QUrl::FullyEncoded) : load.toString(QUrl::FullyEncoded));
    return items;
}

ResourceMatching assembleRule(const QList<Link>& links, const QString& answer)
{
    ResourceMatching rule { CustomIntegration::ResourceDetectionScope::fullURL, CustomIntegration::ResourceDetectionMatching::regex, {} };
    const QString joined = matchItems(links).join(QStringLiteral(", "));
    // A leading slash means the model was shown paths, so the host has to be put back: for
    // cdn.example.com the answer /v/\d+ is placed behind that host's head. No loads join to an
    // empty string, which takes the other branch and keeps constFirst() from an empty list.
    if (joined.startsWith(u'/')) {
        rule.match = head(pickedLoads(links).constFirst().host(QUrl::FullyEncoded)) + answer;
    } else {
        // An answer to whole links already covers scheme and host; it lacks at most the anchor,
        // which must not be doubled.
        rule.match = answer.startsWith(u'^') ? answer : QStringLiteral("^") + answer;
    }
    return rule;
}

std::optional<Error> invalidPattern(const QString& pattern)
{
    const QRegularExpression expression(pattern);
    if (expression.isValid())
        return std::nullopt;
    return Error { Localized("The generated pattern is not valid."), expression.errorString() };
}

void generate(Platform::LanguageModel& model, const QStringList& items, const QObject* context, int timeLimitMs,
    std::function<void(const std::variant<QString, Error>&)> completion)
{
    // Whichever comes first, the answer or the time limit, is the only one delivered.
    auto delivered = std::make_shared<bool>(false);
    auto deliver = [delivered, completion](const std::variant<QString, Error>& result) {
        // The lambdas share this flag, which outlives the call. An answer does not stop the timer;
        // it still fires later and finds the flag set.
        if (*delivered)
            return;
        *delivered = true;
        // The flag is set before this call, so a completion that leads back here cannot be
        // delivered twice.
        completion(result);
    };
    // Destroying the context object cancels the timeout.
    QTimer::singleShot(timeLimitMs, context, [deliver, timeLimitMs] {
        deliver(Error { Localized("The pattern generator did not answer in time."),
            Localized("No pattern came within %1 seconds.").arg(timeLimitMs / 1000) });
    });
    model.respond(instructions(), schema(), prompt(items), context, [deliver](const Platform::LanguageModel::Response& response) {
        if (const Error* error = std::get_if<Error>(&response)) {
            deliver(*error);
            return;
        }
        const QJsonValue regex = std::get<QJsonObject>(response).value(QStringLiteral("regex"));
        // A missing key yields an undefined value, which is not a string either, so both cases end
        // here. An empty string passes as an answer.
        if (!regex.isString()) {
            deliver(Error { Localized("The pattern generator gave no pattern."), Localized("Its answer has no text under “regex”.") });
            return;
        }
        deliver(regex.toString());
    });
}

} // namespace WizardRegexGeneration
