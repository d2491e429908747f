/*
 * Checks how the value a script returns becomes a list of web links, and how integration code is
 * wrapped before it runs. Both are tested by calling static functions of the runner directly, with
 * a fixed page address for relative links. The conversion reports what it refuses in a separate
 * list, so the tests look at both sides.
 */
#include "TrovikCore/integration/CustomIntegrationRunner.h"

#include <gtest/gtest.h>

namespace {
// Relative links resolve against this address: b.m3u8 lands under /show/ and the query is dropped.
const QUrl page(QStringLiteral("https://clips.example/show/7?list=1"));

QStringList links(const QVariant& value, QStringList* refused = nullptr)
{
    QStringList result;
    for (const QUrl& link : CustomIntegrationRunner::linksFromScriptValue(value, page, refused))
        result.append(link.toString());
    return result;
}

TEST(CustomIntegrationScriptValue, OneLinkOrAListOfLinksEachAWebLink)
{
    // Refusals are counted per link or list element. A repeated link is dropped without counting,
    // while a dictionary, a null or a boolean as the whole value gives no links and no refusal.
    // The last case is one character over the length limit.
    const struct {
        QVariant value;
        QStringList links;
        int refused;
    } cases[] = {
        { QStringLiteral("https://cdn.example/a.mp4"), { "https://cdn.example/a.mp4" }, 0 },
        { QStringLiteral("  /media/a.mp4  "), { "https://clips.example/media/a.mp4" }, 0 },
        { QStringLiteral("b.m3u8"), { "https://clips.example/show/b.m3u8" }, 0 },
        { QStringLiteral("//other.example/c.mp4"), { "https://other.example/c.mp4" }, 0 },
        { QVariantList { QStringLiteral("a.mp4"), QStringLiteral("a.mp4"), QStringLiteral("http://cdn.example/b.mp4") },
            { "https://clips.example/show/a.mp4", "http://cdn.example/b.mp4" }, 0 },
        { QStringLiteral("javascript:alert(document.cookie)"), {}, 1 },
        { QVariantList { QStringLiteral("file:///etc/passwd"), QStringLiteral("data:video/mp4;base64,AA"),
              QStringLiteral("ftp://example.com/x"), QStringLiteral("blob:https://clips.example/1") },
            {}, 4 },
        { QVariantList { qint64(42), QVariantMap { { QStringLiteral("url"), QStringLiteral("a.mp4") } }, QVariant(), QStringLiteral("") }, {}, 4 },
        { QVariantMap { { QStringLiteral("url"), QStringLiteral("a.mp4") } }, {}, 0 },
        { QVariant(), {}, 0 },
        { true, {}, 0 },
        { QString(CustomIntegrationRunner::maximumLinkLength + 1, QLatin1Char('a')), {}, 1 },
    };
    for (const auto& testCase : cases) {
        QStringList refused;
        EXPECT_EQ(links(testCase.value, &refused), testCase.links) << testCase.value.toString().left(60).toStdString();
        EXPECT_EQ(refused.size(), testCase.refused) << testCase.value.toString().left(60).toStdString();
    }
}

TEST(CustomIntegrationScriptValue, AtMostTheLinkLimitComeOut)
{
    QVariantList many;
    // The links all differ, so none is dropped as a duplicate and exactly the 50 above the limit
    // must be reported as refused.
    for (int index = 0; index < CustomIntegrationRunner::maximumLinks + 50; ++index)
        many.append(QStringLiteral("/media/%1.mp4").arg(index));
    QStringList refused;
    EXPECT_EQ(links(many, &refused).size(), CustomIntegrationRunner::maximumLinks);
    EXPECT_EQ(refused.size(), 50);
}

TEST(CustomIntegrationScriptValue, TheCodeRunsAsAFunctionBody)
{
    const QString wrapped = CustomIntegrationRunner::wrappedScript(QStringLiteral("return 1; // a trailing comment"));
    EXPECT_TRUE(wrapped.contains(QStringLiteral("return 1; // a trailing comment\n})()"))) << "the comment ends before the closing brace";
    // The wrapper brings its own catch, so an error thrown by the code is handled inside it.
    EXPECT_TRUE(wrapped.contains(QStringLiteral("catch (error)")));
}
} // namespace
