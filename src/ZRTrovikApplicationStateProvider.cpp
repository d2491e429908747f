#include "ZRTrovikApplicationStateProvider.h"

QList<ZRApplicationStateItem> ZRTrovikApplicationStateProvider::stateItems() const
{
    return ZRBasicApplicationStateProvider::stateItems();
}
