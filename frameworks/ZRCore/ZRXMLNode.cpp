/*
 * Parses XML into a flat list of elements plus one string with all the text, and hands out light
 * nodes that refer to it. A node is an index and a shared pointer, so any node keeps the whole
 * document alive and can outlive the one it came from. parseFile() ends in parse(), which fills
 * the document once; after that it is only read. Path lookups go down one level of children per
 * step and yield further nodes of the same document.
 */
#include "ZRCore/ZRXMLNode.h"

#include <QFile>
#include <QXmlStreamReader>

struct ZRXMLNode::Document {
    struct Element {
        QString name;
        // Indexes into Document::elements, which stay right when that list grows and moves.
        QList<int> children;
        // The element's text is this range of the document's text, so that nesting costs nothing.
        qsizetype textBegin = 0;
        qsizetype textEnd = 0;
    };
    QString text;
    QList<Element> elements; // 0 is the document node
};

namespace {
std::nullopt_t failure(QString* error, const QString& message)
{
    if (error)
        *error = QStringLiteral("Invalid XML: ") + message;
    return std::nullopt;
}
} // namespace

ZRXMLNode::ZRXMLNode(std::shared_ptr<const Document> document, int index)
    : m_document(std::move(document))
    , m_index(index)
{
}

std::optional<ZRXMLNode> ZRXMLNode::parse(const QByteArray& xml, QString* error, const Limits& limits)
{
    if (xml.size() > limits.maxInputSize)
        return failure(error, QStringLiteral("larger than %1 bytes").arg(limits.maxInputSize));
    auto document = std::make_shared<Document>();
    document->elements.append(Document::Element());
    // The chain of elements not yet closed, with the document node at the bottom so that last() is
    // always a valid parent.
    QList<int> open { 0 };
    QXmlStreamReader reader(xml);
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::DTD:
            // Refused at the declaration, before any content could refer to an entity. A DTD
            // without entities passes.
            if (!reader.entityDeclarations().isEmpty())
                return failure(error, QStringLiteral("entity declarations are not accepted"));
            break;
        case QXmlStreamReader::StartElement: {
            // The document node in the chain makes up for the new element not being in it yet, so
            // exactly maxDepth levels are allowed. The element count below works the same way.
            if (open.size() > limits.maxDepth)
                return failure(error, QStringLiteral("nested deeper than %1 levels").arg(limits.maxDepth));
            if (document->elements.size() > limits.maxElements)
                return failure(error, QStringLiteral("more than %1 elements").arg(limits.maxElements));
            const int index = int(document->elements.size());
            document->elements.append({ reader.name().toString(), {}, document->text.size(), 0 });
            document->elements[open.last()].children.append(index);
            open.append(index);
            break;
        }
        case QXmlStreamReader::EndElement:
            // For <a>x<b>y</b>z</a> the text is "xyz"; b holds the range 1 to 2 and a holds 0 to
            // 3.
            document->elements[open.takeLast()].textEnd = document->text.size();
            break;
        case QXmlStreamReader::Characters:
            document->text += reader.text();
            break;
        default:
            break;
        }
    }
    // The loop also ends on malformed or cut-off input; without this test a partial tree would be
    // returned.
    if (reader.hasError())
        return failure(error, QStringLiteral("%1 (line %2)").arg(reader.errorString()).arg(reader.lineNumber()));
    // No end tag closes the document node, so its range is closed by hand.
    document->elements[0].textEnd = document->text.size();
    return ZRXMLNode(std::move(document), 0);
}

std::optional<ZRXMLNode> ZRXMLNode::parseFile(const QString& path, QString* error, const Limits& limits)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QStringLiteral("Cannot open %1: %2").arg(path, file.errorString());
        return std::nullopt;
    }
    // One byte over the limit is enough for parse() to see that the file is too large, without
    // loading the rest.
    return parse(file.read(limits.maxInputSize + 1), error, limits);
}

QString ZRXMLNode::name() const { return m_document->elements.at(m_index).name; }

QList<ZRXMLNode> ZRXMLNode::children() const
{
    QList<ZRXMLNode> nodes;
    for (int child : m_document->elements.at(m_index).children)
        nodes.append(ZRXMLNode(m_document, child));
    return nodes;
}

QString ZRXMLNode::stringValue() const
{
    const Document::Element& element = m_document->elements.at(m_index);
    return m_document->text.mid(element.textBegin, element.textEnd - element.textBegin);
}

QList<ZRXMLNode> ZRXMLNode::nodes(const QString& xpath) const
{
    const bool absolute = xpath.startsWith(QLatin1Char('/'));
    const QStringList steps = (absolute ? xpath.mid(1) : xpath).split(QLatin1Char('/'));
    // Each pass replaces this set by the matching children. Every element has one parent, so the
    // result has no duplicates and keeps document order.
    QList<int> current { absolute ? 0 : m_index };
    for (const QString& step : steps) {
        // An empty step comes from an empty path, "/", "//" or a trailing slash.
        if (step.isEmpty() || step.contains(QLatin1Char('[')) || step.contains(QLatin1Char('@')) || step.contains(QLatin1Char(':')))
            return {};
        QList<int> next;
        for (int index : std::as_const(current))
            for (int child : m_document->elements.at(index).children)
                if (step == u"*" || m_document->elements.at(child).name == step)
                    next.append(child);
        current = std::move(next);
    }
    QList<ZRXMLNode> selected;
    for (int index : std::as_const(current))
        selected.append(ZRXMLNode(m_document, index));
    return selected;
}

std::optional<QString> ZRXMLNode::stringValue(const QString& ofFirstNodeOnXPath) const
{
    // No value means that no node matched; a matching element without text gives an empty string.
    const QList<ZRXMLNode> selected = nodes(ofFirstNodeOnXPath);
    if (selected.isEmpty())
        return std::nullopt;
    return selected.first().stringValue();
}
