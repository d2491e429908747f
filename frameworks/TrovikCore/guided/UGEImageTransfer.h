#pragma once

#include "TrovikCore/guided/UGEResourceItems.h"

#include <QByteArray>
#include <QImage>
#include <QObject>
#include <QSize>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

// Fetches the pictures the built-in browser found, with its cookies and the page as referrer:
// to show them (decoded off the GUI thread) and to save them into the download folder.
// Completions run on the GUI thread, unless `context` went away first.
namespace UGEImageTransfer {
// Bigger files are refused whole.
constexpr qint64 maximumImageBytes = 64 * 1024 * 1024;
// A shown picture is kept at most this big; the item remembers the original size.
constexpr int maximumPictureSide = 512;

using PictureCompletion = std::function<void(const std::optional<QImage>& picture)>;
// Loads the picture and keeps it in the item; none when it cannot be fetched or read.
void loadPicture(const std::shared_ptr<UGEImageItem>& item, const QObject* context, PictureCompletion completion);

using DownloadCompletion = std::function<void(const std::optional<QString>& error)>;
// Saves the image into the download folder under its own name (see fileName()), never over an
// existing file. `showsProgress` shows the browser's progress indicator while it runs (a single
// image; a batch has its own progress).
void download(const std::shared_ptr<UGEImageItem>& item, bool showsProgress, const QObject* context, DownloadCompletion completion);

// The name an image is saved under: the last segment of its address (or "image"), with the
// extension of the picture's type when the name lacks one, cleaned into one safe segment.
// `format` is what the bytes were read as ("png"), or empty.
QString fileName(const QUrl& url, const QString& contentType, const QByteArray& format);
// Reads a picture, scaled down to at most `maximumSide`; none when the bytes hold none.
std::optional<QImage> decode(const QByteArray& bytes, int maximumSide, QSize* originalSize = nullptr);
} // namespace UGEImageTransfer
