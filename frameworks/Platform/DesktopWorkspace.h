#pragma once

#include "Platform/Workspace.h"

#include <QDBusConnection>

namespace Platform {

// Opens links with the desktop's handlers and reveals files through the file
// manager's D-Bus interface, falling back to opening the file's folder.
class DesktopWorkspace : public Workspace {
public:
    explicit DesktopWorkspace(const QDBusConnection& bus = QDBusConnection::sessionBus(),
                              const QString& folderOpener = QStringLiteral("xdg-open"));

    bool open(const QUrl& url) override;
    bool reveal(const QString& filePath) override;
    bool openWithApplication(const QUrl& url, const QString& executablePath) override;

    // Links of other schemes (javascript:, data:, custom handlers) are refused.
    static bool isOpenableScheme(const QUrl& url);

private:
    bool showInFileManager(const QString& filePath);
    bool openFolder(const QString& folderPath);

    QDBusConnection m_bus;
    QString m_folderOpener;
};

} // namespace Platform
