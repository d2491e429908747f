#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <memory>
#include <optional>

struct ZRXMLLimits {
    qint64 maxInputSize = 16 * 1024 * 1024;
    int maxDepth = 256;
    qint64 maxElements = 1 << 20;
};

// A read-only element tree of a parsed XML document, for picking values out by path.
// Paths are element names joined by "/"; one that starts with "/" begins at the document
// (so "/downloads/download" selects the root <downloads>' <download> children), any other
// begins at this node; "*" stands for any element. There are no attributes, predicates,
// axes or "//": a path using them selects nothing. Entity declarations are refused.
class ZRXMLNode {
public:
    using Limits = ZRXMLLimits;

    // The document node, whose one child is the root element.
    static std::optional<ZRXMLNode> parse(const QByteArray& xml, QString* error = nullptr, const Limits& limits = {});
    static std::optional<ZRXMLNode> parseFile(const QString& path, QString* error = nullptr, const Limits& limits = {});

    // The element's local name; empty for the document node.
    QString name() const;
    QList<ZRXMLNode> children() const;
    // All text inside the node, in document order.
    QString stringValue() const;

    QList<ZRXMLNode> nodes(const QString& xpath) const;
    std::optional<QString> stringValue(const QString& ofFirstNodeOnXPath) const;

private:
    struct Document;
    ZRXMLNode(std::shared_ptr<const Document> document, int index);

    std::shared_ptr<const Document> m_document;
    int m_index = 0;
};
