/*
 * Turns what a page's script sent into a list of checked entries, and limits how much of it is
 * accepted. Parsing refuses a whole report for its shape or size but only skips single bad
 * entries, so a parsed report may be empty. The gate is separate and keeps two budgets between
 * calls: tokens that refill with time, and a total of entries that grows until reset.
 */
#include "TrovikCore/guided/UGEPageReport.h"

#include "TrovikCore/web/ZRWebResource.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {
// Has three outcomes: a missing or null field gives an empty text, a string within the limit gives
// itself, and a wrong type or longer string gives none, which makes entryFrom drop the entry.
std::optional<QString> shortText(const QJsonValue& value)
{
    if (value.isUndefined() || value.isNull())
        return QString();
    if (!value.isString() || value.toString().size() > UGEPageReport::maximumTextLength)
        return std::nullopt;
    return value.toString();
}

std::optional<UGEPageReport::Entry> entryFrom(const QJsonValue& value)
{
    static const QHash<QString, UGEPageReport::Entry::Kind> kinds { { QStringLiteral("media"), UGEPageReport::Entry::Kind::Media },
        { QStringLiteral("track"), UGEPageReport::Entry::Kind::Track }, { QStringLiteral("image"), UGEPageReport::Entry::Kind::Image } };
    // A value that is no object gives an empty one here, so the lookups before the isObject() test
    // do no harm.
    const QJsonObject object = value.toObject();
    const QString link = object.value(QLatin1String("url")).toString();
    if (!value.isObject() || !kinds.contains(object.value(QLatin1String("kind")).toString()) || link.size() > UGEPageReport::maximumURLLength)
        return std::nullopt;
    UGEPageReport::Entry entry;
    entry.kind = kinds.value(object.value(QLatin1String("kind")).toString());
    entry.url = QUrl(link, QUrl::StrictMode);
    if (!ZRWebResource::isWebLink(entry.url))
        return std::nullopt;
    const std::optional<QString> label = shortText(object.value(QLatin1String("label")));
    const std::optional<QString> language = shortText(object.value(QLatin1String("language")));
    if (!label || !language)
        return std::nullopt;
    entry.label = *label;
    entry.language = *language;
    // A missing or non-numeric size becomes 0, a negative one is raised to 0 and a huge one is cut
    // to 1048576.
    entry.width = qBound(0, object.value(QLatin1String("width")).toInt(), 1 << 20);
    entry.height = qBound(0, object.value(QLatin1String("height")).toInt(), 1 << 20);
    return entry;
}
} // namespace

std::optional<UGEPageReport> UGEPageReport::parse(const QVariant& value)
{
    const QJsonValue json = QJsonValue::fromVariant(value);
    // Measured on the compact JSON written back from the value, in bytes, so text outside ASCII
    // counts more than its characters.
    if (!json.isObject() || QJsonDocument(json.toObject()).toJson(QJsonDocument::Compact).size() > maximumReportBytes)
        return std::nullopt;
    const QJsonValue entries = json.toObject().value(QLatin1String("entries"));
    if (!entries.isArray() || entries.toArray().size() > maximumEntries)
        return std::nullopt;
    UGEPageReport report;
    for (const QJsonValue& item : entries.toArray())
        if (const std::optional<Entry> entry = entryFrom(item))
            report.entries.append(*entry);
    return report;
}

UGEReportGate::UGEReportGate() { m_clock.start(); }

bool UGEReportGate::admit()
{
    const qint64 now = m_clock.elapsed();
    // Elapsed milliseconds become fractions of a token: from 0 tokens, 600 ms give 600 * 5 / 1000
    // = 3. The minimum keeps a long quiet time from saving up more than 20.
    m_tokens = qMin(burst, m_tokens + (now - m_lastRefill) * perSecond / 1000.0);
    m_lastRefill = now;
    if (m_tokens < 1)
        return false;
    m_tokens -= 1;
    return true;
}

bool UGEReportGate::admitEntries(int count)
{
    // All or nothing: at 1950 entries, 60 more are refused and not counted, while 50 would still
    // fit.
    if (m_entries + count > maximumEntriesPerPage)
        return false;
    m_entries += count;
    return true;
}

void UGEReportGate::reset()
{
    m_tokens = burst;
    m_lastRefill = m_clock.elapsed();
    m_entries = 0;
}
