/*
 * Opens links, reveals files in the file manager and hands web links to a chosen program, checking
 * each request before anything is started. Revealing has two stages: the file manager is asked
 * over D-Bus to show the file, and without a bus or a proper reply the enclosing folder is opened
 * by an external program instead. Failures are logged and returned as false.
 */
#include "Platform/DesktopWorkspace.h"

#include "Platform/PlatformLog.h"

#include <QDBusMessage>
#include <QDesktopServices>
#include <QFileInfo>
#include <QProcess>

namespace Platform {

namespace {
constexpr int fileManagerTimeoutMs = 5000;

// Query and user info can carry tokens; logs never need them.
QString loggable(const QUrl& url)
{
    return url.toString(QUrl::RemoveUserInfo | QUrl::RemoveQuery | QUrl::RemoveFragment);
}
} // namespace

DesktopWorkspace::DesktopWorkspace(const QDBusConnection& bus, const QString& folderOpener)
    : m_bus(bus)
    , m_folderOpener(folderOpener)
{
}

bool DesktopWorkspace::isOpenableScheme(const QUrl& url)
{
    static const QStringList schemes { QStringLiteral("http"), QStringLiteral("https"), QStringLiteral("file"),
                                       QStringLiteral("mailto") };
    // A relative link has an empty scheme and is therefore refused.
    return url.isValid() && schemes.contains(url.scheme().toLower());
}

bool DesktopWorkspace::open(const QUrl& url)
{
    if (!isOpenableScheme(url)) {
        qCWarning(lcPlatform) << "Refusing to open a link of scheme" << url.scheme();
        return false;
    }
    // A successful openUrl() tells only that the request was passed on, so a missing file has to
    // be caught here.
    if (url.isLocalFile() && !QFileInfo::exists(url.toLocalFile())) {
        qCWarning(lcPlatform) << "Cannot open a missing file" << url.toLocalFile();
        return false;
    }
    if (!QDesktopServices::openUrl(url)) {
        qCWarning(lcPlatform) << "No application opened" << loggable(url);
        return false;
    }
    return true;
}

bool DesktopWorkspace::reveal(const QString& filePath)
{
    const QFileInfo file(filePath);
    if (!file.exists()) {
        qCWarning(lcPlatform) << "Cannot reveal a missing file" << filePath;
        return false;
    }
    // The paths are made absolute because another process reads them, and its working directory
    // may differ. The folder is opened only when the first call returns false.
    return showInFileManager(file.absoluteFilePath()) || openFolder(file.absolutePath());
}

bool DesktopWorkspace::showInFileManager(const QString& filePath)
{
    if (!m_bus.isConnected()) {
        qCInfo(lcPlatform) << "No session bus; opening the folder instead of revealing" << filePath;
        return false;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.FileManager1"),
                                                       QStringLiteral("/org/freedesktop/FileManager1"),
                                                       QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    call << QStringList { QUrl::fromLocalFile(filePath).toString() } << QString();
    // This blocks the calling thread until the reply comes, for at most five seconds. A timeout
    // arrives as an error message and so leads to the folder fallback in reveal().
    const QDBusMessage reply = m_bus.call(call, QDBus::Block, fileManagerTimeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage) {
        qCInfo(lcPlatform) << "The file manager did not reveal the file:" << reply.errorMessage();
        return false;
    }
    return true;
}

bool DesktopWorkspace::openFolder(const QString& folderPath)
{
    // True means that the opener was started; its exit code is not seen here.
    if (!QProcess::startDetached(m_folderOpener, { folderPath })) {
        qCWarning(lcPlatform) << "Could not start" << m_folderOpener << "for" << folderPath;
        return false;
    }
    return true;
}

} // namespace Platform

namespace Platform {

bool DesktopWorkspace::openWithApplication(const QUrl& url, const QString& executablePath)
{
    const QString scheme = url.scheme().toLower();
    // Narrower than open(): file and mailto links pass there but are refused here.
    if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https"))) {
        qCWarning(lcPlatform) << "Refusing to hand an application a link of scheme" << url.scheme();
        return false;
    }
    // The link travels as one argument without a shell, in encoded form, so a space in it arrives
    // as %20.
    if (!QProcess::startDetached(executablePath, { url.toString(QUrl::FullyEncoded) })) {
        qCWarning(lcPlatform) << "Could not start" << executablePath << "for" << loggable(url);
        return false;
    }
    return true;
}

} // namespace Platform
