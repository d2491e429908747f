/*
 * Applies process-wide settings that must be in place before the application object is
 * constructed.
 */
#include "Platform/WebEngineProcess.h"

#include <QCoreApplication>
#include <unistd.h>

namespace Platform {

void prepareWebEngineProcess()
{
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    if (geteuid() == 0)
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
}

} // namespace Platform
