/*
 * Exercises the bookmarks and the visit history that guided extraction keeps between runs.
 * Bookmarks are changed through the one shared() object and compared with storedBookmarks(), which
 * reads the JSON file in the data directory. Both the object and the file outlast a test, so each
 * bookmark test begins by replacing the list or the file. The history test uses a controller of
 * its own, then a second one to see what was saved.
 */
#include "TrovikCore/guided/DIRUvuz.h"

#include "ZRCore/ZRStandardLocations.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

namespace {
// Has to match the name the store itself uses, because the tests inspect and overwrite this file
// directly.
QString bookmarksPath() { return ZRStandardLocations::dataDirectory() + QStringLiteral("/guided-extraction-bookmarks.json"); }

// Sets no id here. The edit test relies on every bookmark made this way having a different one.
DIRUvuz::Bookmark bookmark(const QString& name, const QString& url) { return { name, QUrl(url) }; }
} // namespace

TEST(DIRUvuzBookmarks, TheListIsKeptInOrderInAFileOnlyItsOwnerReads)
{
    // The entries include an empty name, a port, a script address and percent-encoded characters,
    // all of which must survive the JSON file unchanged.
    const QList<DIRUvuz::Bookmark> list {
        bookmark(QStringLiteral("Clips"), QStringLiteral("https://example.com/clips?page=2&sort=new")),
        bookmark(QString(), QStringLiteral("http://127.0.0.1:8080/")),
        bookmark(QStringLiteral("Bookmarklet"), QStringLiteral("javascript:alert(document.title)")),
        bookmark(QStringLiteral("Ünïcode"), QStringLiteral("https://example.com/v%C3%ADdeo")),
    };
    DIRUvuz::shared().setBookmarks(list);

    EXPECT_EQ(DIRUvuz::storedBookmarks(), list) << "the assignment alone keeps the list";
    // The mask drops Qt's separate owner bits (0x4000 and so on) and keeps those for user, group
    // and others. What remains must be read and write for the user alone, 0x0600.
    EXPECT_EQ(QFileInfo(bookmarksPath()).permissions() & 0x0FFF, QFile::ReadUser | QFile::WriteUser);
    // Also shows that saving leaves no temporary or backup copy with "bookmarks" in its name.
    EXPECT_EQ(QDir(ZRStandardLocations::dataDirectory()).entryList({ QStringLiteral("*bookmarks*") }, QDir::Files),
        QStringList { QStringLiteral("guided-extraction-bookmarks.json") });

    DIRUvuz::shared().setBookmarks({});
    EXPECT_TRUE(DIRUvuz::storedBookmarks().isEmpty()) << "removing the last one is kept too";
}

TEST(DIRUvuzBookmarks, AnEditReplacesTheBookmarkOfItsIdAndNothingElse)
{
    const QList<DIRUvuz::Bookmark> list { bookmark(QStringLiteral("One"), QStringLiteral("https://one.example/")),
        bookmark(QStringLiteral("Two"), QStringLiteral("https://two.example/")) };
    DIRUvuz::shared().setBookmarks(list);

    // The copy keeps the id of the original, and that is what updateBookmark() matches on, since
    // name and address both change.
    DIRUvuz::Bookmark renamed = list[1];
    renamed.name = QStringLiteral("Second");
    renamed.url = QUrl(QStringLiteral("https://two.example/moved"));
    ASSERT_TRUE(DIRUvuz::shared().updateBookmark(renamed));
    EXPECT_EQ(DIRUvuz::storedBookmarks(), (QList<DIRUvuz::Bookmark> { list[0], renamed }));

    // An unknown id is refused and not appended as a new entry.
    EXPECT_FALSE(DIRUvuz::shared().updateBookmark(bookmark(QStringLiteral("Stranger"), QStringLiteral("https://x.example/"))));
    EXPECT_EQ(DIRUvuz::shared().bookmarks(), (QList<DIRUvuz::Bookmark> { list[0], renamed }));
}

TEST(DIRUvuzBookmarks, ADamagedFileReadsAsNoBookmarks)
{
    // Written past the shared object, so the result depends on the file alone. The JSON stops
    // inside a string and can't be parsed.
    QFile file(bookmarksPath());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("[{\"name\": \"cut off");
    file.close();
    EXPECT_TRUE(DIRUvuz::storedBookmarks().isEmpty());
}

TEST(DIRUvuzHistory, SearchFindsEveryWordInTitlesOrAddressesMostRecentFirstUpToTheCount)
{
    DIRUvuz::HistoryController history;
    // A new controller loads what was saved before, as the end of this test shows, so earlier
    // visits are removed first.
    history.clearAll();
    // Four visits to three addresses: the last returns to /a under a new title, which leaves the
    // order a, c, b.
    history.recordVisit(QUrl(QStringLiteral("https://example.com/a")), QStringLiteral("Cats"));
    history.recordVisit(QUrl(QStringLiteral("https://video.example/b")), QStringLiteral("Dogs"));
    history.recordVisit(QUrl(QStringLiteral("https://example.com/c")), QStringLiteral("Birds"));
    history.recordVisit(QUrl(QStringLiteral("https://example.com/a")), QStringLiteral("Cats again"));

    const auto addresses = [&](const QString& text, int count) {
        QStringList found;
        for (const DIRUvuz::HistoryItem& item : history.search(text, count))
            found.append(item.urlString);
        return found;
    };
    EXPECT_EQ(addresses(QStringLiteral("EXAMPLE.com"), 10), (QStringList { "https://example.com/a", "https://example.com/c" }))
        << "a second visit moves the page to the front, once";
    EXPECT_EQ(addresses(QStringLiteral("dogs"), 10), QStringList { "https://video.example/b" });
    // "again" occurs only in the title and "example.com/A" only in the address, so each word may
    // match in either field.
    EXPECT_EQ(addresses(QStringLiteral(" again  example.com/A "), 10), QStringList { "https://example.com/a" }) << "every word, anywhere";
    // Each word matches some page, but no single page has both.
    EXPECT_TRUE(addresses(QStringLiteral("dogs example.com"), 10).isEmpty());
    // Blanks contain no words, so nothing is filtered out.
    EXPECT_EQ(addresses(QStringLiteral("   "), 10).size(), 3);
    EXPECT_EQ(addresses(QString(), 2), (QStringList { "https://example.com/a", "https://example.com/c" }));
    EXPECT_TRUE(addresses(QStringLiteral("fish"), 10).isEmpty());

    history.save();
    DIRUvuz::HistoryController reread;
    EXPECT_EQ(reread.search(QString(), 10), history.search(QString(), 10));
}
