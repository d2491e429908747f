/*
 * Keeps one process-wide list of extensions, created on first use, and adds an extension only when
 * none of the same name is registered yet.
 */
#include "TrovikCore/guided/ZRUGEExtension.h"

namespace {
QList<ZRUGEExtension>& registry()
{
    static QList<ZRUGEExtension> extensions;
    return extensions;
}
} // namespace

const QList<ZRUGEExtension>& ZRUGEExtension::allExtensions() { return registry(); }

void ZRUGEExtension::registerExtension(const ZRUGEExtension& extension)
{
    for (const ZRUGEExtension& registered : std::as_const(registry()))
        if (registered.name == extension.name)
            return;
    registry().append(extension);
}
