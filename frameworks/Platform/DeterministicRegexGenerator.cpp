/*
 * Writes one regular expression that fits a list of paths or links. Each item is split into
 * origin, path segments and query; these are generalised separately, joined again and tested
 * against the items they came from. If an item does not match, an alternation of the escaped items
 * is returned instead. For a model request, the items are taken from the prompt text and the
 * pattern is delivered later as a JSON object through the event loop.
 */
#include "Platform/DeterministicRegexGenerator.h"

#include <QRegularExpression>
#include <QSet>
#include <QTimer>
#include <algorithm>

namespace Platform {

namespace {
// One character of a segment or query value. Leaving out the separators keeps a match from running
// into the next part.
const QString anySegmentText = QStringLiteral("[^/?#&]");

bool isWordCharacter(QChar c) { return c.isLetterOrNumber() || c == u'_'; }
bool allDigits(const QString& text) { return !text.isEmpty() && std::all_of(text.begin(), text.end(), [](QChar c) { return c.isDigit(); }); }
bool allWord(const QString& text) { return !text.isEmpty() && std::all_of(text.begin(), text.end(), isWordCharacter); }

bool sameLength(const QStringList& values)
{
    return std::all_of(values.begin(), values.end(), [&](const QString& value) { return value.size() == values.constFirst().size(); });
}

// Digits, word characters or anything but a separator, with the length fixed when all agree.
QString characterClass(const QStringList& values)
{
    // The list must not be empty, as its first value is read. "12" and "34" give \d{2}, "7" and
    // "12" give \d+, "ab1" and "x_2" give \w{3}.
    const bool fixed = sameLength(values);
    const QString count = fixed ? QStringLiteral("{%1}").arg(values.constFirst().size()) : QStringLiteral("+");
    if (std::all_of(values.begin(), values.end(), allDigits))
        return QStringLiteral("\\d") + count;
    if (std::all_of(values.begin(), values.end(), allWord))
        return QStringLiteral("\\w") + count;
    // Middles cut out by generalised() can be empty, for which + would fail. Empty text counts
    // neither as digits nor as a word, so such lists always get here.
    const bool someEmpty = std::any_of(values.begin(), values.end(), [](const QString& value) { return value.isEmpty(); });
    return anySegmentText + (someEmpty ? QStringLiteral("*") : QStringLiteral("+"));
}

// A shared start or end is kept literally only up to a separator, so "video-12" and
// "video-345" keep "video-" but "123" and "145" do not keep their first digit.
QString generalised(const QStringList& values)
{
    const QStringList distinct = QStringList(QSet<QString>(values.begin(), values.end()).values());
    if (distinct.size() == 1)
        return QRegularExpression::escape(distinct.constFirst());
    if (std::all_of(values.begin(), values.end(), allWord) || std::all_of(values.begin(), values.end(), allDigits))
        return characterClass(values);
    const qsizetype shortest = std::min_element(values.begin(), values.end(), [](const QString& a, const QString& b) {
        return a.size() < b.size();
    })->size();
    qsizetype prefix = 0;
    while (prefix < shortest && std::all_of(values.begin(), values.end(), [&](const QString& v) { return v[prefix] == values[0][prefix]; }))
        ++prefix;
    // Steps back to the last separator. "img-10.png" and "img-12.png" share "img-1", which is cut
    // to "img-"; the shared end ".png" already starts with a separator and stays. The middles "10"
    // and "12" then give img\-\d{2}\.png.
    while (prefix > 0 && isWordCharacter(values[0][prefix - 1]))
        --prefix;
    qsizetype suffix = 0;
    // Subtracting the prefix keeps both ends from claiming the same character. "a-" and "a--"
    // share a prefix of 2, which leaves no room for a suffix, so the middles are "" and "-".
    while (suffix < shortest - prefix
        && std::all_of(values.begin(), values.end(), [&](const QString& v) { return v[v.size() - 1 - suffix] == values[0][values[0].size() - 1 - suffix]; }))
        ++suffix;
    while (suffix > 0 && isWordCharacter(values[0][values[0].size() - suffix]))
        --suffix;
    QStringList middles;
    for (const QString& value : values)
        middles.append(value.mid(prefix, value.size() - prefix - suffix));
    return QRegularExpression::escape(values[0].left(prefix)) + characterClass(middles)
        + QRegularExpression::escape(values[0].right(suffix));
}

struct Parts {
    QString origin; // scheme and host of a whole link
    QStringList segments;
    std::optional<QString> query;
};

Parts split(QString item)
{
    Parts parts;
    // The fragment goes first, so that a slash or question mark inside it is not taken for a part
    // of the link. An item with a fragment can still match, because the pattern is not anchored at
    // its end.
    item = item.section(u'#', 0, 0);
    static const QRegularExpression origin(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]*://[^/?#]*"));
    if (const QRegularExpressionMatch match = origin.match(item); match.hasMatch()) {
        parts.origin = match.captured();
        item = item.mid(match.capturedLength());
    }
    const qsizetype question = item.indexOf(u'?');
    if (question >= 0) {
        parts.query = item.mid(question + 1);
        item = item.left(question);
    }
    // A leading slash yields an empty first segment, and joining the segments later restores that
    // slash.
    parts.segments = item.split(u'/');
    return parts;
}

QString pathPattern(const QList<Parts>& parts)
{
    const qsizetype count = parts.constFirst().segments.size();
    const bool sameCount = std::all_of(parts.begin(), parts.end(), [&](const Parts& p) { return p.segments.size() == count; });
    QStringList pattern;
    for (qsizetype index = 0;; ++index) {
        const bool everyHasIt = std::all_of(parts.begin(), parts.end(), [&](const Parts& p) { return index < p.segments.size(); });
        if (!everyHasIt)
            break;
        QStringList values;
        for (const Parts& p : parts)
            values.append(p.segments.at(index));
        // With differing depths only the identical leading segments are kept, and the open tail
        // below covers the rest: "/a/b" and "/a/c/d" give /a(?:/[^/?#]*)*.
        if (!sameCount && QSet<QString>(values.begin(), values.end()).size() > 1)
            break;
        pattern.append(sameCount ? generalised(values) : QRegularExpression::escape(values.constFirst()));
    }
    QString text = pattern.join(u'/');
    if (!sameCount)
        text += QStringLiteral("(?:/[^/?#]*)*");
    return text;
}

QString queryPattern(const QList<Parts>& parts)
{
    // If even one item lacks a query, none is put in the pattern. Items that have one still match,
    // since the end is open.
    if (!std::all_of(parts.begin(), parts.end(), [](const Parts& p) { return p.query && !p.query->isEmpty(); }))
        return {};
    QList<QStringList> pairs;
    for (const Parts& p : parts)
        pairs.append(p.query->split(u'&'));
    auto keys = [](const QStringList& list) {
        QStringList result;
        for (const QString& pair : list)
            result.append(pair.section(u'=', 0, 0));
        return result;
    };
    const QStringList firstKeys = keys(pairs.constFirst());
    // The keys must agree in order as well as in name; otherwise any query is accepted.
    if (!std::all_of(pairs.begin(), pairs.end(), [&](const QStringList& list) { return keys(list) == firstKeys; }))
        return QStringLiteral("\\?[^#]*");
    QStringList pattern;
    for (qsizetype index = 0; index < firstKeys.size(); ++index) {
        QStringList values;
        bool withValue = true;
        for (const QStringList& list : pairs) {
            // One pair without an equals sign is enough to leave the value out for this key. When
            // all have one, "id=5&page=2" and "id=17&page=3" give id=\d+&page=\d{1}.
            withValue = withValue && list.at(index).contains(u'=');
            values.append(list.at(index).section(u'=', 1));
        }
        pattern.append(QRegularExpression::escape(firstKeys.at(index)) + (withValue ? QStringLiteral("=") + generalised(values) : QString()));
    }
    return QStringLiteral("\\?") + pattern.join(u'&');
}

bool matchesAll(const QString& pattern, const QStringList& items)
{
    // The group makes the start anchor apply to the whole pattern, including each branch of an
    // alternation.
    const QRegularExpression expression(QStringLiteral("^(?:") + pattern + u')');
    return expression.isValid()
        && std::all_of(items.begin(), items.end(), [&](const QString& item) { return expression.match(item).hasMatch(); });
}
} // namespace

QString DeterministicRegexGenerator::commonRegex(const QStringList& items)
{
    if (items.isEmpty())
        return {};
    QList<Parts> parts;
    for (const QString& item : items)
        parts.append(split(item));
    QStringList origins;
    for (const Parts& p : parts)
        origins.append(p.origin);
    QString pattern;
    // Differing origins become one pattern for http and https. With another scheme among them the
    // check below fails and the alternation is used.
    if (QSet<QString>(origins.begin(), origins.end()).size() > 1)
        pattern = std::any_of(origins.begin(), origins.end(), [](const QString& o) { return o.isEmpty(); })
            ? QString()
            : QStringLiteral("https?://[^/?#]+");
    else
        pattern = QRegularExpression::escape(origins.constFirst());
    pattern += pathPattern(parts) + queryPattern(parts);
    // This can fail even for plain words: "über" and "café" count as words above, but \w matches
    // only ASCII here by default, so \w{4} fits neither.
    if (matchesAll(pattern, items))
        return pattern;
    // Whatever the generalisation missed, the items themselves still match.
    QStringList escaped;
    for (const QString& item : items)
        escaped.append(QRegularExpression::escape(item));
    return QStringLiteral("(?:") + escaped.join(u'|') + u')';
}

QStringList DeterministicRegexGenerator::items(const QString& prompt)
{
    const qsizetype colon = prompt.indexOf(QLatin1String(": "));
    const QString list = colon < 0 ? prompt : prompt.mid(colon + 2);
    return list.isEmpty() ? QStringList() : list.split(QStringLiteral(", "));
}

void DeterministicRegexGenerator::respond(const QStringList&, const QJsonObject& schema, const QString& prompt, const QObject* context,
    Completion completion)
{
    Response response;
    const QStringList found = items(prompt);
    // QJsonObject sorts its keys, so with several properties the alphabetically first one receives
    // the pattern.
    const QString property = schema.value(QStringLiteral("properties")).toObject().keys().value(0, QStringLiteral("regex"));
    if (found.isEmpty())
        response = Error { QStringLiteral("There is nothing to generate a pattern for."), QStringLiteral("The prompt lists no items.") };
    else
        response = QJsonObject { { property, commonRegex(found) } };
    // The completion runs only after respond() has returned, and not at all if the context is
    // destroyed before then. The response is captured by value because the local one is gone by
    // that time.
    QTimer::singleShot(0, context, [completion, response] { completion(response); });
}

} // namespace Platform
