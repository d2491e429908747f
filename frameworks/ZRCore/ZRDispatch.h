#pragma once

#include <QObject>
#include <QTimer>
#include <functional>

// Runs work on the GUI thread after a delay; a destroyed context cancels it.
namespace ZRDispatch {
inline void onMain(double seconds, const QObject* context, std::function<void()> work)
{
    QTimer::singleShot(static_cast<int>(seconds * 1000.0), context, std::move(work));
}
} // namespace ZRDispatch
