/*
 * Covers two halves of image handling in guided extraction. UGEImageTransfer turns an address and
 * a content type into a file name, and bytes into a picture of limited size; both are static calls
 * that need no setup. UGEResourceProcessor keeps the images a page reported, so its tests first
 * feed it a report and then check what removing items or changing page does to the list.
 */
#include "TrovikCore/guided/UGEImageTransfer.h"
#include "TrovikCore/guided/UGEResourceProcessor.h"

#include <QBuffer>
#include <QSignalSpy>
#include <QVariantMap>
#include <gtest/gtest.h>

namespace {
// Produces real encoded bytes in memory. If Qt has no writer for the format, save() fails and the
// result stays empty, so the WEBP check needs its plugin for writing as well as reading.
QByteArray encoded(const QSize& size, const char* format)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// A processor that lists the pictures at `paths` (a report as the page's observer sends it).
void reportImages(UGEResourceProcessor& processor, const QStringList& paths)
{
    QVariantList entries;
    for (const QString& path : paths)
        entries.append(QVariantMap { { QStringLiteral("kind"), QStringLiteral("image") }, { QStringLiteral("url"), QStringLiteral("https://example.com") + path },
            { QStringLiteral("width"), 320 }, { QStringLiteral("height"), 240 } });
    // A failed assertion leaves only this helper, not the calling test, and needs a function
    // returning void.
    ASSERT_TRUE(processor.processReport(QVariantMap { { QStringLiteral("entries"), entries } }));
}
} // namespace

TEST(UGEImageTransfer, ImagesAreSavedUnderTheirOwnNameAsOneSafeSegmentWithTheExtensionOfTheirType)
{
    // An image extension already in the name is kept as written, such as cat.JPEG. Otherwise one
    // is added from the content type, or from the detected format when that type is empty, which
    // turns "pic" into pic.jpg. An address without a usable last segment falls back to "image".
    const struct {
        const char* url;
        const char* contentType;
        const char* format;
        const char* expected;
    } cases[] = {
        { "https://example.com/a/photo.jpg?size=large", "image/jpeg", "jpeg", "photo.jpg" },
        { "https://example.com/pictures/12345", "image/png", "png", "12345.png" },
        { "https://example.com/", "image/gif", "gif", "image.gif" },
        { "https://example.com/cat.JPEG", "application/octet-stream", "jpeg", "cat.JPEG" },
        // A name with another kind of extension is not left to look like a program or a page.
        { "https://example.com/run.sh", "image/png", "png", "run.sh.png" },
        { "https://example.com/page.html", "image/webp", "", "page.html.webp" },
        { "https://example.com/pic", "", "jpeg", "pic.jpg" },
        // Encoded separators and dots never lead out of the download folder.
        { "https://example.com/x/..%2F..%2Fetc%2Fpasswd", "image/png", "png", "passwd.png" },
        { "https://example.com/%2E%2E", "image/png", "png", "image.png" },
        { "https://example.com/.hidden.png", "image/png", "png", "hidden.png" },
        { "https://example.com/bad%0Aname%00.png", "image/png", "png", "bad name.png" },
    };
    // Names are cleaned after percent-decoding: "..%2F..%2Fetc%2Fpasswd" becomes ../../etc/passwd,
    // of which only "passwd" is kept before .png is added. In the last row the newline turns into
    // a space and the null character disappears.
    for (const auto& c : cases) {
        const QString name = UGEImageTransfer::fileName(QUrl(QString::fromUtf8(c.url)), QString::fromLatin1(c.contentType), c.format);
        EXPECT_EQ(name, QString::fromUtf8(c.expected)) << c.url;
        EXPECT_FALSE(name.contains(u'/')) << c.url;
    }
}

TEST(UGEImageTransfer, LargePicturesAreKeptSmallWithTheirOriginalSizeAndOtherBytesReadAsNone)
{
    QSize original;
    // The limit applies to the longer side and keeps the proportions: 2000 by 1000 shrinks to 512
    // by 256, while the out parameter reports the size before scaling.
    const std::optional<QImage> large = UGEImageTransfer::decode(encoded({ 2000, 1000 }, "PNG"), 512, &original);
    ASSERT_TRUE(large);
    EXPECT_EQ(large->size(), QSize(512, 256));
    EXPECT_EQ(original, QSize(2000, 1000));

    // A picture already within the limit is not enlarged, and the reported size replaces the one
    // from the previous call.
    const std::optional<QImage> small = UGEImageTransfer::decode(encoded({ 300, 200 }, "JPEG"), 512, &original);
    ASSERT_TRUE(small);
    EXPECT_EQ(small->size(), QSize(300, 200));
    EXPECT_EQ(original, QSize(300, 200));

    // Formats of the web beyond Qt's own few come from the image-format plugins.
    EXPECT_TRUE(UGEImageTransfer::decode(encoded({ 300, 200 }, "WEBP"), 512));
    EXPECT_FALSE(UGEImageTransfer::decode("<html>not a picture</html>", 512));
    // Sixty bytes still hold the PNG signature and the size header, so a readable size is not
    // enough: a picture cut off in its data must give no result.
    EXPECT_FALSE(UGEImageTransfer::decode(encoded({ 300, 200 }, "PNG").left(60), 512));
}

TEST(UGEResourceProcessor, RemovedImagesAreReportedOnlyWhenTheyWereListed)
{
    UGEResourceProcessor processor;
    reportImages(processor, { QStringLiteral("/a.png"), QStringLiteral("/b.png") });
    const QList<std::shared_ptr<UGEImageItem>> images = processor.imageItems();
    ASSERT_EQ(images.size(), 2);
    QSignalSpy removed(&processor, &UGEResourceProcessor::didRemoveItems);
    // Has the address of the listed /a.png but is another object. Items are matched by identity,
    // so it must neither remove that image nor show up in the signal.
    const auto stranger = std::make_shared<UGEImageItem>(QUrl(QStringLiteral("https://example.com/a.png")), UGEBrowserContext {});

    processor.removeImageItems({ stranger, images.at(1) });
    ASSERT_EQ(removed.size(), 1);
    // The signal carries a list of the base item type, and value() has to name exactly that type;
    // asking for a list of image items would not match.
    const auto reported = removed.first().first().value<QList<std::shared_ptr<UGEExtractedItem>>>();
    ASSERT_EQ(reported.size(), 1);
    EXPECT_EQ(reported.first(), images.at(1));
    EXPECT_EQ(processor.imageItems(), QList { images.at(0) });

    // Nothing in this request is listed, so no signal follows, not even one with an empty list.
    processor.removeImageItems({ stranger });
    EXPECT_EQ(removed.size(), 1);
}

TEST(UGEResourceProcessor, TheClearingPreferenceDecidesWhichPageChangesDropTheImages)
{
    using Preference = DIRUvuz::ImageResultClearingPreference;
    const struct {
        Preference preference;
        const char* from;
        const char* to;
        bool clears;
    } cases[] = {
        { Preference::Never, "https://example.com/a", "https://other.org/b", false },
        { Preference::OnEveryPage, "https://example.com/a", "https://example.com/b", true },
        { Preference::OnEveryPage, "https://example.com/a#top", "https://example.com/a#end", false },
        { Preference::OnEveryPage, "https://example.com/a", "https://example.com/a?page=2", true },
        { Preference::OnNewSite, "https://example.com/a", "https://www.example.com/b", false },
        { Preference::OnNewSite, "https://example.com/a", "https://cdn.example.com/a", true },
        { Preference::OnNewSite, "https://example.com/a", "https://other.org/a", true },
        { Preference(7), "https://example.com/a", "https://other.org/a", false },
    };
    for (const auto& c : cases) {
        // Every row needs a freshly filled processor, because a row that clears would leave the
        // next one nothing to keep.
        UGEResourceProcessor processor;
        reportImages(processor, { QStringLiteral("/a.png"), QStringLiteral("/b.png") });
        processor.clearImagesForNewPage(c.preference, QUrl(QString::fromLatin1(c.from)), QUrl(QString::fromLatin1(c.to)));
        EXPECT_EQ(processor.imageItems().isEmpty(), c.clears) << int(c.preference) << " " << c.from << " -> " << c.to;
    }
    // The first page of a window has nothing before it.
    UGEResourceProcessor first;
    reportImages(first, { QStringLiteral("/a.png") });
    // An empty previous address means there is no page to leave, so even the strictest preference
    // keeps the image.
    first.clearImagesForNewPage(Preference::OnEveryPage, std::nullopt, QUrl(QStringLiteral("https://example.com/")));
    EXPECT_EQ(first.imageItems().size(), 1);
}
