/*
 * Stores finished downloads in an SQLite file and answers duplicate checks, searches and removals
 * from it. Statements on the records go through Private::execute(), which runs them on the calling
 * thread's own connection from database(). That connection is opened on first use, and the schema
 * is brought up to date before the first statement runs. Each row also keeps a normalised address
 * for finding duplicates and folded texts for the search, so writing and looking up must derive
 * them with the same functions. Successful changes emit recordsChanged() after the statement or
 * its transaction is done.
 */
#include "TrovikCore/history/ZRCompletedDownloadsController.h"

#include "TrovikCore/history/ZRHistoryFileCheck.h"
#include "ZRCore/ZRLog.h"
#include "ZRCore/ZRStandardLocations.h"

#include <QDir>
#include <QFileInfo>
#include <QMutex>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <atomic>
#include <utility>

namespace {
// Each entry brings the schema from its index to the next version; append, never edit.
const QList<QStringList>& migrations()
{
    // The index is the user_version a file must have for the step to run: a new file, at 0, runs
    // both steps, a file at 1 only the second.
    static const QList<QStringList> steps = {
        {
            QStringLiteral("CREATE TABLE completed_downloads ("
                           " id INTEGER PRIMARY KEY AUTOINCREMENT,"
                           " url TEXT NOT NULL,"
                           " normalized_url TEXT NOT NULL,"
                           " title TEXT,"
                           " file_path TEXT,"
                           " date_completed INTEGER NOT NULL,"
                           " file_size INTEGER NOT NULL DEFAULT -1,"
                           " duration REAL NOT NULL DEFAULT 0,"
                           " format TEXT,"
                           " thumbnail_url TEXT,"
                           " referer_url TEXT,"
                           " width INTEGER NOT NULL DEFAULT 0,"
                           " height INTEGER NOT NULL DEFAULT 0,"
                           " preview_image BLOB)"),
            QStringLiteral("CREATE INDEX completed_downloads_by_url ON completed_downloads (normalized_url)"),
            QStringLiteral("CREATE INDEX completed_downloads_by_date ON completed_downloads (date_completed)"),
        },
        {
            // Title and page address folded for the search; filled in C++ after this step.
            QStringLiteral("ALTER TABLE completed_downloads ADD COLUMN folded_title TEXT"),
            QStringLiteral("ALTER TABLE completed_downloads ADD COLUMN folded_address TEXT"),
            // Covers the listing and the search, in order, without reading the preview images.
            QStringLiteral("CREATE INDEX completed_downloads_search ON completed_downloads"
                           " (date_completed DESC, id DESC, folded_title, folded_address)"),
        },
    };
    return steps;
}

const QString selectColumns = QStringLiteral(
    "SELECT id, url, title, file_path, date_completed, file_size, duration, format, thumbnail_url,"
    " referer_url, width, height, preview_image FROM completed_downloads");
// The id settles the order of records completed in the same millisecond.
const QString newestFirst = QStringLiteral(" ORDER BY date_completed DESC, id DESC");
const QString insertRecord = QStringLiteral(
    "INSERT INTO completed_downloads (url, normalized_url, title, file_path, date_completed, file_size, duration,"
    " format, thumbnail_url, referer_url, width, height, preview_image, folded_title, folded_address)"
    " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");

std::atomic<quint64> instanceCounter { 0 };
std::atomic<quint64> threadCounter { 0 };

// Unlike a thread id, never reused by a later thread, so a connection of a finished
// thread is never handed to a new one.
quint64 currentThreadSerial()
{
    thread_local const quint64 serial = ++threadCounter;
    return serial;
}

// Binds empty text as a typed NULL, so a missing title and an empty one are stored alike;
// recordFrom() reads both back as empty text.
QVariant nullableText(const QString& text)
{
    return text.isEmpty() ? QVariant(QMetaType::fromType<QString>()) : QVariant(text);
}

QVariant nullableURL(const QUrl& url)
{
    return url.isEmpty() ? QVariant(QMetaType::fromType<QString>()) : QVariant(url.toString(QUrl::FullyEncoded));
}

QUrl urlFrom(const QVariant& value)
{
    return value.isNull() ? QUrl() : QUrl::fromEncoded(value.toString().toUtf8());
}

// Reads by position, so the numbers must follow the column order in selectColumns: 4, for example,
// is date_completed in milliseconds since 1970.
ZRCompletedDownloadRecord recordFrom(const QSqlQuery& query)
{
    ZRCompletedDownloadRecord record;
    record.id = query.value(0).toLongLong();
    record.url = urlFrom(query.value(1));
    record.title = query.value(2).toString();
    record.filePath = query.value(3).toString();
    record.dateCompleted = QDateTime::fromMSecsSinceEpoch(query.value(4).toLongLong());
    record.fileSize = query.value(5).toLongLong();
    record.duration = query.value(6).toDouble();
    record.format = query.value(7).toString();
    record.thumbnailURL = urlFrom(query.value(8));
    record.refererURL = urlFrom(query.value(9));
    record.width = query.value(10).toInt();
    record.height = query.value(11).toInt();
    record.previewImage = query.value(12).toByteArray();
    return record;
}

QString addressForSearch(const QUrl& url)
{
    // The readable form, not the encoded one stored in url, so that a word with an accent is found
    // as the user types it and not as %C3%A9.
    return url.toString();
}

// LIKE's own wildcards in the user's text match only themselves.
QString likePattern(const QString& text)
{
    // Folding comes first because it can itself produce a wildcard: a full-width percent sign
    // becomes a plain one. The backslash is escaped before the other two, or the backslashes added
    // for them would be doubled. The text 50%_A ends up as %50\%\_a%.
    QString escaped = ZRCompletedDownloadsController::foldedForSearch(text);
    escaped.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    escaped.replace(QLatin1Char('%'), QStringLiteral("\\%"));
    escaped.replace(QLatin1Char('_'), QStringLiteral("\\_"));
    return QLatin1Char('%') + escaped + QLatin1Char('%');
}

// Has two placeholders, so the same pattern must be bound twice.
const QString filterClause = QStringLiteral(" WHERE folded_title LIKE ? ESCAPE '\\' OR folded_address LIKE ? ESCAPE '\\'");

QVariantList insertValues(const ZRCompletedDownloadRecord& stored)
{
    // Values are bound by position: keep these fifteen in the order of the columns in
    // insertRecord.
    return { stored.url.toString(QUrl::FullyEncoded), ZRCompletedDownloadsController::normalizedURLString(stored.url),
        nullableText(stored.title), nullableText(stored.filePath), stored.dateCompleted.toMSecsSinceEpoch(),
        stored.fileSize, stored.duration, nullableText(stored.format), nullableURL(stored.thumbnailURL),
        nullableURL(stored.refererURL), stored.width, stored.height,
        stored.previewImage.isEmpty() ? QVariant(QMetaType::fromType<QByteArray>()) : QVariant(stored.previewImage),
        ZRCompletedDownloadsController::foldedForSearch(stored.title),
        ZRCompletedDownloadsController::foldedForSearch(addressForSearch(stored.url)) };
}

ZRCompletedDownloadRecord prepared(const ZRCompletedDownloadRecord& record)
{
    ZRCompletedDownloadRecord stored = record;
    // The lists sort by this date, so a record without a valid one takes the present time.
    if (!stored.dateCompleted.isValid())
        stored.dateCompleted = QDateTime::currentDateTime();
    return stored;
}
} // namespace

// Holds what all threads share. The path and the prefix are set in the constructor before any
// query; the mutex guards the connection names and the two flags.
class ZRCompletedDownloadsController::Private {
public:
    QString databasePath;
    QString connectionPrefix;
    QMutex mutex;
    QStringList connectionNames;
    bool schemaReady = false;
    // Set with the first logged failure to open or read the file, so that later calls do not log
    // it again.
    bool reportedFailure = false;

    // This thread's open connection, or an invalid one when the file cannot be opened.
    QSqlDatabase database();
    std::optional<QSqlQuery> execute(const QString& sql, const QVariantList& values = {});

private:
    bool prepareSchema(QSqlDatabase& database);
    static void fillFoldedColumns(QSqlDatabase& database);
};

QSqlDatabase ZRCompletedDownloadsController::Private::database()
{
    // Connection names are global in Qt, and a connection belongs to one thread. The prefix
    // separates controllers and the serial separates threads: the third thread counted, using the
    // second controller, gets ZRCompletedDownloads-2-3.
    const QString name = connectionPrefix + QString::number(currentThreadSerial());
    QSqlDatabase database;
    if (QSqlDatabase::contains(name)) {
        database = QSqlDatabase::database(name, false);
    } else {
        database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        database.setDatabaseName(databasePath);
        // Wait up to five seconds for a lock held by another connection instead of failing at
        // once.
        database.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000"));
        QMutexLocker locker(&mutex);
        connectionNames.append(name);
    }
    if (!database.isOpen()) {
        if (!database.open()) {
            QMutexLocker locker(&mutex);
            if (!std::exchange(reportedFailure, true))
                ZRLog(QStringLiteral("Failed to open the history at ") + databasePath + QStringLiteral(": ")
                      + database.lastError().text());
            return {};
        }
        QSqlQuery pragma(database);
        // With the write-ahead log, readers can go on while another connection writes. The
        // synchronous setting is not stored in the file, so each newly opened connection needs it.
        pragma.exec(QStringLiteral("PRAGMA journal_mode = WAL"));
        pragma.exec(QStringLiteral("PRAGMA synchronous = NORMAL"));
    }
    // Held while the schema is prepared, so two threads cannot run the same step. prepareSchema()
    // must therefore not call database() or execute(), which would lock this mutex a second time
    // and hang. After a failure schemaReady stays false and the next call tries again.
    QMutexLocker locker(&mutex);
    if (!schemaReady)
        schemaReady = prepareSchema(database);
    return schemaReady ? database : QSqlDatabase();
}

bool ZRCompletedDownloadsController::Private::prepareSchema(QSqlDatabase& database)
{
    QSqlQuery query(database);
    if (!query.exec(QStringLiteral("PRAGMA user_version")) || !query.next()) {
        if (!std::exchange(reportedFailure, true))
            ZRLog(QStringLiteral("Failed to read the history at ") + databasePath + QStringLiteral(": ")
              + query.lastError().text());
        return false;
    }
    const int version = query.value(0).toInt();
    const int current = int(migrations().size());
    if (version > current) {
        ZRLog(QStringLiteral("The history was written by a newer version (schema ") + QString::number(version)
              + QStringLiteral("); using it as it is."));
        return true;
    }
    for (int step = version; step < current; ++step) {
        // The statements of a step and its new version number are committed together. SQLite also
        // rolls back table changes, so a failed step leaves the file at the version before it and
        // can be repeated.
        database.transaction();
        bool ok = true;
        for (const QString& statement : migrations().at(step))
            ok = ok && query.exec(statement);
        // PRAGMA takes no bound parameters; the value is our own constant.
        ok = ok && query.exec(QStringLiteral("PRAGMA user_version = %1").arg(step + 1));
        if (!ok || !database.commit()) {
            ZRLog(QStringLiteral("Failed to prepare the history at ") + databasePath + QStringLiteral(": ")
                  + query.lastError().text());
            database.rollback();
            return false;
        }
        // Index 1 is the step that adds the folded columns. In a new file the table is still empty
        // and nothing needs filling.
        if (step == 1)
            fillFoldedColumns(database);
    }
    return true;
}

// SQL has no equal of foldedForSearch(), so older rows are read, folded here and written back. One
// transaction for all of them spares a commit for each row.
void ZRCompletedDownloadsController::Private::fillFoldedColumns(QSqlDatabase& database)
{
    QSqlQuery rows(database);
    rows.setForwardOnly(true);
    if (!rows.exec(QStringLiteral("SELECT id, title, url FROM completed_downloads WHERE folded_title IS NULL")))
        return;
    database.transaction();
    QSqlQuery update(database);
    update.prepare(QStringLiteral("UPDATE completed_downloads SET folded_title = ?, folded_address = ? WHERE id = ?"));
    while (rows.next()) {
        update.addBindValue(foldedForSearch(rows.value(1).toString()));
        update.addBindValue(foldedForSearch(addressForSearch(urlFrom(rows.value(2)))));
        update.addBindValue(rows.value(0));
        update.exec();
    }
    database.commit();
}

// Returns a query that has run and stands before its first row, so callers use next() to reach
// data. Nullopt means that no connection was available or the statement failed.
std::optional<QSqlQuery> ZRCompletedDownloadsController::Private::execute(const QString& sql, const QVariantList& values)
{
    QSqlDatabase connection = database();
    if (!connection.isValid())
        return std::nullopt;
    QSqlQuery query(connection);
    // Rows are read once, in order; this keeps Qt from caching them, preview images included.
    query.setForwardOnly(true);
    if (!query.prepare(sql)) {
        ZRLog(QStringLiteral("History query failed: ") + query.lastError().text());
        return std::nullopt;
    }
    for (const QVariant& value : values)
        query.addBindValue(value);
    if (!query.exec()) {
        ZRLog(QStringLiteral("History query failed: ") + query.lastError().text());
        return std::nullopt;
    }
    return query;
}

ZRCompletedDownloadsController& ZRCompletedDownloadsController::shared()
{
    static ZRCompletedDownloadsController* instance
        = new ZRCompletedDownloadsController(ZRStandardLocations::dataDirectory() + QStringLiteral("/history.sqlite"));
    return *instance;
}

ZRCompletedDownloadsController::ZRCompletedDownloadsController(const QString& databasePath, QObject* parent)
    : QObject(parent)
    , d(std::make_unique<Private>())
{
    d->databasePath = databasePath;
    d->connectionPrefix = QStringLiteral("ZRCompletedDownloads-%1-").arg(++instanceCounter);
    // SQLite creates a missing file but not its folder. The check comes before this controller
    // opens its first connection, since it may need to move the file. Opening the database now
    // prepares the schema early; if that fails, a later call tries again.
    QDir().mkpath(QFileInfo(databasePath).absolutePath());
    ZRHistoryFileCheck::setAsideIfUnusable(databasePath);
    d->database();
}

ZRCompletedDownloadsController::~ZRCompletedDownloadsController()
{
    // Removes the connections of every thread that used this controller, so no thread may still be
    // inside a call or hold a query from it.
    QMutexLocker locker(&d->mutex);
    for (const QString& name : std::as_const(d->connectionNames))
        QSqlDatabase::removeDatabase(name);
}

std::optional<ZRCompletedDownloadRecord> ZRCompletedDownloadsController::addRecord(const ZRCompletedDownloadRecord& record)
{
    ZRCompletedDownloadRecord stored = prepared(record);
    const auto query = d->execute(insertRecord, insertValues(stored));
    if (!query)
        return std::nullopt;
    // The returned copy carries the new id and, where the caller gave no valid date, the one
    // filled in by prepared().
    stored.id = query->lastInsertId().toLongLong();
    Q_EMIT recordsChanged();
    return stored;
}

bool ZRCompletedDownloadsController::addRecords(const QList<ZRCompletedDownloadRecord>& records)
{
    if (records.isEmpty())
        return true;
    QSqlDatabase connection = d->database();
    // execute() finds this same connection by the thread's name, so the inserts below belong to
    // this transaction. One failed insert undoes the whole batch, and listeners get a single
    // signal for a successful one.
    if (!connection.isValid() || !connection.transaction())
        return false;
    for (const ZRCompletedDownloadRecord& record : records) {
        if (!d->execute(insertRecord, insertValues(prepared(record)))) {
            connection.rollback();
            return false;
        }
    }
    if (!connection.commit()) {
        connection.rollback();
        return false;
    }
    Q_EMIT recordsChanged();
    return true;
}

bool ZRCompletedDownloadsController::wasDownloaded(const QUrl& url) const
{
    return findDuplicity(url).has_value();
}

std::optional<ZRCompletedDownloadRecord> ZRCompletedDownloadsController::findDuplicity(const QUrl& url) const
{
    // An empty address has no duplicate, whatever is stored.
    if (url.isEmpty())
        return std::nullopt;
    // Of several downloads of the same address, the newest is returned.
    auto query = d->execute(selectColumns + QStringLiteral(" WHERE normalized_url = ?") + newestFirst
                                + QStringLiteral(" LIMIT 1"),
                            { normalizedURLString(url) });
    if (!query || !query->next())
        return std::nullopt;
    return recordFrom(*query);
}

QList<ZRCompletedDownloadRecord> ZRCompletedDownloadsController::records() const
{
    QList<ZRCompletedDownloadRecord> result;
    auto query = d->execute(selectColumns + newestFirst);
    // A failed query gives an empty list, the same as an empty history.
    while (query && query->next())
        result.append(recordFrom(*query));
    return result;
}

QList<qint64> ZRCompletedDownloadsController::recordIDs(const QString& filter) const
{
    QList<qint64> ids;
    // The filter is folded like the stored columns: "Été" searches for %ete%. An empty filter
    // skips the matching and lists every id.
    const QString pattern = likePattern(filter);
    auto query = filter.isEmpty()
        ? d->execute(QStringLiteral("SELECT id FROM completed_downloads") + newestFirst)
        : d->execute(QStringLiteral("SELECT id FROM completed_downloads") + filterClause + newestFirst, { pattern, pattern });
    while (query && query->next())
        ids.append(query->value(0).toLongLong());
    return ids;
}

// Records come in the database's order, not that of the ids. An unknown id is left out and a
// repeated one gives a single record. SQLite limits the parameters of one statement, so ask for a
// long list in portions.
QList<ZRCompletedDownloadRecord> ZRCompletedDownloadsController::recordsWithIDs(const QList<qint64>& ids) const
{
    QList<ZRCompletedDownloadRecord> result;
    if (ids.isEmpty())
        return result;
    QStringList marks;
    QVariantList values;
    for (qint64 id : ids) {
        marks.append(QStringLiteral("?"));
        values.append(id);
    }
    // Only question marks enter the SQL text: three ids give IN (?,?,?).
    auto query = d->execute(selectColumns + QStringLiteral(" WHERE id IN (") + marks.join(QLatin1Char(',')) + QLatin1Char(')'), values);
    while (query && query->next())
        result.append(recordFrom(*query));
    return result;
}

bool ZRCompletedDownloadsController::removeRecords(const QList<qint64>& ids)
{
    QSqlDatabase connection = d->database();
    if (!connection.isValid())
        return false;
    connection.transaction();
    int removed = 0;
    for (qint64 id : ids) {
        // Runs on the connection that opened the transaction above, so a failure at any id brings
        // back the rows already deleted.
        const auto query = d->execute(QStringLiteral("DELETE FROM completed_downloads WHERE id = ?"), { id });
        if (!query) {
            connection.rollback();
            return false;
        }
        removed += query->numRowsAffected();
    }
    if (!connection.commit()) {
        connection.rollback();
        return false;
    }
    // Ids that match no row are no error: the result is still true, but nothing is signalled when
    // no row went away.
    if (removed > 0)
        Q_EMIT recordsChanged();
    return true;
}

bool ZRCompletedDownloadsController::removeAllRecords()
{
    if (!d->execute(QStringLiteral("DELETE FROM completed_downloads")))
        return false;
    // Sent even when the table was already empty, unlike in removeRecords().
    Q_EMIT recordsChanged();
    return true;
}

QString ZRCompletedDownloadsController::foldedForSearch(const QString& text)
{
    // Compatibility decomposition splits an accented letter into the letter and its mark and the
    // loop drops the mark, so "Café" becomes "cafe". Results are stored in the folded columns:
    // after a change here, old rows match reliably only once a new migration refills them.
    const QString decomposed = text.normalized(QString::NormalizationForm_KD);
    QString folded;
    folded.reserve(decomposed.size());
    for (const QChar c : decomposed) {
        const QChar::Category category = c.category();
        if (category != QChar::Mark_NonSpacing && category != QChar::Mark_SpacingCombining && category != QChar::Mark_Enclosing)
            folded.append(c);
    }
    return folded.toCaseFolded();
}

QString ZRCompletedDownloadsController::normalizedURLString(const QUrl& url)
{
    // The fragment is never sent to the server, so addresses that differ only in it count as one
    // download. A bare host and the same host followed by /#top give the same key.
    QUrl normalized = url.adjusted(QUrl::RemoveFragment);
    // An empty path and "/" name the same resource; other trailing slashes may not.
    if (normalized.path().isEmpty() && !normalized.host().isEmpty())
        normalized.setPath(QStringLiteral("/"));
    // Full encoding gives one key whether a letter such as é came as typed or as %C3%A9. The key
    // is stored in normalized_url, so a change to these rules also needs a migration for the old
    // rows.
    return normalized.toString(QUrl::FullyEncoded);
}
