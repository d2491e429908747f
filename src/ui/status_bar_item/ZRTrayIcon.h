#pragma once

#include <QColor>
#include <QIcon>
#include <QString>

// The tray item's picture, drawn as the menu-bar item draws itself: the item's glyph in the
// panel's text colour while nothing runs; while downloads run (0 < progress < 1) the glyph in the
// active colour over a progress bar. A tray icon cannot widen, so the percentage goes to the tooltip.
namespace ZRTrayIcon {
QColor activeColor();
QImage image(int size, double progress, const QColor& textColor, bool showFlag);
QIcon icon(double progress, const QColor& textColor, bool showFlag);
QString toolTip(double progress);
bool showsProgress(double progress);
} // namespace ZRTrayIcon
