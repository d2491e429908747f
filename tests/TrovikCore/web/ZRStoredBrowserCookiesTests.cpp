/*
 * Writes cookie databases in the browser's own layout and checks what the engine makes of them.
 * writeCookieFile() builds a SQLite file from Row values; ZRStoredBrowserCookies::read() turns it
 * into cookies plus counts of the rows it left out, and ZRWebProfile::restoreStoredCookies() puts
 * the cookies into the jar of the shared network manager, where transfers pick them up. The last
 * test feeds in a series of unusable files and expects a logged problem, no cookies and an
 * unchanged file. The tests that restore share one path, so the last one clears it before each
 * case.
 */
#include "TrovikCore/web/ZRStoredBrowserCookies.h"

#include "LoopbackHttpServer.h"
#include "TrovikCore/transfer/ZRHTTPTransfer.h"
#include "TrovikCore/transfer/ZRNetworkAccess.h"
#include "TrovikCore/web/ZRWebProfile.h"
#include "ZRCore/ZRLog.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkCookieJar>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTimeZone>
#include <QUuid>
#include <functional>
#include <gtest/gtest.h>

namespace {
// Microseconds since 1601-01-01 UTC, as the browser stores them.
constexpr qint64 year2020 = 13222310400000000;
// From 1601 to 1970 there are 11644473600 seconds and from 1970 to 2100 another 4102444800;
// together 15746918400, times a million.
constexpr qint64 year2100 = 15746918400000000;

// The table as Qt WebEngine 6.4 writes it.
const char* const browserSchema =
    "CREATE TABLE cookies(creation_utc INTEGER NOT NULL,host_key TEXT NOT NULL,top_frame_site_key TEXT NOT NULL,"
    "name TEXT NOT NULL,value TEXT NOT NULL,encrypted_value BLOB NOT NULL,path TEXT NOT NULL,expires_utc INTEGER NOT NULL,"
    "is_secure INTEGER NOT NULL,is_httponly INTEGER NOT NULL,last_access_utc INTEGER NOT NULL,has_expires INTEGER NOT NULL,"
    "is_persistent INTEGER NOT NULL,priority INTEGER NOT NULL,samesite INTEGER NOT NULL,source_scheme INTEGER NOT NULL,"
    "source_port INTEGER NOT NULL,is_same_party INTEGER NOT NULL)";

// One row of the cookies table; the defaults describe a plain, unexpired, unencrypted cookie. A
// host with a leading dot is a domain cookie, one without belongs to that host alone.
struct Row {
    QString host;
    QByteArray name;
    QByteArray value;
    QByteArray encrypted = {};
    qint64 expires = year2100; // 0: a session cookie
    bool secure = false;
    bool httpOnly = false;
    // The first test pairs 1 with Lax and 2 with Strict.
    int sameSite = -1;
    // Written to top_frame_site_key. A row with a value here is counted as partitioned and not
    // returned as a cookie.
    QString partition = {};
};

// The callback prepares the statement and binds its values, then it is run once. A failed ASSERT
// leaves only this function, so the caller carries on with the test already marked failed.
void execute(QSqlDatabase& database, const std::function<void(QSqlQuery&)>& prepare)
{
    QSqlQuery query(database);
    prepare(query);
    ASSERT_TRUE(query.exec()) << query.lastError().text().toStdString();
}

// Rows fit only the default schema, because the insert supplies 18 values by position; callers
// with another schema pass no rows.
void writeCookieFile(const QString& path, const QList<Row>& rows, const QString& schema = QString::fromLatin1(browserSchema))
{
    // SQLite creates a missing file but not the folders above it.
    QDir().mkpath(QFileInfo(path).path());
    // Qt keeps connections in a registry by name, so a fresh name avoids replacing one that is
    // still in use.
    const QString connection = QUuid::createUuid().toString();
    {
        QSqlDatabase database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        database.setDatabaseName(path);
        ASSERT_TRUE(database.open());
        execute(database, [](QSqlQuery& q) { q.prepare(QStringLiteral("CREATE TABLE meta(key LONGVARCHAR NOT NULL UNIQUE PRIMARY KEY, value LONGVARCHAR)")); });
        for (const char* entry : { "('version', '17')", "('last_compatible_version', '17')" })
            execute(database, [entry](QSqlQuery& q) { q.prepare(QStringLiteral("INSERT INTO meta VALUES ") + QLatin1String(entry)); });
        execute(database, [&schema](QSqlQuery& q) { q.prepare(schema); });
        for (const Row& row : rows) {
            execute(database, [&row](QSqlQuery& q) {
                // Qt binds a null string or byte array as SQL NULL, which the NOT NULL columns
                // would refuse; coalesce turns it into an empty value.
                q.prepare(QStringLiteral("INSERT INTO cookies VALUES (13000000000000000, ?, coalesce(?, ''), ?, coalesce(?, ''), coalesce(?, x''), ?, ?, ?, ?, "
                                     "13000000000000000, ?, ?, 1, ?, 1, 80, 0)"));
                // The order must follow the placeholders. The expiry also decides has_expires and
                // is_persistent: with 0 both are false, which makes a session cookie.
                for (const QVariant& value : QVariantList { row.host, row.partition, row.name, row.value, row.encrypted, QStringLiteral("/"),
                         row.expires, row.secure, row.httpOnly, row.expires != 0, row.expires != 0, row.sameSite })
                    q.addBindValue(value);
            });
        }
        database.close();
    }
    // The block above has ended, so no QSqlDatabase handle is left; removing a connection that
    // still has one makes Qt warn that it is in use.
    QSqlDatabase::removeDatabase(connection);
}

// A missing file or a folder gives an empty array, so comparing before and after works for those
// cases too.
QByteArray contentsOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QByteArray cookieHeader(const QList<QNetworkCookie>& cookies)
{
    QByteArrayList pairs;
    for (const QNetworkCookie& cookie : cookies)
        pairs.append(cookie.name() + '=' + cookie.value());
    return pairs.join("; ");
}

QByteArray jarCookiesFor(const char* url) { return cookieHeader(ZRNetworkAccess::manager()->cookieJar()->cookiesForUrl(QUrl(QString::fromLatin1(url)))); }
} // namespace

TEST(ZRStoredBrowserCookies, ReadsEachUsableRowAsTheBrowserStoredIt)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("Cookies"));
    writeCookieFile(path, {
        { QStringLiteral("shop.test"), "basket", "3", {}, year2100, true, true, 1 },
        { QStringLiteral(".shop.test"), "region", "eu", {}, 0, false, false, 2 },
        { QStringLiteral("shop.test"), "old", "gone", {}, year2020 },
        { QStringLiteral("shop.test"), "sealed", "", "v10\x01\x02\x03" },
        { QStringLiteral("shop.test"), "embedded", "1", {}, year2100, true, false, 0, QStringLiteral("https://news.test") },
    });
    const QByteArray before = contentsOf(path);

    // The time passed in lies between year2020 and year2100, so which rows count as expired does
    // not depend on the machine's clock.
    const ZRStoredBrowserCookies::Contents stored = ZRStoredBrowserCookies::read(path, QDateTime(QDate(2026, 12, 26), QTime(12, 0), QTimeZone::utc()));
    EXPECT_FALSE(stored.problem.has_value()) << stored.problem.value_or(QString()).toStdString();
    // Five rows went in: two come back as cookies, and the other three show up once each in the
    // expired, encrypted and partitioned counts below.
    ASSERT_EQ(stored.cookies.size(), 2);
    const QNetworkCookie& basket = stored.cookies.at(0);
    EXPECT_EQ(basket.name(), "basket");
    EXPECT_EQ(basket.value(), "3");
    EXPECT_EQ(basket.domain(), QStringLiteral("shop.test"));
    EXPECT_EQ(basket.path(), QStringLiteral("/"));
    EXPECT_TRUE(basket.isSecure());
    EXPECT_TRUE(basket.isHttpOnly());
    EXPECT_EQ(basket.sameSitePolicy(), QNetworkCookie::SameSite::Lax);
    EXPECT_EQ(basket.expirationDate(), QDateTime(QDate(2100, 1, 1), QTime(0, 0), QTimeZone::utc()));
    const QNetworkCookie& region = stored.cookies.at(1);
    EXPECT_EQ(region.domain(), QStringLiteral(".shop.test"));
    EXPECT_TRUE(region.isSessionCookie());
    EXPECT_FALSE(region.isSecure());
    EXPECT_EQ(region.sameSitePolicy(), QNetworkCookie::SameSite::Strict);
    EXPECT_EQ(stored.expired, 1);
    EXPECT_EQ(stored.encrypted, 1);
    EXPECT_EQ(stored.partitioned, 1);
    EXPECT_EQ(contentsOf(path), before) << "the browser's file is never written";
    // SQLite puts its rollback journal beside the database when it writes, so a leftover would
    // point to a write.
    EXPECT_FALSE(QFileInfo::exists(path + QStringLiteral("-journal")));
}

// What the browser kept in an earlier run goes with the engine's requests, before any browser is made.
TEST(ZRStoredBrowserCookies, RestoredCookiesGoWithTheEnginesRequests)
{
    writeCookieFile(ZRWebProfile::storedCookiesPath(), {
        { QStringLiteral("127.0.0.1"), "session", "signed-in" },
        { QStringLiteral("127.0.0.1"), "expired", "1", {}, year2020 },
        { QStringLiteral("127.0.0.1"), "sealed", "", "v10\x01\x02" },
        { QStringLiteral(".video.test"), "viewer", "7" },
        { QStringLiteral("video.test"), "hostonly", "1" },
    });
    // Logging is on only around the restore, whose line about skipped encrypted rows is checked
    // below.
    ZRDebugLog::setLoggingEnabled(true);
    ZRLogCapture log;
    ZRWebProfile::restoreStoredCookies();
    ZRDebugLog::setLoggingEnabled(false);
    EXPECT_TRUE(log.contains(QStringLiteral("1 encrypted"))) << log.lines().join(QLatin1Char('\n')).toStdString();
    EXPECT_FALSE(ZRWebProfile::exists());

    LoopbackHttpServer server;
    ASSERT_TRUE(server.listen());
    server.serveBytes(QStringLiteral("/video.mp4"), QByteArray(4096, 'v'), "video/mp4");
    QTemporaryDir folder;
    ZRHTTPTransfer::Options options;
    options.url = server.url(QStringLiteral("/video.mp4"));
    options.partialFilePath = folder.filePath(QStringLiteral("video.part"));
    // The transfer uses the shared manager because the restored cookies are in that manager's jar.
    ZRHTTPTransfer transfer(options, ZRNetworkAccess::manager(), nullptr);
    QSignalSpy finished(&transfer, &ZRHTTPTransfer::finished);
    transfer.start();
    ASSERT_TRUE(finished.wait(30000));
    ASSERT_FALSE(server.requests(QStringLiteral("/video.mp4")).isEmpty());
    // The exact match also shows that the expired and the encrypted row for this host were dropped
    // and that the video.test cookies stayed away.
    EXPECT_EQ(server.requests(QStringLiteral("/video.mp4")).last().header("cookie"), "session=signed-in");

    // A domain cookie reaches the subdomains; a host-only one stays on its host.
    EXPECT_EQ(jarCookiesFor("https://cdn.video.test/a.mp4"), "viewer=7");
    EXPECT_EQ(jarCookiesFor("https://video.test/a.mp4"), "viewer=7; hostonly=1");
    EXPECT_EQ(jarCookiesFor("https://other.test/a.mp4"), "");
}

// A file the engine cannot use costs the sign-ins, never the launch, and is left as it was.
TEST(ZRStoredBrowserCookies, AnUnusableFileIsReportedAndLeftAlone)
{
    const QString path = ZRWebProfile::storedCookiesPath();
    // Set only by the case that locks the file; it tells the loop which connection to close
    // afterwards.
    QString heldConnection;
    const struct Case {
        const char* name;
        std::function<void()> prepare;
    } cases[] = {
        { "missing", [] {} },
        { "not a database", [&path] {
             QDir().mkpath(QFileInfo(path).path());
             QFile file(path);
             ASSERT_TRUE(file.open(QIODevice::WriteOnly));
             // 15 bytes repeated 400 times give 6000 bytes of text without a SQLite header.
             file.write(QByteArray("not a database\n").repeated(400));
         } },
        { "damaged", [&path] {
             writeCookieFile(path, { { QStringLiteral("unusable.test"), "session", "signed-in" } });
             QFile file(path);
             ASSERT_TRUE(file.open(QIODevice::ReadWrite));
             // The first page keeps the file header and the start of the schema, so the file still
             // looks like a database and the damage lies in the pages behind it.
             ASSERT_GT(file.size(), 4096);
             // Every page after the first, where the table's rows are.
             file.seek(4096);
             file.write(QByteArray(int(file.size() - 4096), '\xff'));
         } },
        { "unknown layout", [&path] {
             writeCookieFile(path, {}, QStringLiteral("CREATE TABLE cookies(host_key TEXT, name TEXT, value TEXT)"));
         } },
        { "no cookies table", [&path] {
             writeCookieFile(path, {}, QStringLiteral("CREATE TABLE other(x INTEGER)"));
         } },
        { "a folder", [&path] { QDir().mkpath(path); } },
        { "locked by the browser", [&path, &heldConnection] {
             writeCookieFile(path, { { QStringLiteral("unusable.test"), "session", "signed-in" } });
             heldConnection = QUuid::createUuid().toString();
             // The handle goes out of scope when the lambda returns, but the registered connection
             // stays open under its name, and the lock with it.
             QSqlDatabase holder = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), heldConnection);
             holder.setDatabaseName(path);
             ASSERT_TRUE(holder.open());
             QSqlQuery query(holder);
             ASSERT_TRUE(query.exec(QStringLiteral("PRAGMA locking_mode=EXCLUSIVE")));
             // Takes the lock at once, which keeps other connections from reading the file.
             ASSERT_TRUE(query.exec(QStringLiteral("BEGIN EXCLUSIVE")));
         } },
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        // The previous case may have left a file or a folder at this path, and each needs its own
        // way of removal.
        QFile::remove(path);
        QDir(path).removeRecursively();
        testCase.prepare();
        // Taken after the case is set up and before the restore, so that any change made by
        // reading would show.
        const QByteArray before = contentsOf(path);

        ZRLogCapture log;
        ZRWebProfile::restoreStoredCookies();
        EXPECT_TRUE(log.contains(QStringLiteral("Could not read the browser's stored cookies"))) << log.lines().join(QLatin1Char('\n')).toStdString();
        // The damaged and the locked file both hold a cookie for this host, so an empty answer
        // means nothing was taken from them.
        EXPECT_EQ(jarCookiesFor("http://unusable.test/video.mp4"), "");
        EXPECT_EQ(contentsOf(path), before);
        EXPECT_TRUE(ZRStoredBrowserCookies::read(path).problem.has_value());

        if (!heldConnection.isEmpty()) {
            // The temporary handle is gone by the end of this statement, so the connection can be
            // removed on the next one.
            QSqlDatabase::database(heldConnection).close();
            QSqlDatabase::removeDatabase(heldConnection);
            heldConnection.clear();
        }
    }
    EXPECT_FALSE(ZRWebProfile::exists());
}
