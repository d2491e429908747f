/*
 * Checks how help pages are found and opened, by name, through registered books and through help:
 * links. The fixture writes a small tree of pages under the test root, points an environment
 * variable at it and installs a workspace that records addresses instead of opening them. Most
 * tests then compare the recorded list with addresses worked out from the real files. A final test
 * covers the registry that maps bundle identifiers to paths.
 */
#include "ZRCore/HelpBookManager.h"
#include "ZRCore/ZRLocalizationCenter.h"
#include "ZRCore/ZRLog.h"
#include "RecordingWorkspace.h"
#include "TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace {
// Creates the parent folders too, so callers can name any path. It returns void because
// ASSERT_TRUE needs that, and a failure leaves just this helper, not the test.
void writeFile(const QString& path)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("<html></html>");
}

class HelpBookManagerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        qputenv("TROVIK_RESOURCES_DIR", resources.toUtf8());
        writeFile(resources + QStringLiteral("/help/index.html"));
        writeFile(resources + QStringLiteral("/help/import.html"));
        writeFile(resources + QStringLiteral("/secret.html"));
        writeFile(extras + QStringLiteral("/guide.html"));
        // The link lies inside the help folder while its target lies outside, so its name looks
        // valid and only the resolved path gives it away. If the link exists already, QFile::link
        // fails and leaves it as it is.
        QFile::link(resources + QStringLiteral("/secret.html"), resources + QStringLiteral("/help/linked.html"));
        workspace = RecordingWorkspace::install();
    }
    void TearDown() override { qunsetenv("TROVIK_RESOURCES_DIR"); }

    // Resolves links in the path, so the result matches even if the test root is itself reached
    // through one. canonicalFilePath() is empty for a file that does not exist, so this works just
    // for pages that SetUp has written.
    QUrl page(const QString& relative, const QString& anchor = QString()) const
    {
        QUrl url = QUrl::fromLocalFile(QFileInfo(resources + relative).canonicalFilePath());
        if (!anchor.isEmpty())
            url.setFragment(anchor);
        return url;
    }

    const QString resources = TestEnvironment::current().root() + QStringLiteral("/resources");
    const QString extras = TestEnvironment::current().root() + QStringLiteral("/extras");
    RecordingWorkspace* workspace = nullptr;
};
} // namespace

TEST_F(HelpBookManagerTest, OpensPagesOfTheApplicationsBook)
{
    EXPECT_TRUE(HelpBookManager::shared().openPage(QStringLiteral("import"), QStringLiteral("html")));
    // std::nullopt selects the application's own book, and the last argument becomes the fragment
    // of the address.
    EXPECT_TRUE(HelpBookManager::shared().openPage(QStringLiteral("index"), QStringLiteral("html"), std::nullopt, QStringLiteral("proxy")));
    EXPECT_EQ(workspace->openedUrls, (QList<QUrl> { page(QStringLiteral("/help/import.html")), page(QStringLiteral("/help/index.html"), QStringLiteral("proxy")) }));
}

TEST_F(HelpBookManagerTest, RegisteredBooksAreLookedUpByIdentifier)
{
    HelpBookManager::shared().registerBook(QStringLiteral("com.maroveld.extras"), extras);
    EXPECT_TRUE(HelpBookManager::shared().openPage(QStringLiteral("guide"), QStringLiteral("html"), QStringLiteral("com.maroveld.extras")));
    // guide.html exists in the extras book alone: a lookup without an identifier does not search
    // registered books, and an unknown identifier does not fall back to another book.
    EXPECT_FALSE(HelpBookManager::shared().openPage(QStringLiteral("guide"), QStringLiteral("html")));
    EXPECT_FALSE(HelpBookManager::shared().openPage(QStringLiteral("guide"), QStringLiteral("html"), QStringLiteral("unknown.book")));
    EXPECT_EQ(workspace->openedUrls, QList<QUrl> { QUrl::fromLocalFile(QFileInfo(extras + QStringLiteral("/guide.html")).canonicalFilePath()) });
}

TEST_F(HelpBookManagerTest, PagesOutsideTheBookAreNeverOpened)
{
    // Has to exist before the lookups, since it is to catch the message they log.
    ZRLogCapture log;
    // secret.html does exist, one level above the book. From help/ both ../secret and
    // help/../../secret lead to it, and linked reaches it through the link, so these are refused
    // for where they end and not for a missing file.
    for (const char* name : { "../secret", "missing", "", ".hidden", "linked", "help/../../secret" })
        EXPECT_FALSE(HelpBookManager::shared().openPage(QString::fromLatin1(name), QStringLiteral("html"))) << name;
    EXPECT_TRUE(workspace->openedUrls.isEmpty());
    EXPECT_TRUE(log.contains(QStringLiteral("Help page not found: missing.html")));
}

TEST_F(HelpBookManagerTest, HelpLinksNamePages)
{
    HelpBookManager& help = HelpBookManager::shared();
    EXPECT_FALSE(help.canHandleURL(QUrl(QStringLiteral("https://example.com/help.html"))));
    // The scheme decides: the word help in the query of another scheme does not make a help link.
    EXPECT_FALSE(help.canHandleURL(QUrl(QStringLiteral("trovik://x?action=help"))));
    EXPECT_FALSE(help.handleURL(QUrl(QStringLiteral("file:///etc/passwd"))));
    ASSERT_TRUE(help.canHandleURL(QUrl(QStringLiteral("help:import.html#csv"))));

    EXPECT_TRUE(help.handleURL(QUrl(QStringLiteral("help:import.html#csv"))));
    // A page without an extension is taken as HTML, so index opens index.html.
    EXPECT_TRUE(help.handleURL(QUrl(QStringLiteral("help:index"))));
    // %2F decodes to a slash, so this names ../secret.html and the check has to apply to the
    // decoded path.
    EXPECT_FALSE(help.handleURL(QUrl(QStringLiteral("help:..%2Fsecret.html"))));
    EXPECT_EQ(workspace->openedUrls, (QList<QUrl> { page(QStringLiteral("/help/import.html"), QStringLiteral("csv")), page(QStringLiteral("/help/index.html")) }));
}

TEST_F(HelpBookManagerTest, AFailedOpenIsReported)
{
    // The page exists, so the false result comes from the workspace and has to be passed on.
    workspace->result = false;
    EXPECT_FALSE(HelpBookManager::shared().openPage(QStringLiteral("index"), QStringLiteral("html")));
}

TEST(ZRLocalizationCenter, RemembersBundlesByIdentifier)
{
    ZRLocalizationCenter& center = ZRLocalizationCenter::shared();
    center.registerBundle(QStringLiteral("com.maroveld.trovik"), QStringLiteral("/opt/trovik"));
    EXPECT_EQ(center.bundlePath(QStringLiteral("com.maroveld.trovik")), QStringLiteral("/opt/trovik"));
    // An identifier that was not registered gives an empty optional rather than an empty path.
    EXPECT_FALSE(center.bundlePath(QStringLiteral("com.maroveld.other")).has_value());
    EXPECT_EQ(center.localizationIdentifier(QStringLiteral("com.maroveld.trovik")), QStringLiteral("en"));
}
