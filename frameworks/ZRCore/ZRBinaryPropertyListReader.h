#pragma once

#include "ZRCore/ZRPropertyList.h"

#include <QHash>
#include <QSet>

// Decodes "bplist00" data. Every offset, count and reference is checked against the data
// before use; shared objects are decoded once, and a reference back into an object that is
// still being decoded is rejected as a cycle. Sharing cannot hide an oversized tree: the
// values counted with every shared object spelt out stay within the object limit.
class ZRBinaryPropertyListReader {
public:
    ZRBinaryPropertyListReader(const QByteArray& data, const ZRPropertyList::Limits& limits);
    ZRPropertyList::Result read();

private:
    struct Decoded {
        QVariant value;
        int height = 0; // containers on the longest path down, this one included
        qint64 weight = 1; // values once shared objects are spelt out; bounds what walking the result costs
    };

    bool readTrailer();
    std::optional<Decoded> object(quint64 index, int enclosing);
    std::optional<Decoded> decodeAt(qint64 offset, int enclosing);
    std::optional<Decoded> container(quint8 type, qint64 position, quint64 count, int enclosing);
    std::optional<QVariant> integer(qint64 position, int info);
    std::optional<quint64> length(qint64& position, int info);
    std::optional<quint64> unsignedAt(qint64 position, int size) const;
    bool fits(qint64 position, quint64 count, int unit) const;
    std::nullopt_t fail(const QString& reason);

    const QByteArray& m_data;
    const ZRPropertyList::Limits m_limits;
    int m_offsetSize = 0;
    int m_referenceSize = 0;
    quint64 m_objectCount = 0;
    quint64 m_topObject = 0;
    qint64 m_tableOffset = 0;
    QHash<quint64, Decoded> m_decoded;
    QSet<quint64> m_inProgress;
    QString m_error;
};
