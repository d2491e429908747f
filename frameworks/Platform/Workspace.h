#pragma once

#include <QString>
#include <QUrl>
#include <memory>

namespace Platform {

// Opening links and files with the desktop's handlers, and showing files in the file manager.
class Workspace {
public:
    virtual ~Workspace() = default;

    // Opens a web link or a file with its default application; false when nothing could.
    virtual bool open(const QUrl& url) = 0;
    // Shows the file selected in the file manager (FileManager1, else its folder with xdg-open).
    virtual bool reveal(const QString& filePath) = 0;
    // Opens a web link in the given application's executable (as its one argument); false when
    // it could not be started.
    virtual bool openWithApplication(const QUrl& url, const QString& executablePath) = 0;

    static Workspace& shared();
    static void setShared(std::unique_ptr<Workspace> implementation);
};

} // namespace Platform
