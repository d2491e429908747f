#pragma once

#include <QByteArray>
#include <QString>
#include <QVariant>
#include <optional>

// Property lists: XML and binary ("bplist00") read, XML written.
// Values are QVariantMap, QVariantList, QString, qint64 (quint64 above its range), double,
// bool, QDateTime (UTC), QByteArray; a binary null reads as an invalid QVariant.
// Input from files and the network is bounded before it is decoded.
struct ZRPropertyListLimits {
    qint64 maxInputSize = 16 * 1024 * 1024;
    int maxDepth = 64;
    qint64 maxObjects = 1 << 20; // values, shared ones counted each time they are used
};

class ZRPropertyList {
public:
    using Limits = ZRPropertyListLimits;

    struct Result {
        QVariant value;
        QString error; // empty on success
        bool ok() const { return error.isEmpty(); }
        static Result failure(const QString& text) { return { QVariant(), text }; }
    };

    // Reads either form, told apart by the binary header.
    static Result read(const QByteArray& data, const Limits& limits = {});
    static Result readFile(const QString& path, const Limits& limits = {});
    static bool isBinary(const QByteArray& data);

    // Fails (with a reason in error) for values a property list cannot hold, such as null.
    static std::optional<QByteArray> xmlData(const QVariant& root, QString* error = nullptr);
    // Written through a save file, so a failed write leaves any old file whole.
    static bool writeXMLFile(const QString& path, const QVariant& root, QString* error = nullptr);
};
