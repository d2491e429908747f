#pragma once

#include "ZRCore/ZRApplicationStateProvider.h"

// The application's state items for support reports.
class ZRTrovikApplicationStateProvider : public ZRBasicApplicationStateProvider {
public:
    QList<ZRApplicationStateItem> stateItems() const override;
};
