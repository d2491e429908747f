#include "ui/util/ZRLinkDropRule.h"

#include <QMimeData>
#include <QUrl>
#include <gtest/gtest.h>
#include <memory>

namespace {
std::unique_ptr<QMimeData> content(const QString& format, const QByteArray& bytes)
{
    auto data = std::make_unique<QMimeData>();
    if (!format.isEmpty())
        data->setData(format, bytes);
    return data;
}
} // namespace

TEST(IntakeLinkDropRule, CopiesTextAndReadableURLsOnly)
{
    const struct {
        const char* format;
        QByteArray bytes;
        Qt::DropAction expected;
    } cases[] = {
        { "text/plain", "anything", Qt::CopyAction },
        { "text/uri-list", "https://www.example.com/v\r\n", Qt::CopyAction },
        { "text/uri-list", "\r\n", Qt::IgnoreAction },
        { "image/png", "\x89PNG", Qt::IgnoreAction },
        { "", "", Qt::IgnoreAction },
    };
    for (const auto& entry : cases)
        EXPECT_EQ(ZRLinkDropRule::dragOperation(content(QString::fromUtf8(entry.format), entry.bytes).get()), entry.expected)
            << entry.format << " " << entry.bytes.constData();
    EXPECT_EQ(ZRLinkDropRule::dragOperation(nullptr), Qt::IgnoreAction);
}
