#pragma once

#include <QList>
#include <QString>
#include <QVariant>
#include <functional>
#include <utility>

// One per-site option of a downloader kind, with its display name and its value, read and written
// through the setting that keeps it.
struct ZRDownloaderOption {
    enum class Kind {
        Boolean,    // value: bool
        Integer,    // value: qint64
        Enumerable, // value: the key of one of allowedValues
    };
    // An allowed value of an enumerable option: its key and the text shown for it.
    using Value = std::pair<QString, QString>;

    Kind kind = Kind::Boolean;
    QString displayName;
    std::function<QVariant()> value;
    std::function<void(const QVariant&)> setValue;
    QList<Value> allowedValues;
};
