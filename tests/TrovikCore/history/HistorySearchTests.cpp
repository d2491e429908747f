/*
 * Fills small history databases and checks which records a text filter finds and in what order
 * they are listed. A search takes two steps: recordIDs turns the filter into a list of ids, and
 * recordsWithIDs fetches the records for them. Each test opens its own database file, and one of
 * them alters the file between two openings to exercise the schema upgrade.
 */
#include "TrovikCore/history/ZRCompletedDownloadsController.h"
#include "TestEnvironment.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <gtest/gtest.h>

namespace {
// The counter gives each call a new folder, starting with history-search-1. The folder is not
// created here, so the store has to make it when it opens.
QString freshDatabasePath()
{
    static int counter = 0;
    return TestEnvironment::current().root() + QStringLiteral("/history-search-%1/history.sqlite").arg(++counter);
}

ZRCompletedDownloadRecord made(const QString& title, const QString& url, qint64 seconds)
{
    ZRCompletedDownloadRecord record;
    record.title = title;
    record.url = QUrl(url);
    record.dateCompleted = QDateTime::fromSecsSinceEpoch(seconds);
    return record;
}

// Sorting the titles makes the result independent of the store's order, so the search cases check
// only which records match. ListsNewestFirst covers the order.
QStringList titlesOf(const ZRCompletedDownloadsController& store, const QString& filter)
{
    QStringList titles;
    for (const ZRCompletedDownloadRecord& record : store.recordsWithIDs(store.recordIDs(filter)))
        titles.append(record.title);
    titles.sort();
    return titles;
}
} // namespace

TEST(HistorySearch, MatchesTitleOrPageAddressIgnoringCaseAndAccentsAndTakesWildcardsLiterally)
{
    ZRCompletedDownloadsController store(freshDatabasePath());
    store.addRecord(made(QStringLiteral("Café Paris"), QStringLiteral("https://127.0.0.1/watch/1"), 100));
    // This title and the next form a pair: if the percent sign acted as a wildcard, the filter
    // "100%" would find "1000 songs" too. In the same way "a_b" would also find "axb" if the
    // underscore stood for any character.
    store.addRecord(made(QStringLiteral("100% Jazz"), QStringLiteral("https://127.0.0.1/watch/2"), 200));
    store.addRecord(made(QStringLiteral("1000 songs"), QStringLiteral("https://127.0.0.1/watch/3"), 300));
    // The filter "uber" must find this address, so the search has to use a readable form with the
    // accent removed. In the percent-encoded form the ü is %C3%BC and "uber" does not occur.
    store.addRecord(made(QStringLiteral("Lecture"), QStringLiteral("https://videos.example.org/über_talk"), 400));
    store.addRecord(made(QStringLiteral("a_b"), QStringLiteral("https://127.0.0.1/watch/5"), 500));
    store.addRecord(made(QStringLiteral("axb"), QStringLiteral("https://127.0.0.1/watch/6"), 600));

    const struct {
        const char* filter;
        QStringList expected;
    } cases[] = {
        { "cafe", { "Café Paris" } },
        { "PARIS", { "Café Paris" } },
        { "CAFÉ", { "Café Paris" } },
        { "videos.example", { "Lecture" } },
        { "uber", { "Lecture" } },
        { "100%", { "100% Jazz" } },
        { "a_b", { "a_b" } },
        { "watch/3", { "1000 songs" } },
        { "nothing like it", {} },
        { "'; DROP TABLE completed_downloads; --", {} },
    };
    // The filters contain UTF-8 text such as "CAFÉ", which a Latin-1 conversion would garble.
    for (const auto& testCase : cases)
        EXPECT_EQ(titlesOf(store, QString::fromUtf8(testCase.filter)), testCase.expected) << testCase.filter;
    EXPECT_EQ(store.recordIDs().size(), 6) << "an empty filter lists everything, and the odd filter dropped nothing";
}

TEST(HistorySearch, ListsNewestFirst)
{
    ZRCompletedDownloadsController store(freshDatabasePath());
    store.addRecord(made(QStringLiteral("middle"), QStringLiteral("https://127.0.0.1/2"), 200));
    store.addRecord(made(QStringLiteral("newest"), QStringLiteral("https://127.0.0.1/3"), 300));
    store.addRecord(made(QStringLiteral("oldest"), QStringLiteral("https://127.0.0.1/1"), 100));
    QStringList order;
    // Records are fetched one id at a time so that the order seen is that of recordIDs alone. If a
    // record were not found, value(0) would give an empty title and the comparison would fail
    // without a crash.
    for (qint64 id : store.recordIDs())
        order.append(store.recordsWithIDs({ id }).value(0).title);
    EXPECT_EQ(order, (QStringList { "newest", "middle", "oldest" }));
}

TEST(HistorySearch, AHistoryFromBeforeTheSearchColumnsIsSearchableAfterOpening)
{
    const QString path = freshDatabasePath();
    // The store is a temporary that is destroyed at the end of this statement, so it no longer
    // uses the file when the schema is changed below.
    ZRCompletedDownloadsController(path).addRecord(made(QStringLiteral("Crème brûlée"), QStringLiteral("https://127.0.0.1/x"), 1));
    {
        // Turn the file back into the first schema, as an older version left it.
        QSqlDatabase database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("old-schema"));
        database.setDatabaseName(path);
        ASSERT_TRUE(database.open());
        QSqlQuery query(database);
        // SQLite refuses to drop a column that an index still uses, so the index goes first.
        ASSERT_TRUE(query.exec(QStringLiteral("DROP INDEX completed_downloads_search")));
        ASSERT_TRUE(query.exec(QStringLiteral("ALTER TABLE completed_downloads DROP COLUMN folded_title")));
        ASSERT_TRUE(query.exec(QStringLiteral("ALTER TABLE completed_downloads DROP COLUMN folded_address")));
        // The store has to see the old version number on opening, or it would have no sign that
        // the columns need to be added again.
        ASSERT_TRUE(query.exec(QStringLiteral("PRAGMA user_version = 1")));
        database.close();
    }
    // Qt wants no QSqlDatabase or QSqlQuery left on a connection when it is removed, so the block
    // above ends their lifetime first.
    QSqlDatabase::removeDatabase(QStringLiteral("old-schema"));
    ZRCompletedDownloadsController reopened(path);
    // The row was stored before the columns were dropped, so it is found only if the upgrade also
    // fills them for existing rows.
    EXPECT_EQ(titlesOf(reopened, QStringLiteral("creme brulee")), QStringList { "Crème brûlée" });
}

TEST(HistorySearch, AddingSeveralRecordsStoresAllOfThem)
{
    ZRCompletedDownloadsController store(freshDatabasePath());
    EXPECT_TRUE(store.addRecords({ made(QStringLiteral("one"), QStringLiteral("https://127.0.0.1/1"), 1),
        made(QStringLiteral("two"), QStringLiteral("https://127.0.0.1/2"), 2) }));
    EXPECT_EQ(titlesOf(store, QString()), (QStringList { "one", "two" }));
}
