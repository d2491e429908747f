/*
 * Collects the application's identity, version, build type and executable checksum as titled
 * items, reading them afresh on each call to stateItems.
 */
#include "ZRCore/ZRApplicationStateProvider.h"

#include "ZRCore/ZRAppSetup.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>

QList<ZRApplicationStateItem> ZRBasicApplicationStateProvider::stateItems() const
{
    return {
        { QStringLiteral("Application"), false, ZRAppSetup::applicationIdentifier() },
        { QStringLiteral("Version"), false, QCoreApplication::applicationVersion() },
        { QStringLiteral("Build"), false, ZRAppSetup::buildType() },
        createBinaryMD5sApplicationStateItem(),
    };
}

ZRApplicationStateItem ZRBasicApplicationStateProvider::createBinaryMD5sApplicationStateItem()
{
    const QString path = QCoreApplication::applicationFilePath();
    QFile binary(path);
    // Stays in place when the executable cannot be opened, so the item is still present in the
    // list.
    QString value = QStringLiteral("unknown");
    if (binary.open(QIODevice::ReadOnly)) {
        QCryptographicHash hash(QCryptographicHash::Md5);
        // Hashes from the open file, so the executable need not be held in memory as one block.
        hash.addData(&binary);
        value = QFileInfo(path).fileName() + QStringLiteral(": ") + QString::fromLatin1(hash.result().toHex());
    }
    return { QStringLiteral("Binary MD5s"), false, value };
}
