#pragma once

#include <QIcon>
#include <QString>

// The system symbols the application names ("trash", "gearshape.2", …), drawn from the
// desktop's icon theme.
namespace ZRSystemImage {

// The freedesktop icon name for a symbol; the symbol itself when no theme icon stands for it.
QString themeIconName(const QString& systemImageName);
// A null icon for an empty name or when the theme has nothing to show.
QIcon icon(const QString& systemImageName);

} // namespace ZRSystemImage
