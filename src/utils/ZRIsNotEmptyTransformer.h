#pragma once

#include "utils/ZRIsEmptyTransformer.h"

// For bindings that enable a control once a list has entries: true only for a non-empty list.
class ZRIsNotEmptyTransformer {
public:
    static bool transformedValue(const QVariant& value) { return !ZRIsEmptyTransformer::transformedValue(value); }
};
