/*
 * Carries an older edition's files and preferences over to this one, a single time.
 * performIfNecessary() checks a stored flag, copies the support folder, imports the old property
 * list unless this is the subscription edition, and then sets the flag. The two helpers return
 * whether a source was found, not whether it was carried over; failures show only in the log.
 */
#include "utils/SandboxMigration.h"

#include "ZRApplicationPreferences.h"
#include "ZRCore/ZRAppSetup.h"
#include "ZRCore/ZRLog.h"
#include "ZRCore/ZRPropertyList.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <optional>

namespace {
// Names the old support folder and, with ".plist" added, the old preferences file.
const QString legacyFolderName = QStringLiteral("com.maroveld.Trovik-3");

// Copies the whole folder; fails when the source is missing or the destination already exists.
std::optional<QString> copyFolder(const QString& source, const QString& destination)
{
    if (!QFileInfo(source).isDir())
        return QStringLiteral("the folder does not exist");
    // Even an empty folder at the destination stops the copy, so nothing there is mixed with old
    // files.
    if (QFileInfo::exists(destination))
        return QStringLiteral("the destination already exists");
    if (!QDir().mkpath(destination))
        return QStringLiteral("the destination cannot be created");
    // Hidden entries are included. Symbolic links are neither copied nor followed, so the walk
    // stays inside the source.
    QDirIterator entries(source, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot | QDir::NoSymLinks,
        QDirIterator::Subdirectories);
    const QDir sourceRoot(source);
    while (entries.hasNext()) {
        const QFileInfo entry(entries.next());
        // The path below the source is kept: with source /a/old and destination /b/new,
        // /a/old/x/y.txt goes to /b/new/x/y.txt.
        const QString target = destination + QLatin1Char('/') + sourceRoot.relativeFilePath(entry.filePath());
        const bool copied = entry.isDir() ? QDir().mkpath(target) : QFile::copy(entry.filePath(), target);
        // The first failure ends the walk, and what was copied before it stays in place.
        if (!copied)
            return QStringLiteral("could not copy ") + entry.filePath();
    }
    return std::nullopt;
}

void logFailure(const QString& source, const QString& destination, const QString& error)
{
    ZRLog(QStringLiteral("Failed to migrate %1 to %2: %3").arg(source, destination, error));
}
} // namespace

SandboxMigration::Roots SandboxMigration::Roots::current()
{
    // The older edition kept its files under the user's own home.
    return { QDir::homePath(), QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation),
        ZRAppSetup::applicationIdentifier() };
}

void SandboxMigration::performIfNecessary(const Roots& roots) { performIfNecessary(roots, ZRPreferences::shared()); }

void SandboxMigration::performIfNecessary(const Roots& roots, ZRPreferences& store)
{
    if (ZRApplicationPreferences::didPerformSandboxMigration.get(store))
        return;
    const bool subscriptionEdition = roots.applicationIdentifier.endsWith(QStringLiteral("-tessim"));
    // Called in its own statement so that the short-circuiting condition below cannot skip it.
    // There, migratePreferences() stands left of the "or" and so runs even when a folder was
    // found.
    const bool foundFolder = copySupportFolder(roots, subscriptionEdition);
    if (!subscriptionEdition && (migratePreferences(roots, store) || foundFolder))
        ZRLog(QStringLiteral("Sandbox migration performed."));
    // Never tried again, whether it worked or not.
    store.perform([&store] { ZRApplicationPreferences::didPerformSandboxMigration.set(true, store); });
}

bool SandboxMigration::copySupportFolder(const Roots& roots, bool subscriptionEdition)
{
    // The subscription edition looks for a folder under its own identifier, the other one under
    // the legacy name; both copy to a folder named after the current identifier.
    const QString folderName = subscriptionEdition ? roots.applicationIdentifier : legacyFolderName;
    const QString source = roots.legacyHome + QStringLiteral("/Library/Application Support/") + folderName;
    if (!QFileInfo::exists(source))
        return false;
    const QString destination = roots.applicationSupport + QLatin1Char('/') + roots.applicationIdentifier;
    if (const std::optional<QString> error = copyFolder(source, destination))
        logFailure(source, destination, *error);
    // Also reached after a failed copy, since the result only says that there was a folder.
    return true;
}

bool SandboxMigration::migratePreferences(const Roots& roots, ZRPreferences& store)
{
    const QString source = roots.legacyHome + QStringLiteral("/Library/Preferences/") + legacyFolderName + QStringLiteral(".plist");
    if (!QFileInfo::exists(source))
        return false;
    const ZRPropertyList::Result result = ZRPropertyList::readFile(source);
    if (!result.ok()) {
        logFailure(source, store.fileName(), result.error);
        // An unreadable file still counts as found.
        return true;
    }
    // A property list may hold an array or a plain value at the top, which would offer no keys to
    // store.
    if (result.value.typeId() != QMetaType::QVariantMap) {
        logFailure(source, store.fileName(), QStringLiteral("the top level is not a dictionary"));
        return true;
    }
    const QVariantMap values = result.value.toMap();
    // Entries are taken over under their old keys, with no filtering or renaming.
    for (auto entry = values.cbegin(); entry != values.cend(); ++entry)
        store.set(entry.key(), entry.value());
    store.synchronize();
    return true;
}
