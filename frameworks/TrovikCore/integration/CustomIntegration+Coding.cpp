/*
 * Turns a property list into a CustomIntegration and an integration back into a dictionary.
 * fromPropertyListData() bounds the input while parsing and passes the result to fromDictionary(),
 * which checks the set of keys first and then reads the values through a Decoder. A refusal at any
 * stage gives a null pointer and a reason, so callers do not see a half-filled integration.
 * dictionaryRepresentation() writes the value types the Decoder asks for, so the two have to
 * change together.
 */
#include "TrovikCore/integration/CustomIntegration.h"

#include "ZRCore/ZRPropertyList.h"

#include <QRegularExpression>
#include <QSet>

// The integration file's keys. A file holding any other key, or one of these with a value of
// another type or out of range, is refused whole.
namespace {
const QString identifierKey = QStringLiteral("identifier");
const QString nameKey = QStringLiteral("name");
const QString urlRegexKey = QStringLiteral("urlRegex");
const QString codeKey = QStringLiteral("code");
const QString postLoadDelayKey = QStringLiteral("postLoadDelay");
const QString executionTypeKey = QStringLiteral("executionType");
const QString matchKey = QStringLiteral("resourceDetectionMatch");
const QString matchingKey = QStringLiteral("resourceDetectionMatching");
const QString scopeKey = QStringLiteral("resourceDetectionScope");
const QString connectionLimitKey = QStringLiteral("matchedResourceConnectionLimit");
const QString versionKey = QStringLiteral("version");
const QString fromRegistryKey = QStringLiteral("isFromOnlineRegistry");

// The other keys may be left out, and their members then keep their defaults.
const QSet<QString> requiredKeys { nameKey, urlRegexKey, executionTypeKey };
// A new key has to be listed here too, or files that hold it are refused.
const QSet<QString> knownKeys { identifierKey, nameKey, urlRegexKey, codeKey, postLoadDelayKey, executionTypeKey, matchKey,
    matchingKey, scopeKey, connectionLimitKey, versionKey, fromRegistryKey };

constexpr qsizetype maxLineLength = 4096;     // names, patterns, matches
// 1,048,576, counted in UTF-16 units as QString::size() does.
constexpr qsizetype maxCodeLength = 1 << 20;  // characters of script

// The position of a name is the value of its enumerator, for reading and writing alike, so the
// order here must follow the enums.
const QString matchingNames[] = { QStringLiteral("regex"), QStringLiteral("literal") };
const QString scopeNames[] = { QStringLiteral("fullURL"), QStringLiteral("lastPathComponent") };

// Reads one dictionary; the first refusal stops it and names the key.
class Decoder {
public:
    explicit Decoder(const QVariantMap& map)
        : m_map(map)
    {
    }

    bool has(const QString& key) const { return m_map.contains(key); }

    // Compares the stored type and does not convert, since QVariant would turn a number into text.
    // A missing key gives an invalid variant and is refused the same way.
    std::optional<QString> string(const QString& key, qsizetype maxLength)
    {
        const QVariant value = m_map.value(key);
        if (value.typeId() != QMetaType::QString || value.toString().size() > maxLength)
            return refuse(key);
        return value.toString();
    }

    // Both bounds are allowed. The value must be stored as a 64-bit integer: a QVariant holding a
    // plain int is refused.
    std::optional<qint64> integer(const QString& key, qint64 minimum, qint64 maximum)
    {
        const QVariant value = m_map.value(key);
        if (value.typeId() != QMetaType::LongLong || value.toLongLong() < minimum || value.toLongLong() > maximum)
            return refuse(key);
        return value.toLongLong();
    }

    std::optional<bool> boolean(const QString& key)
    {
        const QVariant value = m_map.value(key);
        if (value.typeId() != QMetaType::Bool)
            return refuse(key);
        return value.toBool();
    }

    // Gives the position of the text in names, so 1 for "lastPathComponent" among the scopes. Case
    // counts: "Regex" is refused.
    template<size_t N>
    std::optional<int> name(const QString& key, const QString (&names)[N])
    {
        const std::optional<QString> text = string(key, maxLineLength);
        // A text that string() has refused skips the loop. The second refusal below then leaves
        // the first error as it is.
        for (size_t index = 0; text && index < N; ++index) {
            if (names[index] == *text)
                return int(index);
        }
        return refuse(key);
    }

    // Takes exactly three numbers: 1, 4, 0 gives 1.4.0, while 1, 4 alone is refused. The upper
    // bound also keeps each part within an int.
    std::optional<QVersionNumber> version()
    {
        const QVariant value = m_map.value(versionKey);
        const QVariantList parts = value.toList();
        if (value.typeId() != QMetaType::QVariantList || parts.size() != 3)
            return refuse(versionKey);
        QList<int> segments;
        for (const QVariant& part : parts) {
            if (part.typeId() != QMetaType::LongLong || part.toLongLong() < 0 || part.toLongLong() > 1'000'000)
                return refuse(versionKey);
            segments.append(int(part.toLongLong()));
        }
        return QVersionNumber(segments);
    }

    QString error() const { return m_error; }

private:
    // Returns std::nullopt so that each reader can pass it on, whatever its value type. Later
    // refusals do not replace the first message.
    std::nullopt_t refuse(const QString& key)
    {
        if (m_error.isEmpty())
            m_error = QStringLiteral("The integration's \"%1\" is missing, of the wrong type or out of range").arg(key);
        return std::nullopt;
    }

    // A reference, so the dictionary has to outlive the decoder.
    const QVariantMap& m_map;
    QString m_error;
};

bool isIdentifier(const QString& text)
{
    // \A and \z bind the pattern to the whole text. A $ would also accept a line break at the end.
    static const QRegularExpression pattern(QStringLiteral("\\A[A-Za-z0-9._-]{1,128}\\z"));
    return pattern.match(text).hasMatch();
}

// Lets a caller report and return in one statement. A null error pointer means the reason is not
// wanted.
std::unique_ptr<CustomIntegration> refuse(QString* error, const QString& reason)
{
    if (error)
        *error = reason;
    return nullptr;
}
} // namespace

std::unique_ptr<CustomIntegration> CustomIntegration::fromDictionary(const QVariant& dictionary, QString* error)
{
    if (dictionary.typeId() != QMetaType::QVariantMap)
        return refuse(error, QStringLiteral("An integration is a dictionary"));
    const QVariantMap map = dictionary.toMap();
    // Done before any value is read, so an unknown key is reported even when a known one has a bad
    // value.
    for (auto key = map.keyBegin(); key != map.keyEnd(); ++key) {
        if (!knownKeys.contains(*key))
            return refuse(error, QStringLiteral("Unknown key \"%1\" in an integration").arg(*key));
    }
    for (const QString& key : requiredKeys) {
        if (!map.contains(key))
            return refuse(error, QStringLiteral("The integration has no \"%1\"").arg(key));
    }

    Decoder decoder(map);
    auto integration = std::make_unique<CustomIntegration>();
    bool ok = true;
    // Stores a value that was read, or marks the whole integration as refused. Reading goes on
    // after a refusal, which does no harm: ok does not become true again and the decoder keeps its
    // first error.
    auto take = [&ok](const auto& value, auto&& store) {
        if (value)
            store(*value);
        else
            ok = false;
    };
    if (decoder.has(identifierKey)) {
        take(decoder.string(identifierKey, 128), [&](const QString& text) {
            // The decoder knows nothing of this rule, so a text of the right type and length can
            // fail here without leaving an error in it.
            ok = ok && isIdentifier(text);
            integration->m_identifier = text;
        });
    }
    take(decoder.string(nameKey, maxLineLength), [&](const QString& text) { integration->m_name = text; });
    take(decoder.string(urlRegexKey, maxLineLength), [&](const QString& text) { integration->m_urlRegex = text; });
    // The range is checked before the cast, so no number other than 0 or 1 becomes an
    // ExecutionType.
    take(decoder.integer(executionTypeKey, 0, 1), [&](qint64 value) { integration->m_executionType = ExecutionType(value); });
    if (decoder.has(codeKey))
        take(decoder.string(codeKey, maxCodeLength), [&](const QString& text) { integration->m_code = text; });
    if (decoder.has(postLoadDelayKey))
        take(decoder.integer(postLoadDelayKey, 0, maxPostLoadDelay), [&](qint64 value) { integration->m_postLoadDelay = int(value); });
    if (decoder.has(matchKey))
        take(decoder.string(matchKey, maxLineLength), [&](const QString& text) { integration->m_resourceDetectionMatch = text; });
    if (decoder.has(matchingKey))
        take(decoder.name(matchingKey, matchingNames), [&](int index) { integration->m_resourceDetectionMatching = ResourceDetectionMatching(index); });
    if (decoder.has(scopeKey))
        take(decoder.name(scopeKey, scopeNames), [&](int index) { integration->m_resourceDetectionScope = ResourceDetectionScope(index); });
    // The least limit is 1, so 0 does not pass for "no limit". That is said by leaving the key
    // out.
    if (decoder.has(connectionLimitKey))
        take(decoder.integer(connectionLimitKey, 1, maxConnectionLimit), [&](qint64 value) { integration->m_matchedResourceConnectionLimit = int(value); });
    if (decoder.has(versionKey))
        take(decoder.version(), [&](const QVersionNumber& version) { integration->m_version = version; });
    if (decoder.has(fromRegistryKey))
        take(decoder.boolean(fromRegistryKey), [&](bool value) { integration->m_isFromOnlineRegistry = value; });

    // An empty decoder error means the identifier's pattern was what failed. If another value was
    // refused as well, that one is reported.
    if (!ok)
        return refuse(error, decoder.error().isEmpty() ? QStringLiteral("The integration's identifier is not valid") : decoder.error());
    return integration;
}

std::unique_ptr<CustomIntegration> CustomIntegration::fromPropertyListData(const QByteArray& data, QString* error)
{
    // The limits apply during parsing, before the keys are looked at. Twelve keys, their values
    // and the three version parts stay below 64 even if each counts as an object.
    ZRPropertyList::Limits limits;
    limits.maxInputSize = CustomIntegration::maxFileSize;
    limits.maxDepth = 4;
    limits.maxObjects = 64;
    const ZRPropertyList::Result result = ZRPropertyList::read(data, limits);
    if (!result.ok())
        return refuse(error, result.error);
    return fromDictionary(result.value, error);
}

QVariantMap CustomIntegration::dictionaryRepresentation() const
{
    // The casts to qint64 matter, since Decoder::integer() refuses a plain int. The version is
    // written as three parts whatever its length: 2.1 becomes 2, 1, 0.
    QVariantMap map {
        { identifierKey, m_identifier },
        { nameKey, m_name },
        { urlRegexKey, m_urlRegex },
        { codeKey, m_code },
        { postLoadDelayKey, qint64(m_postLoadDelay) },
        { executionTypeKey, qint64(m_executionType) },
        { matchKey, m_resourceDetectionMatch },
        { matchingKey, matchingNames[int(m_resourceDetectionMatching)] },
        { scopeKey, scopeNames[int(m_resourceDetectionScope)] },
        { versionKey, QVariantList { qint64(m_version.majorVersion()), qint64(m_version.minorVersion()), qint64(m_version.microVersion()) } },
        { fromRegistryKey, m_isFromOnlineRegistry },
    };
    // Left out when unset, which reads back as no limit.
    if (m_matchedResourceConnectionLimit)
        map.insert(connectionLimitKey, qint64(*m_matchedResourceConnectionLimit));
    return map;
}
