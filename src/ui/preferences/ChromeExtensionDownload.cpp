/*
 * Downloads an extension archive, unpacks it and leaves the extension's folder in the working
 * folder. start() checks the address and file name, receive() streams the reply to disk,
 * downloadFinished() judges the reply and starts unpacking on a worker thread, and
 * unpackFinished() moves the wanted folder into place. Success emits finished without an error;
 * failures go through fail(), which cleans up first. m_cancelled is shared with the worker and
 * silences results after cancel() or during destruction. moveExtension() is a separate step that
 * takes the unpacked folder to a chosen one.
 */
#include "ChromeExtensionDownload.h"

#include "ExtensionArchiveUnpacker.h"

#include "Platform/SecureAddress.h"

#include "ZRCore/ZRLocalization.h"
#include "ZRCore/ZRLog.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QUuid>
#include <QtConcurrent>

namespace {
using Error = ChromeExtensionDownload::InstallationError;

Error external(const QString& description) { return { Error::Kind::externalError, description }; }

QString unpackedFolder(const QString& working) { return working + QStringLiteral("/unpacked"); }

// Removes a link or file as itself, and a folder with what it holds (links inside are not followed).
bool removeItem(const QString& path)
{
    const QFileInfo item(path);
    // The link test comes first because exists() follows links and reports a dangling one as
    // missing.
    if (item.isSymLink() || (item.exists() && !item.isDir()))
        return QFile::remove(path);
    return !item.exists() || QDir(path).removeRecursively();
}

bool copyTree(const QString& from, const QString& to)
{
    if (!QDir().mkpath(to))
        return false;
    // A folder is listed before its contents, so a file's target folder exists when the file is
    // copied.
    QDirIterator it(from, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo item(it.next());
        const QString target = to + QLatin1Char('/') + QDir(from).relativeFilePath(item.filePath());
        // One link makes the whole copy fail.
        if (item.isSymLink())
            return false;
        if (item.isDir() ? !QDir().mkpath(target) : !QFile::copy(item.filePath(), target))
            return false;
    }
    return true;
}
} // namespace

QString Error::description() const
{
    switch (kind) {
    case Kind::externalError: return externalDescription;
    case Kind::unknown: return Localized("Unknown error occurred.");
    case Kind::failedToUnzip: return Localized("Failed to unzip downloaded zip file.");
    case Kind::networkError: return Localized("Network error occurred.");
    }
    return QString();
}

QString Error::failureReason() const
{
    if (kind == Kind::externalError)
        return QString();
    return Localized("Please try the installation again. If the issue persists, try installing the extension manually.");
}

ChromeExtensionDownload::ChromeExtensionDownload(const QString& workingFolder, QObject* parent)
    : QObject(parent)
    , m_workingFolder(workingFolder)
    , m_network(new QNetworkAccessManager(this))
    , m_cancelled(std::make_shared<std::atomic_bool>(false))
{
    // Follows redirects, but not from https to http.
    m_network->setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
    connect(&m_unpacking, &QFutureWatcher<std::optional<QString>>::finished, this, &ChromeExtensionDownload::unpackFinished);
}

ChromeExtensionDownload::~ChromeExtensionDownload()
{
    // Set before abort(), whose finished signal runs downloadFinished(); that must see the flag
    // and return.
    m_cancelled->store(true);
    if (m_reply)
        m_reply->abort();
    // The unpacking must not write into the folder after it is gone.
    m_unpacking.waitForFinished();
    m_archive.close();
    QDir(m_workingFolder).removeRecursively();
}

bool ChromeExtensionDownload::isAcceptableArchiveURL(const QUrl& url)
{
    return Platform::isSecureOrLoopbackAddress(url);
}

bool ChromeExtensionDownload::isRunning() const { return m_reply || m_unpacking.isRunning(); }

QString ChromeExtensionDownload::unpackedExtensionFolder() const { return m_workingFolder + QLatin1Char('/') + extensionFolderName; }

void ChromeExtensionDownload::start(const QUrl& archiveURL)
{
    if (isRunning())
        return;
    m_cancelled->store(false);
    m_tooLarge = false;
    if (!isAcceptableArchiveURL(archiveURL))
        return fail(external(Localized("The extension's address is not a secure web address.")));
    const QString fileName = archiveURL.fileName();
    // The name is appended to the working folder, so it has to be a single path component.
    if (fileName.contains(QLatin1Char('/')) || !ExtensionArchiveUnpacker::isContainedPath(fileName))
        return fail(external(Localized("The extension's archive has no usable file name.")));
    // Deletes by the previous archive's name, so it must run before setFileName().
    removeLeftovers();
    QDir().mkpath(m_workingFolder);
    m_archive.setFileName(m_workingFolder + QLatin1Char('/') + fileName);
    if (!m_archive.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return fail(external(m_archive.errorString()));

    m_reply = m_network->get(QNetworkRequest(archiveURL));
    connect(m_reply, &QNetworkReply::readyRead, this, &ChromeExtensionDownload::receive);
    connect(m_reply, &QNetworkReply::downloadProgress, this, [this](qint64 received, qint64 total) {
        // Stops early when the server announces too much; an unknown length is -1 and passes,
        // leaving the limit to receive().
        if (total > maxArchiveBytes) {
            m_tooLarge = true;
            m_reply->abort();
            return;
        }
        emit progress(received, total);
    });
    connect(m_reply, &QNetworkReply::finished, this, &ChromeExtensionDownload::downloadFinished);
}

void ChromeExtensionDownload::receive()
{
    const QByteArray data = m_reply->readAll();
    // Counts what the file holds plus this chunk, whatever length was announced.
    if (m_archive.size() + data.size() > maxArchiveBytes) {
        m_tooLarge = true;
        m_reply->abort();
        return;
    }
    if (m_archive.write(data) != data.size())
        m_reply->abort();
}

void ChromeExtensionDownload::downloadFinished()
{
    QNetworkReply* reply = m_reply;
    // Cleared so isRunning() no longer counts the download. The reply itself lives until control
    // returns to the event loop, so it can still be read below.
    m_reply = nullptr;
    reply->deleteLater();
    if (m_cancelled->load())
        return;
    // Picks up bytes that no readyRead has handed over yet.
    if (reply->bytesAvailable() > 0)
        m_archive.write(reply->readAll());
    // Taken before close(), which can reset the error.
    const QString writeError = m_archive.error() != QFileDevice::NoError ? m_archive.errorString() : QString();
    m_archive.close();
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // Tested before the reply's error, because abort() sets one too and would hide the real
    // reason.
    if (m_tooLarge)
        return fail(external(Localized("The extension's archive is larger than expected.")));
    // A 404 has a status and becomes networkError; a failed connection has none and reports its
    // own text.
    if (reply->error() != QNetworkReply::NoError || status.toInt() != 200) {
        ZRLog(QStringLiteral("No data or response not 200: ") + (status.isValid() ? QString::number(status.toInt()) : QStringLiteral("nil"))
            + QStringLiteral(" - ") + (reply->error() != QNetworkReply::NoError ? reply->errorString() : QStringLiteral("nil")));
        // A server's answer other than 200 is no error of the connection itself.
        if (status.isValid() || reply->error() == QNetworkReply::NoError)
            return fail({ Error::Kind::networkError, {} });
        return fail(external(reply->errorString()));
    }
    if (!writeError.isEmpty())
        return fail(external(writeError));

    ZRLog(QStringLiteral("Will unpack ") + m_archive.fileName());
    // The worker gets copies and a shared flag, and uses nothing else of this object.
    const QString archivePath = m_archive.fileName();
    const QString destination = unpackedFolder(m_workingFolder);
    const std::shared_ptr<std::atomic_bool> cancelled = m_cancelled;
    m_unpacking.setFuture(QtConcurrent::run([archivePath, destination, cancelled] {
        return ExtensionArchiveUnpacker::unpack(archivePath, destination, {}, cancelled.get());
    }));
}

void ChromeExtensionDownload::unpackFinished()
{
    // cancel() waits for the worker, but the watcher's signal can still arrive afterwards.
    if (m_cancelled->load())
        return;
    const std::optional<QString> failure = m_unpacking.result();
    if (failure) {
        ZRLog(QStringLiteral("The extension's archive was refused: ") + *failure);
        return fail({ Error::Kind::failedToUnzip, {} });
    }
    const QString unpacked = unpackedFolder(m_workingFolder) + QLatin1Char('/') + archiveFolderName;
    // rename() does not replace an existing folder, so an earlier result has to go first.
    removeItem(unpackedExtensionFolder());
    if (!QFileInfo(unpacked).isDir() || QFileInfo(unpacked).isSymLink() || !QDir().rename(unpacked, unpackedExtensionFolder()))
        return fail(external(Localized("The downloaded archive does not hold the extension's folder.")));
    // Whatever lay beside the extension's folder in the archive goes here.
    QDir(unpackedFolder(m_workingFolder)).removeRecursively();
    QFile::remove(m_archive.fileName());
    emit finished(std::nullopt);
}

void ChromeExtensionDownload::cancel()
{
    // Same order as in the destructor, but the working folder stays and start() can be called
    // again. finished is not emitted.
    m_cancelled->store(true);
    if (m_reply)
        m_reply->abort();
    m_unpacking.waitForFinished();
    m_archive.close();
    removeLeftovers();
}

void ChromeExtensionDownload::fail(InstallationError error)
{
    m_archive.close();
    removeLeftovers();
    // Queued, so that a refusal inside start() reaches the caller after start() has returned.
    QMetaObject::invokeMethod(this, [this, error] {
        // cancel() may come between the queuing and this call.
        if (!m_cancelled->load())
            emit finished(error);
    }, Qt::QueuedConnection);
}

// Leaves unpackedExtensionFolder() alone; only the archive and the raw unpacked contents go.
void ChromeExtensionDownload::removeLeftovers()
{
    if (!m_archive.fileName().isEmpty())
        QFile::remove(m_archive.fileName());
    QDir(unpackedFolder(m_workingFolder)).removeRecursively();
}

// Returns no value on success, else a message for the user. An extension folder already at the
// destination is replaced.
std::optional<QString> ChromeExtensionDownload::moveExtension(const QString& unpackedFolder, const QString& chosenFolder)
{
    const QFileInfo chosen(chosenFolder);
    if (!chosen.isDir())
        return Localized("The chosen folder does not exist.");
    if (!QFileInfo(unpackedFolder).isDir())
        return Localized("The extension has not been downloaded.");
    const QString destination = chosen.absoluteFilePath() + QLatin1Char('/') + extensionFolderName;
    removeItem(destination);
    if (QDir().rename(unpackedFolder, destination))
        return std::nullopt;
    // Another file system: copy beside the destination first, so a failure leaves no half folder in its place.
    const QString staging = chosen.absoluteFilePath() + QStringLiteral("/.") + extensionFolderName + QLatin1Char('-')
        + QUuid::createUuid().toString(QUuid::WithoutBraces);
    // The staging folder lies inside the chosen folder, so this rename stays on one file system
    // and puts the complete copy in place in one step.
    if (!copyTree(unpackedFolder, staging) || !QDir().rename(staging, destination)) {
        QDir(staging).removeRecursively();
        return Localized("The extension could not be moved to %1.").arg(destination);
    }
    // The source goes only once the destination is complete.
    QDir(unpackedFolder).removeRecursively();
    return std::nullopt;
}
