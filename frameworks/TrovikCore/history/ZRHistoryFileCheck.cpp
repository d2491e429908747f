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
            QSqlQuery query(database);
            if (!query.exec(QStringLiteral("PRAGMA quick_check")) || !query.next())
                problem = damage(query.lastError());
            else if (const QString answer = query.value(0).toString(); answer != QLatin1String("ok"))
                problem = answer;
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
