#include "TrovikCore/history/ZRHistoryFileCheck.h"

#include "ZRCore/ZRDamagedFile.h"
#include "ZRCore/ZRLog.h"

#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>

namespace {
const QByteArray sqliteHeader("SQLite format 3\0", 16);
const QStringList probes {
    QStringLiteral("PRAGMA user_version"),
    QStringLiteral("SELECT name FROM sqlite_master"),
    QStringLiteral("SELECT max(id) FROM completed_downloads"),
    QStringLiteral("SELECT id FROM completed_downloads ORDER BY date_completed DESC LIMIT 1"),
    QStringLiteral("SELECT id FROM completed_downloads WHERE normalized_url = ''"),
};
const QStringList journalSuffixes { QStringLiteral("-wal"), QStringLiteral("-shm"), QStringLiteral("-journal") };

// Only a verdict of damage counts: a busy or unreadable database is not set aside.
std::optional<QString> damage(const QSqlError& error)
{
    static const QStringList damagedCodes { QStringLiteral("11"), QStringLiteral("26") }; // SQLITE_CORRUPT, SQLITE_NOTADB
    return damagedCodes.contains(error.nativeErrorCode()) ? std::optional<QString>(error.text()) : std::nullopt;
}

std::optional<QString> integrityProblem(const QString& path)
{
    const QString name = QStringLiteral("ZRHistoryFileCheck-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    std::optional<QString> problem;
    {
        QSqlDatabase database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        database.setDatabaseName(path);
        database.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000"));
        if (!database.open()) {
            problem = damage(database.lastError());
        } else {
            // The schema and the roots of the table and its indexes, not every page: a full check
            // of a large history would hold up each launch.
            QSqlQuery query(database);
            for (const QString& probe : probes) {
                if (!query.exec(probe)) {
                    problem = damage(query.lastError());
                    break;
                }
                while (query.next()) { }
            }
        }
        database.close();
    }
    QSqlDatabase::removeDatabase(name);
    return problem;
}
} // namespace

std::optional<QString> ZRHistoryFileCheck::problem(const QString& path)
{
    const QFileInfo info(path);
    if (info.isSymLink())
        return QStringLiteral("it is a symbolic link");
    if (!info.exists())
        return std::nullopt;
    if (!info.isFile())
        return QStringLiteral("it is not a file");
    if (info.size() == 0)
        return std::nullopt;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt; // unreadable is reported when the history is opened
    if (file.read(sqliteHeader.size()) != sqliteHeader)
        return QStringLiteral("file is not a database");
    file.close();
    return integrityProblem(path);
}

void ZRHistoryFileCheck::setAsideIfUnusable(const QString& path)
{
    const std::optional<QString> reason = problem(path);
    if (!reason)
        return;
    const std::optional<QString> aside = ZRDamagedFile::setAside(path);
    // The journal files belong to the history set aside; a new one must not replay them.
    for (const QString& suffix : journalSuffixes)
        if (const QFileInfo journal(path + suffix); journal.exists() || journal.isSymLink())
            ZRDamagedFile::setAside(journal.filePath());
    ZRLog(QStringLiteral("The history at %1 cannot be used (%2); %3, starting a new history")
              .arg(path, *reason, aside ? QStringLiteral("moved it to ") + *aside : QStringLiteral("could not move it aside")));
}
