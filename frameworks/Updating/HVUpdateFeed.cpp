/*
 * Turns downloaded bytes into a checked HVUpdateFeed and weighs it against the running version. A
 * bad version or link rejects the whole feed, while missing notes or an unusable "outdatedBelow"
 * just leave their field empty.
 */
#include "Updating/HVUpdateFeed.h"

#include <QJsonDocument>
#include <QJsonObject>

std::optional<HVUpdateFeed> HVUpdateFeed::parse(const QByteArray& json)
{
    if (json.size() > maximumSize)
        return std::nullopt;
    const QJsonDocument document = QJsonDocument::fromJson(json);
    if (!document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();

    HVUpdateFeed feed;
    qsizetype suffixIndex = 0;
    const QString versionText = object.value(QStringLiteral("version")).toString().trimmed();
    feed.version = QVersionNumber::fromString(versionText, &suffixIndex);
    // fromString() stops at the first character it cannot use: "1.2.3-beta" yields 1.2.3 with the
    // index at 5 of 10, so the text is refused rather than cut short.
    if (feed.version.isNull() || suffixIndex != versionText.size())
        return std::nullopt;

    // The link is shown to the user and opened in a browser, so only web links pass.
    feed.url = QUrl(object.value(QStringLiteral("url")).toString(), QUrl::StrictMode);
    const QString scheme = feed.url.scheme().toLower();
    if (!feed.url.isValid() || feed.url.host().isEmpty() || (scheme != QLatin1String("https") && scheme != QLatin1String("http")))
        return std::nullopt;

    feed.notes = object.value(QStringLiteral("notes")).toString();
    // A mark that does not parse marks nothing.
    const QString outdatedText = object.value(QStringLiteral("outdatedBelow")).toString().trimmed();
    const QVersionNumber outdatedBelow = QVersionNumber::fromString(outdatedText, &suffixIndex);
    if (!outdatedBelow.isNull() && suffixIndex == outdatedText.size())
        feed.outdatedBelow = outdatedBelow;
    return feed;
}

HVUpdateCheckResult HVUpdateFeed::resultFor(const QVersionNumber& currentVersion) const
{
    HVUpdateCheckResult result;
    result.currentVersion = currentVersion;
    // Set before the early return, so the mark does not depend on an update being offered.
    result.isCurrentBuildOutdated = !outdatedBelow.isNull() && QVersionNumber::compare(currentVersion, outdatedBelow) < 0;
    // Segments compare as numbers, so 1.10 is newer than 1.9. An equal or older feed leaves the
    // default NoUpdate, with no link or notes.
    if (QVersionNumber::compare(version, currentVersion) <= 0)
        return result;
    result.status = HVUpdateCheckResult::Status::UpdateAvailable;
    result.availableVersion = version;
    result.downloadURL = url;
    result.releaseNotes = notes;
    return result;
}
