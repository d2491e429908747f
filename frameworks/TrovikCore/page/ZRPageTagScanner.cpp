/*
 * Splits HTML into a flat list of tags with their attributes, without building a tree or checking
 * nesting. scan() decodes the bytes and runs a Scanner, whose methods share one position in the
 * text and move it forward only. Script, style and title content is taken whole as the tag's text,
 * other text between tags is dropped. Attribute values come out with entities decoded, raw text
 * does not, so its reader must call decodeEntities() where needed.
 */
#include "TrovikCore/page/ZRPageTagScanner.h"

namespace {

// The hyphen and colon keep names such as "data-src" and "xml:lang" in one piece.
bool isNameCharacter(QChar c)
{
    return c.isLetterOrNumber() || c == u'-' || c == u'_' || c == u':' || c == u'.';
}

// Keys are lower case, without "&" and ";", to match the lookup in decodeEntities(). A name not
// listed stays in the text as written.
const QHash<QString, QChar>& namedEntities()
{
    static const QHash<QString, QChar> entities {
        { QStringLiteral("amp"), u'&' }, { QStringLiteral("lt"), u'<' }, { QStringLiteral("gt"), u'>' },
        { QStringLiteral("quot"), u'"' }, { QStringLiteral("apos"), u'\'' }, { QStringLiteral("nbsp"), QChar(0xA0) },
        { QStringLiteral("sol"), u'/' }, { QStringLiteral("colon"), u':' }, { QStringLiteral("equals"), u'=' },
        { QStringLiteral("ndash"), QChar(0x2013) }, { QStringLiteral("mdash"), QChar(0x2014) },
        { QStringLiteral("hellip"), QChar(0x2026) }, { QStringLiteral("copy"), QChar(0xA9) },
    };
    return entities;
}

// Keeps a reference to the source text, which must outlive the scanner.
class Scanner {
public:
    explicit Scanner(const QString& source) : m_source(source) {}

    QList<ZRPageTagScanner::Tag> run()
    {
        QList<ZRPageTagScanner::Tag> tags;
        // Each turn moves the position at least one past the "<" it found, so the loop ends on
        // malformed input too.
        while ((m_position = m_source.indexOf(u'<', m_position)) >= 0) {
            if (m_source.mid(m_position, 4) == QLatin1String("<!--")) {
                const qsizetype end = m_source.indexOf(QLatin1String("-->"), m_position + 4);
                // A comment that is never closed swallows the rest of the page.
                m_position = end < 0 ? m_source.size() : end + 3;
                continue;
            }
            if (std::optional<ZRPageTagScanner::Tag> tag = readTag()) {
                // Taken right after the start tag, so that a "<" inside a script is not read as a
                // tag.
                if (!tag->isClosing && isRawTextElement(tag->name))
                    tag->text = readRawText(tag->name);
                tags.append(std::move(*tag));
            }
        }
        return tags;
    }

private:
    static bool isRawTextElement(const QString& name)
    {
        return name == QLatin1String("script") || name == QLatin1String("style") || name == QLatin1String("title");
    }

    // Gives a null character past the end. That is no letter, quote or name character, so callers
    // can look ahead without a bounds check.
    QChar at(qsizetype index) const { return index < m_source.size() ? m_source.at(index) : QChar(); }

    void skipSpaces()
    {
        while (m_position < m_source.size() && m_source.at(m_position).isSpace())
            ++m_position;
    }

    // Lower-cases the name, so tags and attributes can be compared without regard to case.
    QString readName()
    {
        const qsizetype start = m_position;
        while (m_position < m_source.size() && isNameCharacter(m_source.at(m_position)))
            ++m_position;
        return m_source.mid(start, m_position - start).toLower();
    }

    // Called with m_position on '<'; leaves it after the tag, or one past '<' when it is no tag.
    std::optional<ZRPageTagScanner::Tag> readTag()
    {
        ++m_position;
        ZRPageTagScanner::Tag tag;
        if (at(m_position) == u'/') {
            tag.isClosing = true;
            ++m_position;
        }
        if (!at(m_position).isLetter()) {
            // "<!DOCTYPE", "<?xml" and stray "<" are not tags we read.
            if (at(m_position) == u'!' || at(m_position) == u'?') {
                const qsizetype end = m_source.indexOf(u'>', m_position);
                m_position = end < 0 ? m_source.size() : end + 1;
            }
            return std::nullopt;
        }
        tag.name = readName();
        // A tag cut off by the end of the input is still returned with the attributes read so far.
        while (m_position < m_source.size()) {
            skipSpaces();
            const QChar c = at(m_position);
            if (c == u'>') {
                ++m_position;
                break;
            }
            // Steps over slashes and stray characters one at a time. readName() would consume
            // nothing on them, and the loop would not advance.
            if (c == u'/' || !isNameCharacter(c)) {
                ++m_position;
                continue;
            }
            const QString attributeName = readName();
            skipSpaces();
            // An attribute without "=" is kept with an empty value, so its presence is still
            // recorded: "src=a.mp4 controls" yields "src" with "a.mp4" and "controls" with
            // nothing.
            QString value;
            if (at(m_position) == u'=') {
                ++m_position;
                skipSpaces();
                value = ZRPageTagScanner::decodeEntities(readValue());
            }
            if (!tag.attributes.contains(attributeName)) // the first of repeated attributes counts
                tag.attributes.insert(attributeName, value);
        }
        return tag;
    }

    QStringView readValue()
    {
        const QChar quote = at(m_position);
        if (quote == u'"' || quote == u'\'') {
            const qsizetype start = m_position + 1;
            qsizetype end = m_source.indexOf(quote, start);
            // Without a closing quote the value runs to the end of the input.
            if (end < 0)
                end = m_source.size();
            m_position = qMin(end + 1, m_source.size());
            return QStringView(m_source).mid(start, end - start);
        }
        // An unquoted value ends at a space or ">", not at a slash, so that addresses stay whole.
        const qsizetype start = m_position;
        while (m_position < m_source.size() && !m_source.at(m_position).isSpace() && m_source.at(m_position) != u'>')
            ++m_position;
        return QStringView(m_source).mid(start, m_position - start);
    }

    QString readRawText(const QString& name)
    {
        const QString closing = QLatin1String("</") + name;
        const qsizetype end = m_source.indexOf(closing, m_position, Qt::CaseInsensitive);
        const qsizetype stop = end < 0 ? m_source.size() : end;
        QString text = m_source.mid(m_position, stop - m_position);
        // Stops on the "<" of the end tag, which run() then reads as an ordinary closing tag.
        m_position = stop;
        return text;
    }

    const QString& m_source;
    qsizetype m_position = 0;
};

} // namespace

QList<ZRPageTagScanner::Tag> ZRPageTagScanner::scan(const QByteArray& html)
{
    // The limit is in bytes and applies before decoding, so a tag beyond it is not seen. The tags
    // hold their own copies of the text and may outlive this string.
    const QString source = QString::fromUtf8(html.left(maximumInputSize));
    return Scanner(source).run();
}

// Decodes in a single pass, so "&amp;lt;" becomes "&lt;" and is not decoded again.
QString ZRPageTagScanner::decodeEntities(QStringView text)
{
    if (!text.contains(u'&'))
        return text.toString();
    QString decoded;
    decoded.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i) != u'&') {
            decoded.append(text.at(i));
            continue;
        }
        const qsizetype semicolon = text.indexOf(u';', i + 1);
        // With no semicolon within 12 characters the "&" is ordinary text, as in "?a=1&b=2".
        if (semicolon < 0 || semicolon - i > 12) {
            decoded.append(text.at(i));
            continue;
        }
        const QStringView name = text.mid(i + 1, semicolon - i - 1);
        if (name.startsWith(u'#')) {
            bool ok = false;
            const bool isHex = name.size() > 1 && (name.at(1) == u'x' || name.at(1) == u'X');
            const uint code = isHex ? name.mid(2).toUInt(&ok, 16) : name.mid(1).toUInt(&ok, 10);
            // Refuses zero, surrogates and values beyond Unicode's range; such a reference stays
            // in the text as written.
            if (ok && code > 0 && code <= 0x10FFFF && !(code >= 0xD800 && code <= 0xDFFF)) {
                const char32_t codePoint = code;
                decoded.append(QString::fromUcs4(&codePoint, 1));
                // The loop's increment then steps past the semicolon.
                i = semicolon;
                continue;
            }
        } else if (const auto found = namedEntities().constFind(name.toString().toLower()); found != namedEntities().constEnd()) {
            decoded.append(*found);
            i = semicolon;
            continue;
        }
        // Not a known entity: only the "&" is copied here, and the characters after it follow in
        // the next turns.
        decoded.append(text.at(i));
    }
    return decoded;
}
