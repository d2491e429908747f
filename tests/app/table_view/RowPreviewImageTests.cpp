/*
 * Tests the shared preview image cache against a local HTTP server and local files. Each test
 * wraps a URL in metadata, passes it to load() with a context object and a callback from into(),
 * then turns the event loop until the Delivery is marked as arrived. A load that ends without an
 * image still calls back, with a null image, and a callback whose context is gone is dropped.
 */
#include "LoopbackHttpServer.h"
#include "TestEnvironment.h"

#include "TrovikCore/downloader/ZRDownloaderMetadata.h"
#include "ui/main_window/table_view/ZRPreviewImageCache.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

namespace {
QByteArray pngBytes(QColor color)
{
    QImage image(8, 6, QImage::Format_RGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

ZRDownloaderMetadata previewAt(const QUrl& url)
{
    ZRDownloaderMetadata metadata;
    metadata.previewImageURL = url;
    return metadata;
}

// Keeps the arrival apart from the image, because a null image is a valid answer.
struct Delivery {
    bool arrived = false;
    QImage image;
};

// The callback holds a reference, so the Delivery has to live until the load has answered or its
// context is gone.
std::function<void(const QImage&)> into(Delivery& delivery)
{
    return [&delivery](const QImage& image) {
        delivery.arrived = true;
        delivery.image = image;
    };
}
} // namespace

TEST(RowPreviewImage, LoadsOnceForEveryWaiterAndKeepsTheImage)
{
    LoopbackHttpServer server;
    ASSERT_TRUE(server.listen());
    server.serveBytes(QStringLiteral("/thumb.png"), pngBytes(Qt::red), "image/png");
    const ZRDownloaderMetadata metadata = previewAt(server.url(QStringLiteral("/thumb.png")));
    ZRPreviewImageCache& cache = ZRPreviewImageCache::shared();
    EXPECT_TRUE(cache.image(metadata).isNull());

    QObject context;
    Delivery first, second;
    cache.load(metadata, &context, into(first));
    // Asked before the event loop has run, so the first load is still open; one request at the
    // server shows that both share it.
    cache.load(metadata, &context, into(second));
    ASSERT_TRUE(QTest::qWaitFor([&] { return first.arrived && second.arrived; }, 5000));
    EXPECT_EQ(first.image.pixelColor(0, 0), QColor(Qt::red));
    EXPECT_EQ(second.image.size(), QSize(8, 6));
    EXPECT_EQ(server.requests(QStringLiteral("/thumb.png")).size(), 1);
    EXPECT_EQ(cache.image(metadata).pixelColor(0, 0), QColor(Qt::red));
}

TEST(RowPreviewImage, AnswersWithoutAnImageWhenThereIsNone)
{
    LoopbackHttpServer server;
    ASSERT_TRUE(server.listen());
    server.serveBytes(QStringLiteral("/page.html"), "<html>not a picture</html>", "text/html");
    LoopbackHttpServer::Route missing;
    missing.status = 404;
    server.setRoute(QStringLiteral("/missing.png"), missing);

    // A body that is no picture, an error status, a scheme that cannot be fetched, a missing file
    // and a device that never comes to an end.
    const QList<QUrl> urls {
        server.url(QStringLiteral("/page.html")),
        server.url(QStringLiteral("/missing.png")),
        QUrl(QStringLiteral("javascript:alert(1)")),
        QUrl::fromLocalFile(QStringLiteral("/nonexistent/thumb.png")),
        QUrl::fromLocalFile(QStringLiteral("/dev/zero")),
    };
    QObject context;
    for (const QUrl& url : urls) {
        SCOPED_TRACE(url.toString().toStdString());
        Delivery delivery;
        ZRPreviewImageCache::shared().load(previewAt(url), &context, into(delivery));
        ASSERT_TRUE(QTest::qWaitFor([&] { return delivery.arrived; }, 5000));
        EXPECT_TRUE(delivery.image.isNull());
        EXPECT_TRUE(ZRPreviewImageCache::shared().image(previewAt(url)).isNull());
    }
}

TEST(RowPreviewImage, ReadsAPictureFromALocalFile)
{
    const QString path = TestEnvironment::current().root() + QStringLiteral("/local-thumb.png");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(pngBytes(Qt::green));
    // Closing writes out what QFile still buffers, so the load reads the whole picture.
    file.close();
    QObject context;
    Delivery delivery;
    ZRPreviewImageCache::shared().load(previewAt(QUrl::fromLocalFile(path)), &context, into(delivery));
    ASSERT_TRUE(QTest::qWaitFor([&] { return delivery.arrived; }, 5000));
    EXPECT_EQ(delivery.image.pixelColor(0, 0), QColor(Qt::green));
}

TEST(RowPreviewImage, AWaiterThatWentAwayIsNotCalled)
{
    LoopbackHttpServer server;
    ASSERT_TRUE(server.listen());
    LoopbackHttpServer::Route slow;
    slow.body = pngBytes(Qt::blue);
    slow.contentType = "image/png";
    // Keeps the request open long enough for one waiter to be destroyed before the answer.
    slow.delayMs = 100;
    server.setRoute(QStringLiteral("/slow.png"), slow);
    const ZRDownloaderMetadata metadata = previewAt(server.url(QStringLiteral("/slow.png")));

    auto gone = std::make_unique<QObject>();
    QObject staying;
    Delivery dropped, kept;
    ZRPreviewImageCache::shared().load(metadata, gone.get(), into(dropped));
    ZRPreviewImageCache::shared().load(metadata, &staying, into(kept));
    gone.reset();
    // The other waiter's answer shows that the load has finished, so the first would have been
    // called by now.
    ASSERT_TRUE(QTest::qWaitFor([&] { return kept.arrived; }, 5000));
    EXPECT_FALSE(dropped.arrived);
}
