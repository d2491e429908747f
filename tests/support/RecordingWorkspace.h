#pragma once

#include "Platform/Workspace.h"

#include <QList>
#include <QStringList>
#include <QUrl>

// Records what the code under test asked the desktop to open or reveal, and
// answers with a result the test chooses (success unless told otherwise).
class RecordingWorkspace : public Platform::Workspace {
public:
    bool open(const QUrl& url) override;
    bool reveal(const QString& filePath) override;
    bool openWithApplication(const QUrl& url, const QString& executablePath) override;

    QList<QUrl> openedUrls;
    QStringList revealedPaths;
    QList<QPair<QUrl, QString>> openedWithApplication;
    bool result = true;

    // Installs a fresh recorder as the shared workspace and returns it; the shared
    // slot owns it until the next setShared().
    static RecordingWorkspace* install();
};
