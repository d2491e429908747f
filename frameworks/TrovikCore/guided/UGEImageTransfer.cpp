/*
 * Fetches images found in the browser, either to show them or to save them. Both paths send the
 * page's address as referrer and share one size limit. Showing decodes the bytes on a worker
 * thread and stores the scaled picture in the item. Saving keeps the bytes as received: they are
 * checked to be an image, named, written to a partial file and renamed into place. Errors travel
 * as optional texts, where nullopt means success.
 */
#include "TrovikCore/guided/UGEImageTransfer.h"

#include "TrovikCore/guided/DIRUvuz.h"
#include "TrovikCore/settings/ZREnginePreferences.h"
#include "TrovikCore/settings/ZRFileNameBuilder.h"
#include "TrovikCore/transfer/ZRNetworkAccess.h"
#include "TrovikCore/transfer/ZRResourceFetch.h"
#include "ZRCore/ZRLocalization.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QFuture>
#include <QHash>
#include <QImageReader>
#include <QSet>
#include <QtConcurrent>

namespace {
QByteArray referer(const UGEImageItem& item) { return item.browserContext().pageURL.toString(QUrl::FullyEncoded).toUtf8(); }

// The server's type wins over the format read from the bytes. The lookup needs an exact match; a
// type outside the table falls back to the format, with "jpeg" shortened to "jpg". The result is
// empty when neither is known.
QString extensionOfType(const QString& contentType, const QByteArray& format)
{
    static const QHash<QString, QString> byType {
        { QStringLiteral("image/png"), QStringLiteral("png") }, { QStringLiteral("image/jpeg"), QStringLiteral("jpg") },
        { QStringLiteral("image/gif"), QStringLiteral("gif") }, { QStringLiteral("image/webp"), QStringLiteral("webp") },
        { QStringLiteral("image/svg+xml"), QStringLiteral("svg") }, { QStringLiteral("image/avif"), QStringLiteral("avif") },
        { QStringLiteral("image/bmp"), QStringLiteral("bmp") }, { QStringLiteral("image/tiff"), QStringLiteral("tiff") },
        { QStringLiteral("image/x-icon"), QStringLiteral("ico") }, { QStringLiteral("image/vnd.microsoft.icon"), QStringLiteral("ico") },
    };
    if (const QString extension = byType.value(contentType); !extension.isEmpty())
        return extension;
    const QString read = QString::fromLatin1(format).toLower();
    return read == QLatin1String("jpeg") ? QStringLiteral("jpg") : read;
}

bool isImageExtension(const QString& extension)
{
    static const QSet<QString> known { QStringLiteral("png"), QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("gif"),
        QStringLiteral("webp"), QStringLiteral("svg"), QStringLiteral("avif"), QStringLiteral("bmp"), QStringLiteral("tif"),
        QStringLiteral("tiff"), QStringLiteral("ico") };
    return known.contains(extension.toLower());
}

// Looks at the content, not at a name or declared type. Empty when no installed Qt image plugin
// recognises the bytes.
QByteArray formatOf(const QByteArray& bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    return QImageReader::imageFormat(&buffer);
}

// The partial file first, then a rename, which never replaces a file that appeared meanwhile.
std::optional<QString> save(const QByteArray& bytes, const QString& folder, const QString& name)
{
    // If another file takes the target name between choosing it and renaming, the rename fails,
    // and the second round asks for a fresh unique name.
    for (int attempt = 0; attempt < 2; ++attempt) {
        const QString target = ZRFileNameBuilder::uniqueTargetPath(folder, name);
        const QString partial = target + QStringLiteral(".part");
        QFile file(partial);
        // QFile buffers writes, so a full disk may show only at flush(); the bytes count as
        // written once that succeeds too.
        if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly) || file.write(bytes) != bytes.size() || !file.flush()) {
            file.remove();
            return Localized("The image could not be written to %1.").arg(target);
        }
        file.close();
        if (QFile::rename(partial, target))
            return std::nullopt;
        QFile::remove(partial);
    }
    return Localized("The image could not be written to %1.").arg(folder);
}

std::optional<QString> saveIntoDownloadFolder(const UGEImageItem& item, const ZRResourceFetchResult& result)
{
    // An address whose path ends in a slash has no file name, so messages show the whole address
    // instead.
    const QString shownName = item.url().fileName().isEmpty() ? item.url().toString() : item.url().fileName();
    if (!result.ok)
        return Localized("The image %1 could not be downloaded: %2").arg(shownName, result.errorMessage);
    const QByteArray format = formatOf(result.body);
    // Either sign of an image is enough. A picture Qt has no plugin for is still saved when the
    // server calls it image/..., while an HTML page sent in its place fails both tests.
    if (format.isEmpty() && !result.contentType.startsWith(QLatin1String("image/")))
        return Localized("The image %1 could not be downloaded: the server sent no picture.").arg(shownName);
    // An address that is not a local file gives an empty path here, which is reported as
    // unavailable like a missing folder.
    const QFileInfo folder(ZREnginePreferences::downloadFolderURL().toLocalFile());
    if (!folder.isDir() || !folder.isWritable())
        return Localized("The destination folder %1 is unavailable.").arg(folder.filePath());
    return save(result.body, folder.absoluteFilePath(), UGEImageTransfer::fileName(item.url(), result.contentType, format));
}
} // namespace

namespace UGEImageTransfer {

std::optional<QImage> decode(const QByteArray& bytes, int maximumSide, QSize* originalSize)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // Read before decoding, so it is the size before any scaling. With a maximum side of 512, a
    // 3000 x 2000 picture is read at 512 x 341. Some formats cannot tell their size this early,
    // which leaves it invalid.
    const QSize size = reader.size();
    // Large pictures are read scaled where the format can, so a grid of photos stays small.
    if (size.isValid() && (size.width() > maximumSide || size.height() > maximumSide))
        reader.setScaledSize(size.scaled(maximumSide, maximumSide, Qt::KeepAspectRatio));
    QImage image = reader.read();
    if (image.isNull())
        return std::nullopt;
    // Catches pictures whose size was unknown beforehand and which were therefore read at full
    // size.
    if (image.width() > maximumSide || image.height() > maximumSide)
        image = image.scaled(maximumSide, maximumSide, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    if (originalSize)
        *originalSize = size.isValid() ? size : image.size();
    return image;
}

// The work passes through three steps: the fetch, decoding on a pool thread, then a continuation
// on the thread of context. If context is destroyed before the last step, completion is not
// called.
void loadPicture(const std::shared_ptr<UGEImageItem>& item, const QObject* context, PictureCompletion completion)
{
    ZRResourceFetch::fetch(ZRNetworkAccess::manager(), item->url(), referer(*item), context,
        [item, context, completion = std::move(completion)](const ZRResourceFetchResult& result) {
            if (!result.ok) {
                completion(std::nullopt);
                return;
            }
            struct Decoded {
                std::optional<QImage> picture;
                QSize originalSize;
            };
            // The worker gets its own handle on the bytes, as result is only a reference and may
            // be gone by the time it runs. It does not touch the item, which is changed only in
            // the continuation.
            QtConcurrent::run([body = result.body] {
                Decoded decoded;
                decoded.picture = decode(body, maximumPictureSide, &decoded.originalSize);
                return decoded;
            }).then(const_cast<QObject*>(context), [item, completion](const Decoded& decoded) {
                // Bytes that do not decode leave the item as it was, and completion receives
                // nullopt.
                if (decoded.picture)
                    item->setPicture(*decoded.picture, decoded.originalSize);
                completion(decoded.picture);
            });
        },
        maximumImageBytes);
}

void download(const std::shared_ptr<UGEImageItem>& item, bool showsProgress, const QObject* context, DownloadCompletion completion)
{
    // Null when no progress is wanted or the application registered no provider; both cases then
    // skip the indicator.
    DIRUvuz::SystemNotificationProvider* notifications = showsProgress ? DIRUvuz::shared().providers.systemNotificationProvider : nullptr;
    // Hidden once: when the download ends, or when nobody waits for it any more.
    auto watch = std::make_shared<QMetaObject::Connection>();
    // This lambda is copied into both the destroyed connection and the fetch callback. The copies
    // share shown, so whichever runs first hides the indicator and the other does nothing. They
    // share watch as well, because the connection handle is assigned only after the copy for
    // connect() is made.
    auto hideProgress = [notifications, watch, shown = std::make_shared<bool>(notifications != nullptr)] {
        QObject::disconnect(*watch);
        if (std::exchange(*shown, false))
            notifications->hideProgressIndicator();
    };
    if (notifications) {
        notifications->showProgressIndicator(Localized("Downloading..."));
        *watch = QObject::connect(context, &QObject::destroyed, hideProgress);
    }
    ZRResourceFetch::fetch(ZRNetworkAccess::manager(), item->url(), referer(*item), context,
        [item, hideProgress, completion = std::move(completion)](const ZRResourceFetchResult& result) {
            // The indicator goes before completion runs, so a message shown from there does not
            // appear beside it.
            hideProgress();
            completion(saveIntoDownloadFolder(*item, result));
        },
        maximumImageBytes);
}

QString fileName(const QUrl& url, const QString& contentType, const QByteArray& format)
{
    // Decoding comes before the split, so an encoded slash also separates: "a%2Fb.png" gives
    // "b.png".
    QString name = QFileInfo(url.path(QUrl::FullyDecoded)).fileName().trimmed();
    if (name.count(u'.') == name.size()) // empty, "." or ".."
        name = QStringLiteral("image");
    const QString extension = extensionOfType(contentType, format);
    // Only a known image extension counts as one. With type image/png, "cat" becomes "cat.png" and
    // "photo.php" becomes "photo.php.png", while "cat.jpg" keeps its name although the type
    // differs.
    if (!isImageExtension(QFileInfo(name).suffix()) && !extension.isEmpty())
        name += u'.' + extension;
    // Cleaning comes last so that it covers the added extension too.
    return ZRFileNameBuilder::cleanedSegment(name);
}

} // namespace UGEImageTransfer
