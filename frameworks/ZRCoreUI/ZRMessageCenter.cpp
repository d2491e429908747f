#include "ZRCoreUI/ZRMessageCenter.h"

#include "ZRCore/ZRPreference.h"
#include "ZRCoreUI/ZRApplicationOwned.h"

namespace {
const ZRPreference<bool> severalUpdatesBehind("ZRMessageCenterIsSeveralUpdatesBehind", false);
} // namespace

ZRMessageCenter& ZRMessageCenter::shared()
{
    return ZRApplicationOwned<ZRMessageCenter>([] { return new ZRMessageCenter; });
}

bool ZRMessageCenter::isSeveralUpdatesBehind() const { return severalUpdatesBehind.get(); }

void ZRMessageCenter::setSeveralUpdatesBehind(bool behind)
{
    if (behind == isSeveralUpdatesBehind())
        return;
    severalUpdatesBehind.set(behind);
    emit severalUpdatesBehindChanged(behind);
}
