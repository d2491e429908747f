#include "ui/util/ZRApplicationIcon.h"

static void initIconResources() { Q_INIT_RESOURCE(icons); }

QIcon ZRApplicationIcon()
{
    initIconResources();
    return QIcon::fromTheme(QStringLiteral("trovik"), QIcon(QStringLiteral(":/icons/trovik.svg")));
}
