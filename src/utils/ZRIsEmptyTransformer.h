#pragma once

#include <QVariant>

// For bindings that hide a view while a list is empty: true for no value, an empty list, or
// any value that is not a list.
class ZRIsEmptyTransformer {
public:
    static bool transformedValue(const QVariant& value)
    {
        const bool isList = value.typeId() == QMetaType::QVariantList || value.typeId() == QMetaType::QStringList;
        return !isList || value.toList().isEmpty();
    }
};
