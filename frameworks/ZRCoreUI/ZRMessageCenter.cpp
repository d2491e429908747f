/*
 * Keeps one application-wide flag and signals only real changes, storing the new value first so
 * that slots reading it see it.
 */
#include "ZRCoreUI/ZRMessageCenter.h"

#include "ZRCoreUI/ZRApplicationOwned.h"

ZRMessageCenter& ZRMessageCenter::shared()
{
    return ZRApplicationOwned<ZRMessageCenter>([] { return new ZRMessageCenter; });
}

void ZRMessageCenter::setSeveralUpdatesBehind(bool behind)
{
    if (behind == m_severalUpdatesBehind)
        return;
    m_severalUpdatesBehind = behind;
    emit severalUpdatesBehindChanged(behind);
}
