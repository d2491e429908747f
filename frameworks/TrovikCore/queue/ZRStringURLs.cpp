#include "TrovikCore/queue/ZRStringURLs.h"

#include <QHash>
#include <QRegularExpression>

namespace {
const QRegularExpression& linkStart()
{
    // A scheme not glued to a preceding Latin word ("myhttp://"), or a bare "www." that
    // begins a host. Scripts written without spaces may run straight into a link.
    static const QRegularExpression expression(
        QStringLiteral(R"((?<![A-Za-z0-9])(?:https?|ftp)://|(?<![\p{L}\p{N}._\-/@:])www\.)"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption);
    return expression;
}

const QRegularExpression& schemeStart()
{
    static const QRegularExpression expression(QStringLiteral(R"((?:https?|ftp)://)"),
                                               QRegularExpression::CaseInsensitiveOption);
    return expression;
}

bool endsCandidate(QChar character)
{
    return character.isSpace() || character.category() == QChar::Other_Control || character == u'<'
        || character == u'>' || character == u'"' || character == u'`';
}

// ",http://…" and ";http://…" separate two links; a link inside a path ("/https://…") does not.
// Compared in place: a regular expression run here, once per separator, would read the whole
// text each time and make a long text full of entities ("&amp;") take minutes.
bool startsNextLink(const QString& text, qsizetype index)
{
    if (text.at(index) != u',' && text.at(index) != u';')
        return false;
    const QStringView rest = QStringView(text).sliced(index + 1);
    for (const QLatin1StringView scheme : { QLatin1StringView("http://"), QLatin1StringView("https://"), QLatin1StringView("ftp://") })
        if (rest.startsWith(scheme, Qt::CaseInsensitive))
            return true;
    return false;
}

QChar openingBracket(QChar closing)
{
    switch (closing.unicode()) {
    case u')': return u'(';
    case u']': return u'[';
    case u'}': return u'{';
    default: return {};
    }
}

// Punctuation that closes the sentence or quotation around a link rather than the link.
bool isTrailingPunctuation(QChar character)
{
    static const QString punctuation = QStringLiteral(".,;:!?'\u2019\u201D\u00BB\u203A\u3002\uFF0C\u3001\uFF01\uFF1F");
    return punctuation.contains(character);
}

QString trimmedCandidate(QString candidate)
{
    // Brackets are counted once and the counts kept as the end is chopped; counting again for
    // every chopped bracket made a link followed by many of them quadratic.
    QHash<QChar, qsizetype> counts;
    for (const QChar character : std::as_const(candidate))
        if (QStringLiteral("()[]{}").contains(character))
            ++counts[character];
    while (!candidate.isEmpty()) {
        const QChar last = candidate.back();
        const QChar opening = openingBracket(last);
        if (isTrailingPunctuation(last) || (!opening.isNull() && counts.value(last) > counts.value(opening))) {
            if (!opening.isNull())
                --counts[last];
            candidate.chop(1);
            continue;
        }
        break;
    }
    return candidate;
}

bool isDownloadableURL(const QUrl& url)
{
    static const QStringList schemes = { QStringLiteral("http"), QStringLiteral("https"), QStringLiteral("ftp") };
    return url.isValid() && !url.isRelative() && schemes.contains(url.scheme()) && !url.host().isEmpty();
}
} // namespace

QList<QUrl> allURLs(const QString& input)
{
    // Each match would otherwise check the whole text anew, once per link found; checked once
    // here, with broken surrogates replaced, the matches can skip it.
    const QString text = input.isValidUtf16() ? input : QString::fromUtf8(input.toUtf8());
    QList<QUrl> result;
    qsizetype from = 0;
    while (from < text.size()) {
        const QRegularExpressionMatch match = linkStart().match(text, from, QRegularExpression::NormalMatch,
            QRegularExpression::DontCheckSubjectStringMatchOption);
        if (!match.hasMatch())
            break;
        const qsizetype start = match.capturedStart();
        qsizetype end = match.capturedEnd();
        while (end < text.size() && !endsCandidate(text.at(end)) && !startsNextLink(text, end))
            ++end;
        from = end;

        QString candidate = trimmedCandidate(text.mid(start, end - start));
        // Without a scheme only "www." led here; such links are taken as https, and only
        // when a domain follows ("www.example.com", not "www.txt").
        const bool bare = !schemeStart().match(candidate, 0, QRegularExpression::NormalMatch,
                                               QRegularExpression::AnchorAtOffsetMatchOption).hasMatch();
        if (bare)
            candidate.prepend(QStringLiteral("https://"));
        const QUrl url(candidate, QUrl::StrictMode);
        if (isDownloadableURL(url) && (!bare || url.host().count(u'.') >= 2))
            result.append(url);
    }
    return result;
}
