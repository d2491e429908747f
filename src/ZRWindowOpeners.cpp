/*
 * Keeps one callback per window kind in a process-wide table, which setOpener fills and hasOpener
 * and open read.
 */
#include "ZRWindowOpeners.h"

#include <QHash>

namespace {
QHash<ZRWindowOpeners::Window, std::function<void()>>& openers()
{
    static QHash<ZRWindowOpeners::Window, std::function<void()>> installed;
    return installed;
}
} // namespace

void ZRWindowOpeners::setOpener(Window window, std::function<void()> opener) { openers().insert(window, std::move(opener)); }

bool ZRWindowOpeners::hasOpener(Window window) { return bool(openers().value(window)); }

bool ZRWindowOpeners::open(Window window)
{
    // A copy, so the callback stays whole even if it replaces its own entry while it runs.
    const std::function<void()> opener = openers().value(window);
    if (!opener)
        return false;
    opener();
    return true;
}
