/*
 * Queries the keyboard's current state instead of the modifiers of the last event processed.
 */
#include "ZRCoreUI/ZREvent.h"

#include <QGuiApplication>

namespace ZREvent {

bool isOptionKeyDown() { return QGuiApplication::queryKeyboardModifiers().testFlag(Qt::AltModifier); }

} // namespace ZREvent
