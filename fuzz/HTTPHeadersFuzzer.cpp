// Response headers a server chooses: Content-Range, Content-Disposition, Content-Type, and
// ISO 8601 durations as manifests and pages state them. A suggested file name must end as one
// file inside the download folder.
#include "FuzzSupport.h"

#include "TrovikCore/direct/HTTPDirectDownloader.h"
#include "TrovikCore/settings/ZRFileNameBuilder.h"
#include "TrovikCore/transfer/ZRHTTPTransferHeaders.h"
#include "ZRCore/ZRTime.h"

#include <QDir>
#include <QFileInfo>
#include <cmath>

// Feeds the same bytes to each header parser in turn, then carries the suggested name through the
// downloader and the name builder to a target path.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzSupport::setUp();
    const QByteArray value = FuzzSupport::bytes(data, size);

    if (const auto range = ZRHTTPTransferHeaders::parseContentRange(value)) {
        if (range->first < 0)
            FUZZ_CHECK(range->last < 0 && range->total >= 0, QString::fromLatin1(value));
        else
            FUZZ_CHECK(range->first <= range->last && (range->total < 0 || range->last < range->total), QString::fromLatin1(value));
    }

    const QString contentType = ZRHTTPTransferHeaders::normalizedContentType(value);
    // Lowercasing again must change nothing.
    FUZZ_CHECK(contentType == contentType.toLower(), contentType);

    if (const std::optional<double> seconds = ZRTime::parseISO8601Duration(QString::fromUtf8(value)))
        FUZZ_CHECK(std::isfinite(*seconds) && *seconds >= 0, QString::number(*seconds));

    const QString suggested = ZRHTTPTransferHeaders::fileNameFromContentDisposition(value);
    HTTPDirectDownloader downloader(QUrl(QStringLiteral("https://files.example/get?id=1")), ZRDownloadQualities::empty());
    // The hints go in before the title and extension are read, so the name can draw on them.
    downloader.setServerHints(suggested, contentType);
    ZRFileNameValues values;
    values.title = downloader.metadata().title.value_or(QString());
    values.extension = downloader.fileNamePathExtension();
    values.url = downloader.url();
    const QString fileName = ZRFileNameBuilder::fileName(QString(), values);
    const QString target = ZRFileNameBuilder::uniqueTargetPath(FuzzSupport::folder(), fileName);
    // A separator left in the name, as in "sub/name", would give a different parent folder.
    FUZZ_CHECK(QFileInfo(target).absolutePath() == QDir(FuzzSupport::folder()).absolutePath(), target + QStringLiteral(" / ") + QFileInfo(target).absolutePath() + QStringLiteral(" / ") + QDir(FuzzSupport::folder()).absolutePath());
    // The limit counts UTF-8 bytes, not characters: 128 two-byte letters make 256 and fail.
    FUZZ_CHECK(QFileInfo(target).fileName().toUtf8().size() <= 255, target);
    return 0;
}
