/*
 * Exercises the SQLite-backed download history through its public calls: adding, listing,
 * removing, recognising known links, and opening files that are missing, damaged or linked
 * elsewhere. Most tests open a store on a path of their own, and those about persistence close it
 * and open a second one on the same path, so that values come from disk. Signals and captured log
 * lines show effects that return values do not. Worker threads sharing one store are covered last.
 */
#include "TrovikCore/history/ZRCompletedDownloadsController.h"
#include "ZRCore/ZRLog.h"
#include "ZRCore/ZRStandardLocations.h"
#include "TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <functional>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QThread>
#include <QtConcurrent>
#include <gtest/gtest.h>

namespace {
// The folder prefix differs from the one in the search tests, so the two counters can both start
// at 1 without sharing a database.
QString freshDatabasePath()
{
    static int counter = 0;
    return TestEnvironment::current().root() + QStringLiteral("/history-%1/history.sqlite").arg(++counter);
}

// The title is built from the link, so a list of titles is enough to tell which records are
// present.
ZRCompletedDownloadRecord sampleRecord(const QString& url, qint64 completedAtSeconds)
{
    ZRCompletedDownloadRecord record;
    record.url = QUrl(url);
    record.title = QStringLiteral("Sample ") + url;
    record.dateCompleted = QDateTime::fromSecsSinceEpoch(completedAtSeconds);
    return record;
}

// Keeps the order of the records, because several tests compare it.
QStringList titles(const QList<ZRCompletedDownloadRecord>& records)
{
    QStringList result;
    for (const ZRCompletedDownloadRecord& record : records)
        result.append(record.title);
    return result;
}
} // namespace

TEST(HistoryStore, SharedStoreLivesInTheDataFolder)
{
    // The shared store picks its own path, unlike the stores in the other tests, so what is added
    // here stays in the test environment's data folder.
    ZRCompletedDownloadsController& store = ZRCompletedDownloadsController::shared();
    ASSERT_TRUE(store.addRecord(sampleRecord(QStringLiteral("https://example.com/a"), 100)).has_value());
    EXPECT_TRUE(QFile::exists(TestEnvironment::current().dataHome() + QStringLiteral("/trovik/history.sqlite")));
}

TEST(HistoryStore, EveryFieldSurvivesAReopen)
{
    const QString path = freshDatabasePath();
    ZRCompletedDownloadRecord record;
    // The accented host, the ä and the space each have an encoded and a readable form. The link
    // must compare equal after storage whichever form is written.
    record.url = QUrl(QStringLiteral("https://vídeo.example/watch?v=1&t=ä b"));
    record.title = QStringLiteral("Title — with “quotes” and 日本語");
    record.filePath = QStringLiteral("/home/user/Videos/Title.mp4");
    record.dateCompleted = QDateTime::fromMSecsSinceEpoch(1'700'000'123'456);
    // Larger than 4,294,967,295, so a size squeezed into 32 bits anywhere on the way would come
    // back changed.
    record.fileSize = 123'456'789'012;
    record.duration = 61.5;
    record.format = QStringLiteral("MP4");
    record.thumbnailURL = QUrl(QStringLiteral("https://img.example/t.jpg"));
    record.refererURL = QUrl(QStringLiteral("https://example.com/page"));
    record.width = 1920;
    record.height = 1080;
    // The explicit length is needed because the data contains zero bytes, at which QByteArray
    // would otherwise stop. The 17 bytes are 8 up to the second line feed, 2 zeros, 6 letters and
    // the literal's terminating zero.
    record.previewImage = QByteArray("\x89PNG\r\n\x1a\n\0\0binary", 17);

    qint64 id = 0;
    {
        // This store is destroyed at the end of the block, so the one opened below has to read
        // everything from the file.
        ZRCompletedDownloadsController store(path);
        const auto stored = store.addRecord(record);
        ASSERT_TRUE(stored.has_value());
        EXPECT_GT(stored->id, 0);
        id = stored->id;
    }
    ZRCompletedDownloadsController reopened(path);
    const QList<ZRCompletedDownloadRecord> records = reopened.records();
    ASSERT_EQ(records.size(), 1);
    const ZRCompletedDownloadRecord& loaded = records.first();
    EXPECT_EQ(loaded.id, id);
    EXPECT_EQ(loaded.url, record.url);
    EXPECT_EQ(loaded.title, record.title);
    EXPECT_EQ(loaded.filePath, record.filePath);
    EXPECT_EQ(loaded.dateCompleted, record.dateCompleted);
    EXPECT_EQ(loaded.fileSize, record.fileSize);
    EXPECT_DOUBLE_EQ(loaded.duration, record.duration);
    EXPECT_EQ(loaded.format, record.format);
    EXPECT_EQ(loaded.thumbnailURL, record.thumbnailURL);
    EXPECT_EQ(loaded.refererURL, record.refererURL);
    EXPECT_EQ(loaded.width, record.width);
    EXPECT_EQ(loaded.height, record.height);
    EXPECT_EQ(loaded.previewImage, record.previewImage);
}

TEST(HistoryStore, UnknownValuesStayUnknown)
{
    ZRCompletedDownloadsController store(freshDatabasePath());
    // One second of slack keeps the comparison at the end valid even if the stored date loses its
    // fraction of a second.
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
    ZRCompletedDownloadRecord bare;
    bare.url = QUrl(QStringLiteral("https://example.com/bare"));
    ASSERT_TRUE(store.addRecord(bare).has_value());

    const ZRCompletedDownloadRecord loaded = store.records().value(0);
    // An unknown size is -1, which keeps it apart from a file that really has 0 bytes.
    EXPECT_EQ(loaded.fileSize, -1);
    EXPECT_TRUE(loaded.thumbnailURL.isEmpty());
    EXPECT_TRUE(loaded.refererURL.isEmpty());
    EXPECT_TRUE(loaded.previewImage.isEmpty());
    EXPECT_TRUE(loaded.title.isEmpty());
    // A record without a completion date is dated when it is stored.
    EXPECT_GE(loaded.dateCompleted, before);
}

TEST(HistoryStore, RecordsComeNewestFirst)
{
    ZRCompletedDownloadsController store(freshDatabasePath());
    store.addRecord(sampleRecord(QStringLiteral("https://example.com/middle"), 200));
    store.addRecord(sampleRecord(QStringLiteral("https://example.com/old"), 100));
    store.addRecord(sampleRecord(QStringLiteral("https://example.com/new"), 300));
    // Same moment: the one stored later counts as newer.
    store.addRecord(sampleRecord(QStringLiteral("https://example.com/new-too"), 300));

    EXPECT_EQ(titles(store.records()),
              (QStringList { QStringLiteral("Sample https://example.com/new-too"), QStringLiteral("Sample https://example.com/new"),
                             QStringLiteral("Sample https://example.com/middle"), QStringLiteral("Sample https://example.com/old") }));
}

TEST(HistoryStore, RemovesChosenRecordsAndEverything)
{
    ZRCompletedDownloadsController store(freshDatabasePath());
    const auto a = store.addRecord(sampleRecord(QStringLiteral("https://example.com/a"), 1));
    const auto b = store.addRecord(sampleRecord(QStringLiteral("https://example.com/b"), 2));
    const auto c = store.addRecord(sampleRecord(QStringLiteral("https://example.com/c"), 3));
    ASSERT_TRUE(a && b && c);
    // Created after the records are added, so it counts only the signals sent by removals.
    QSignalSpy changes(&store, &ZRCompletedDownloadsController::recordsChanged);

    // The last id belongs to no record. It must neither make the call fail nor keep the other two
    // from being removed, and the whole batch sends a single signal.
    EXPECT_TRUE(store.removeRecords({ a->id, c->id, 999'999 }));
    EXPECT_EQ(titles(store.records()), QStringList { b->title });
    EXPECT_FALSE(store.wasDownloaded(a->url));
    EXPECT_TRUE(store.wasDownloaded(b->url));
    EXPECT_EQ(changes.count(), 1);

    // The result tells whether the removal could be carried out, not whether a record was found.
    EXPECT_TRUE(store.removeRecords({ 12'345 }));
    EXPECT_EQ(changes.count(), 1) << "nothing was removed, so nothing changed";

    EXPECT_TRUE(store.removeAllRecords());
    EXPECT_TRUE(store.records().isEmpty());
    EXPECT_FALSE(store.wasDownloaded(b->url));
    // One signal for the batch and one for clearing the history.
    EXPECT_EQ(changes.count(), 2);
}

// Links are compared in a normalised form. The fragment and the case of the host do not matter,
// and a missing path equals "/". The scheme, the query and the trailing slash of a longer path do
// matter, so "/folder" and "/folder/" are different links.
TEST(HistoryStore, RecognisesLinksAlreadyDownloaded)
{
    ZRCompletedDownloadsController store(freshDatabasePath());
    store.addRecord(sampleRecord(QStringLiteral("https://Example.com/watch?v=1#t=30"), 1));
    store.addRecord(sampleRecord(QStringLiteral("https://example.com"), 2));
    store.addRecord(sampleRecord(QStringLiteral("https://example.com/folder/"), 3));
    store.addRecord(sampleRecord(QString(), 4)); // a record without a link matches nothing

    const struct {
        const char* url;
        bool downloaded;
    } cases[] = {
        { "https://example.com/watch?v=1", true },
        { "https://EXAMPLE.com/watch?v=1#other", true },
        { "https://example.com/watch?v=2", false },
        { "https://example.com/watch", false },
        { "http://example.com/watch?v=1", false },
        { "https://example.com/", true },
        { "https://example.com/#top", true },
        { "https://example.com/folder/", true },
        { "https://example.com/folder", false },
        { "https://example.com/%66older/", true }, // an encoded unreserved letter is the letter
        { "", false },
    };
    for (const auto& c : cases)
        EXPECT_EQ(store.wasDownloaded(QUrl(QString::fromUtf8(c.url))), c.downloaded) << c.url;
}

TEST(HistoryStore, FindDuplicityAnswersTheNewestRecordOfALink)
{
    ZRCompletedDownloadsController store(freshDatabasePath());
    ZRCompletedDownloadRecord first = sampleRecord(QStringLiteral("https://example.com/v"), 10);
    first.title = QStringLiteral("first");
    // Differs from the first link only in its fragment, so both records share one normalised link.
    // The later date, 20 against 10, decides which of them is returned.
    ZRCompletedDownloadRecord second = sampleRecord(QStringLiteral("https://example.com/v#again"), 20);
    second.title = QStringLiteral("second");
    store.addRecord(first);
    store.addRecord(second);

    const auto found = store.findDuplicity(QUrl(QStringLiteral("https://example.com/v")));
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(found->title, QStringLiteral("second"));
    EXPECT_FALSE(store.findDuplicity(QUrl(QStringLiteral("https://example.com/w"))).has_value());
}

TEST(HistoryStore, HostileTextIsStoredLiterally)
{
    const QString path = freshDatabasePath();
    const QStringList hostile = {
        QStringLiteral("'); DROP TABLE completed_downloads; --"),
        QStringLiteral("\"; DELETE FROM completed_downloads WHERE \"\"=\""),
        QStringLiteral("Robert'); DROP TABLE students;--"),
        QStringLiteral("%_\\ LIKE '%'"),
        QStringLiteral("a\nb\tc"),
    };
    ZRCompletedDownloadsController store(path);
    for (const QString& text : hostile) {
        ZRCompletedDownloadRecord record;
        // Percent-encoding gives every text a valid link of its own. The encoded form is plain
        // ASCII, so the Latin-1 conversion loses nothing, while the title, path and format below
        // get the raw text.
        record.url = QUrl(QStringLiteral("https://example.com/?q=") + QString::fromLatin1(QUrl::toPercentEncoding(text)));
        record.title = text;
        record.filePath = text;
        record.format = text;
        ASSERT_TRUE(store.addRecord(record).has_value()) << text.toStdString();
    }
    ZRCompletedDownloadsController reopened(path);
    const QList<ZRCompletedDownloadRecord> records = reopened.records();
    // The count shows that no stored text ran as SQL: a dropped table or a deleted row would leave
    // fewer records.
    ASSERT_EQ(records.size(), hostile.size());
    for (const ZRCompletedDownloadRecord& record : records) {
        // The records carry no date and are dated when stored, so the test checks membership and
        // does not rely on their order.
        EXPECT_TRUE(hostile.contains(record.title));
        EXPECT_EQ(record.filePath, record.title);
        EXPECT_EQ(record.format, record.title);
        EXPECT_TRUE(reopened.wasDownloaded(record.url));
    }
    // If the link were pasted into the query text, the condition '1'='1' would hold for every row
    // and this link would count as downloaded.
    EXPECT_FALSE(reopened.wasDownloaded(QUrl(QStringLiteral("https://example.com/?q=' OR '1'='1"))));
}

TEST(HistoryStore, UnusableLocationFailsQuietly)
{
    // The parent is a regular file, so no database can be created below it (even as root).
    const QString blocker = TestEnvironment::current().root() + QStringLiteral("/not-a-folder");
    {
        QFile file(blocker);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("x");
    }
    // Has to exist before the store does, so that the message is caught whether the database is
    // opened in the constructor or on first use.
    ZRLogCapture log;
    ZRCompletedDownloadsController store(blocker + QStringLiteral("/history.sqlite"));
    QSignalSpy changes(&store, &ZRCompletedDownloadsController::recordsChanged);

    EXPECT_FALSE(store.addRecord(sampleRecord(QStringLiteral("https://example.com/a"), 1)).has_value());
    EXPECT_TRUE(store.records().isEmpty());
    EXPECT_FALSE(store.wasDownloaded(QUrl(QStringLiteral("https://example.com/a"))));
    // With no database even the removal of an unknown id fails, whereas a working store answers
    // true for it.
    EXPECT_FALSE(store.removeRecords({ 1 }));
    EXPECT_FALSE(store.removeAllRecords());
    EXPECT_EQ(changes.count(), 0);
    EXPECT_TRUE(log.contains(QStringLiteral("Failed to open the history")));
}

TEST(HistoryStore, AnUnusableHistoryIsSetAsideAndANewOneRecords)
{
    // Another database the link would have the store write into.
    const QString elsewhere = freshDatabasePath();
    {
        // Holds one record that the end of the test looks for again, to show that the store did
        // not write through the link.
        ZRCompletedDownloadsController other(elsewhere);
        ASSERT_TRUE(other.addRecord(sampleRecord(QStringLiteral("https://example.com/other"), 1)).has_value());
    }
    const struct {
        const char* name;
        // Puts the unusable file or link at the given path before the store under test is opened.
        std::function<void(const QString&)> make;
        // Text that the log has to contain for the case, on top of the general message.
        const char* reason;
    } cases[] = {
        { "garbage", [](const QString& path) {
              QFile file(path);
              ASSERT_TRUE(file.open(QIODevice::WriteOnly));
              // A file filled with one letter lacks the header that SQLite checks, so it is
              // rejected as not being a database.
              file.write(QByteArray(4096, 'Z'));
          }, "file is not a database" },
        { "damaged database", [](const QString& path) {
              {
                  ZRCompletedDownloadsController store(path);
                  // 200 records make the database large enough to have used pages behind the first
                  // one. The surrounding block closes the store, which lets SQLite move its
                  // write-ahead log into the main file before that file is damaged.
                  for (int i = 0; i < 200; ++i)
                      ASSERT_TRUE(store.addRecord(sampleRecord(QStringLiteral("https://example.com/%1").arg(i), i)).has_value());
              }
              // The header stays; the pages behind it are overwritten.
              QFile file(path);
              // ReadWrite keeps the existing contents, while WriteOnly alone would empty the file.
              ASSERT_TRUE(file.open(QIODevice::ReadWrite));
              // SQLite's default page size is 4096 bytes, so the first page stays whole and bytes
              // 4096 to 12287 are overwritten. The file still looks like a database, and the
              // damage shows only when later pages are read.
              ASSERT_TRUE(file.seek(4096));
              file.write(QByteArray(8192, 'Z'));
          }, "" },
        { "link to another database", [&elsewhere](const QString& path) { ASSERT_TRUE(QFile::link(elsewhere, path)); },
          "symbolic link" },
        { "link to nothing", [](const QString& path) { ASSERT_TRUE(QFile::link(path + QStringLiteral(".nowhere"), path)); },
          "symbolic link" },
    };
    for (const auto& testCase : cases) {
        const QString path = freshDatabasePath();
        // The case writes its file or link before any store has had a chance to create the folder.
        QDir().mkpath(QFileInfo(path).absolutePath());
        testCase.make(path);
        // Started after the case is set up, because the damaged database case opens a store of its
        // own whose messages must not count.
        ZRLogCapture log;
        ZRCompletedDownloadsController store(path);

        EXPECT_TRUE(store.addRecord(sampleRecord(QStringLiteral("https://example.com/new"), 2)).has_value()) << testCase.name;
        // The new history starts empty: none of the 200 records from the damaged database may
        // appear, nor the one behind the link.
        EXPECT_EQ(titles(store.records()), QStringList { QStringLiteral("Sample https://example.com/new") }) << testCase.name;
        EXPECT_FALSE(QFileInfo(path).isSymLink()) << testCase.name;
        // The System filter is needed for the link to nothing, since Qt lists broken symbolic
        // links only when it is set.
        const QStringList aside = QFileInfo(path).absoluteDir().entryList({ QStringLiteral("history.sqlite.damaged-*") }, QDir::System | QDir::Files);
        EXPECT_EQ(aside.size(), 1) << testCase.name;
        EXPECT_TRUE(log.contains(QStringLiteral("cannot be used"))) << testCase.name;
        EXPECT_TRUE(log.contains(QString::fromLatin1(testCase.reason))) << testCase.name;
    }
    // The linked database must still hold its own record and nothing else, so the link was moved
    // aside and not followed.
    ZRCompletedDownloadsController other(elsewhere);
    EXPECT_EQ(titles(other.records()), QStringList { QStringLiteral("Sample https://example.com/other") });
}

TEST(HistoryStore, AGoodHistoryIsKeptAsItIs)
{
    const QString path = freshDatabasePath();
    {
        ZRCompletedDownloadsController store(path);
        ASSERT_TRUE(store.addRecord(sampleRecord(QStringLiteral("https://example.com/a"), 1)).has_value());
    }
    // Capturing starts only after the first store is closed, so the log covers just the reopening
    // of a valid file.
    ZRLogCapture log;
    ZRCompletedDownloadsController reopened(path);
    EXPECT_EQ(reopened.records().size(), 1);
    EXPECT_FALSE(log.contains(QStringLiteral("cannot be used")));
}

TEST(HistoryStore, SchemaIsVersionedAndJournaledAhead)
{
    const QString path = freshDatabasePath();
    {
        ZRCompletedDownloadsController store(path);
        ASSERT_TRUE(store.addRecord(sampleRecord(QStringLiteral("https://example.com/a"), 1)).has_value());
    }
    {
        // A named connection of the test's own reads the file directly, so the checks do not
        // depend on what the store reports about itself.
        QSqlDatabase database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("inspect"));
        database.setDatabaseName(path);
        ASSERT_TRUE(database.open());
        QSqlQuery query(database);
        ASSERT_TRUE(query.exec(QStringLiteral("PRAGMA user_version")) && query.next());
        // Only a lower bound, so the test stays valid when the schema version goes up.
        EXPECT_GE(query.value(0).toInt(), 1);
        ASSERT_TRUE(query.exec(QStringLiteral("PRAGMA journal_mode")) && query.next());
        // WAL mode is recorded in the database file, which is why a plain connection sees it
        // without setting it.
        EXPECT_EQ(query.value(0).toString(), QStringLiteral("wal"));
        // Looking up a link happens by its normalised form, so this query should not have to scan
        // the whole table.
        ASSERT_TRUE(query.exec(QStringLiteral("EXPLAIN QUERY PLAN SELECT id FROM completed_downloads WHERE normalized_url = 'x'"))
                    && query.next());
        // Column 3 of the plan is its readable description. It names an index when one is used,
        // and speaks of a plain scan otherwise.
        EXPECT_TRUE(query.value(3).toString().contains(QStringLiteral("INDEX"))) << query.value(3).toString().toStdString();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("inspect"));
}

// Qt allows a database connection to be used only in the thread that created it, so one store
// called from several threads needs a connection for each of them.
TEST(HistoryStore, WorkerThreadsUseTheirOwnConnection)
{
    ZRCompletedDownloadsController store(freshDatabasePath());
    // Declared after the store, so it is destroyed first. Its destructor waits for the running
    // tasks, which therefore cannot outlive the store they refer to.
    QThreadPool pool;
    pool.setMaxThreadCount(4);
    QList<QFuture<bool>> futures;
    for (int worker = 0; worker < 4; ++worker) {
        // The store is captured by reference because all workers share it, but the worker number
        // by value because the loop goes on changing it.
        futures.append(QtConcurrent::run(&pool, [&store, worker] {
            bool ok = true;
            for (int i = 0; i < 25; ++i) {
                const QString url = QStringLiteral("https://example.com/%1/%2").arg(worker).arg(i);
                // Each worker looks up its own link right after adding it, so a record must be
                // visible as soon as addRecord returns. After the first failure the && skips the
                // remaining calls.
                ok = ok && store.addRecord(sampleRecord(url, i)).has_value() && store.wasDownloaded(QUrl(url));
            }
            return ok;
        }));
    }
    // result() blocks until its worker has finished, so the count below is taken when nothing is
    // being written any more.
    for (QFuture<bool>& future : futures)
        EXPECT_TRUE(future.result());
    // 4 workers with 25 different links each make 100 records, so a write lost between threads
    // would show here.
    EXPECT_EQ(store.records().size(), 100);
}
