/*
 * Picks search results out of a web page with regular expressions, without building a document
 * tree. parse() walks the links, keeps those whose class marks them as results, and reads title,
 * address and preview through attribute(), which also decodes entities.
 */
#include "TrovikCore/search/ZRHTMLSearchEngine.h"

#include <QRegularExpression>
#include <QTextDocumentFragment>

namespace {
QString attribute(const QString& tag, const QString& name)
{
    // The value must be quoted. Just one of the two groups can match, so joining both captures
    // yields the value whichever quote was used.
    const QRegularExpression pattern(QStringLiteral("\\b%1\\s*=\\s*(?:\"([^\"]*)\"|'([^']*)')").arg(name),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = pattern.match(tag);
    if (!match.hasMatch())
        return {};
    // Entities such as &amp; in the attribute become their characters.
    return QTextDocumentFragment::fromHtml(match.captured(1) + match.captured(2)).toPlainText().trimmed();
}

} // namespace

ZRSearchEngine::Results ZRHTMLSearchEngine::parse(const QByteArray& answer, const QUrl& answerURL) const
{
    // The lazy body ends at the first closing tag, and the dot also matches line breaks, so a link
    // may span several lines.
    static const QRegularExpression link(QStringLiteral("<a\\b([^>]*)>(.*?)</a\\s*>"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression image(QStringLiteral("<img\\b[^>]*>"), QRegularExpression::CaseInsensitiveOption);
    // Matches "result" among several classes, as in "big result", but not "results".
    static const QRegularExpression resultClass(QStringLiteral("\\bclass\\s*=\\s*[\"'][^\"']*\\bresult\\b"), QRegularExpression::CaseInsensitiveOption);
    Results results;
    const QString page = QString::fromUtf8(answer);
    for (QRegularExpressionMatchIterator it = link.globalMatch(page); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        const QString tag = match.captured(1);
        if (!resultClass.match(tag).hasMatch())
            continue;
        QString title = attribute(tag, QStringLiteral("title"));
        // Without a title attribute the link's visible text serves, with its markup removed and
        // white space collapsed.
        if (title.isEmpty())
            title = QTextDocumentFragment::fromHtml(match.captured(2)).toPlainText().simplified();
        if (title.isEmpty())
            continue;
        // A missing or non-web href gives no address, yet the result is kept.
        auto* result = new ZRSearchResult(title, webLink(attribute(tag, QStringLiteral("href")), answerURL), displayName());
        const QRegularExpressionMatch picture = image.match(match.captured(2));
        if (picture.hasMatch())
            result->setPreviewImageURL(webLink(attribute(picture.captured(0), QStringLiteral("src")), answerURL));
        results.append(result);
    }
    return results;
}
