/*
 * Runs free text through allURLs and compares the links that come back with an exact expected
 * list. Most tests hand a table to expectCases, which sends each text through found and compares
 * string lists, so a missing, extra or reordered link fails just as a wrong one does. The Unicode
 * test calls allURLs directly, because it needs the host and the fully encoded form of each URL.
 */
#include "TrovikCore/queue/ZRStringURLs.h"

#include <QStringList>
#include <gtest/gtest.h>

namespace {
QStringList found(const QString& text)
{
    QStringList result;
    for (const QUrl& url : allURLs(text))
        result.append(url.toString());
    return result;
}

// An empty links list means that nothing in the text may be taken for a link.
struct Case {
    const char* text;
    QStringList links;
};

void expectCases(std::initializer_list<Case> cases)
{
    // A failure points at this loop whichever table it came from, so the text is printed to tell
    // the cases apart.
    for (const Case& c : cases)
        EXPECT_EQ(found(QString::fromUtf8(c.text)), c.links) << "text: " << c.text;
}
} // namespace

TEST(StringURLs, FindsLinksInOrderWithDuplicates)
{
    expectCases({
        { "", {} },
        { "no links here, just words.", {} },
        { "https://example.com/watch?v=1", { "https://example.com/watch?v=1" } },
        { "first http://a.example/1 then ftp://files.example/f.mp4 and https://a.example/1",
          { "http://a.example/1", "ftp://files.example/f.mp4", "https://a.example/1" } },
        { "https://dup.example/x https://dup.example/x", { "https://dup.example/x", "https://dup.example/x" } },
        { "one\nhttps://a.example/1\r\nhttps://b.example/2\n\n\thttps://c.example/3",
          { "https://a.example/1", "https://b.example/2", "https://c.example/3" } },
        { "https://a.example/1, https://b.example/2,https://c.example/3;https://d.example/4",
          { "https://a.example/1", "https://b.example/2", "https://c.example/3", "https://d.example/4" } },
        { "HTTPS://Example.COM/Path", { "https://example.com/Path" } },
        { "http://127.0.0.1:8080/file.mp4 http://localhost/x", { "http://127.0.0.1:8080/file.mp4", "http://localhost/x" } },
        { "http://[::1]:8080/v", { "http://[::1]:8080/v" } },
    });
}

TEST(StringURLs, LeavesSurroundingPunctuationOut)
{
    // Marks are trimmed from the end only, however many there are: "a?!" and "a..." both give "a".
    // Text touching the front, such as "Really?" or Chinese characters, does not stop a link from
    // starting.
    expectCases({
        { "See https://example.com/a.", { "https://example.com/a" } },
        { "Really?https://example.com/a?!", { "https://example.com/a" } },
        { "Links: https://example.com/a; https://example.com/b: done", { "https://example.com/a", "https://example.com/b" } },
        { "(https://example.com/a)", { "https://example.com/a" } },
        { "[link](https://example.com/a)", { "https://example.com/a" } },
        { "{https://example.com/a}", { "https://example.com/a" } },
        { "[https://example.com/a]", { "https://example.com/a" } },
        { "'https://example.com/a'", { "https://example.com/a" } },
        { "\"https://example.com/a\"", { "https://example.com/a" } },
        { "href=\"https://example.com/a\">", { "https://example.com/a" } },
        { "<https://example.com/a>", { "https://example.com/a" } },
        { "<https://example.com/a>,<https://example.com/b>", { "https://example.com/a", "https://example.com/b" } },
        { "`https://example.com/a`", { "https://example.com/a" } },
        { "“https://example.com/a”", { "https://example.com/a" } },
        { "看这个https://example.com/a。", { "https://example.com/a" } },
        { "https://example.com/a...", { "https://example.com/a" } },
        { "(see https://example.com/a).", { "https://example.com/a" } },
    });
}

TEST(StringURLs, KeepsBracketsThatBelongToTheLink)
{
    // A closing bracket stays if its opening partner is inside the link, so "(…/Foo_(bar))" loses
    // just the last one. A comma stays when no new link follows it, and an address nested in a
    // path does not start a second link.
    expectCases({
        { "https://en.wikipedia.org/wiki/Foo_(bar)", { "https://en.wikipedia.org/wiki/Foo_(bar)" } },
        { "(https://en.wikipedia.org/wiki/Foo_(bar))", { "https://en.wikipedia.org/wiki/Foo_(bar)" } },
        { "See https://en.wikipedia.org/wiki/Foo_(bar).", { "https://en.wikipedia.org/wiki/Foo_(bar)" } },
        { "https://example.com/a[1]", { "https://example.com/a[1]" } },
        { "https://example.com/it's", { "https://example.com/it's" } },
        { "https://example.com/a,b/c", { "https://example.com/a,b/c" } },
        { "https://web.archive.org/web/2020/https://example.com/a",
          { "https://web.archive.org/web/2020/https://example.com/a" } },
        { "https://example.com/#section", { "https://example.com/#section" } },
    });
}

TEST(StringURLs, TakesBareWwwAsSecure)
{
    // A bare www host gets https, but only where it starts a word: after "user@" or "sub." it
    // gives nothing.
    expectCases({
        { "visit www.example.com/video today", { "https://www.example.com/video" } },
        { "(www.example.com)", { "https://www.example.com" } },
        { "WWW.Example.com", { "https://www.example.com" } },
        { "www.txt and www. alone", {} },
        { "user@www.example.com", {} },
        { "https://www.example.com/a", { "https://www.example.com/a" } },
        { "sub.www.example.com", {} },
    });
}

TEST(StringURLs, UnderstandsUnicode)
{
    // The closing "!" must go here too. Encoded, the host turns into Punycode while path and query
    // become percent-escaped UTF-8.
    const QList<QUrl> links = allURLs(QStringLiteral("Bücher: http://bücher.de/straße?q=ä und https://例子.测试/路径!"));
    ASSERT_EQ(links.size(), 2);
    EXPECT_EQ(links[0].host(), QStringLiteral("bücher.de"));
    EXPECT_EQ(links[0].toString(QUrl::FullyEncoded), QStringLiteral("http://xn--bcher-kva.de/stra%C3%9Fe?q=%C3%A4"));
    EXPECT_EQ(links[1].toString(QUrl::FullyEncoded), QStringLiteral("https://xn--fsqu00a.xn--0zwm56d/%E8%B7%AF%E5%BE%84"));
}

TEST(StringURLs, CountsOnlyWhatParsesAsADownloadableLink)
{
    // A refused candidate must not hide a good link after it, as the %zz and xhttps rows show.
    // Port 99999 fails because ports end at 65535, and a Latin letter glued to the scheme, as in
    // "myhttp", rules the link out.
    expectCases({
        { "javascript:alert(1) file:///etc/passwd mailto:a@example.com data:text/html,x", {} },
        { "ftps://example.com/a gopher://example.com/a", {} },
        { "http://", {} },
        { "https:// example.com", {} },
        { "http://a..b/ http://-bad.example/ http://a.com:99999/", {} },
        { "http://example.com/%zz https://example.com/ok", { "https://example.com/ok" } },
        { "myhttp://example.com/a", {} },
        { "https:/example.com/a", {} },
        { "xhttps://a.example/ https://b.example/", { "https://b.example/" } },
    });
}
