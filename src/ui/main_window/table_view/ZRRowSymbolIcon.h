#pragma once

#include <QIcon>
#include <QString>

// The row's button symbols: the desktop theme's icon where it has one, else a plain white
// glyph drawn here, so the buttons never fall back to text on the dark row.
namespace ZRRowSymbolIcon {

QIcon icon(const QString& systemImageName);

} // namespace ZRRowSymbolIcon
