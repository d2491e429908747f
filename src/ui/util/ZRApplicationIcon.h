#pragma once

#include <QIcon>

// The application's icon: the one installed in the desktop's icon theme, or the copy built in.
QIcon ZRApplicationIcon();
