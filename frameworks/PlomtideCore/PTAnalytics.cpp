#include "PlomtideCore/PTAnalytics.h"

#include "ZRCore/ZRLog.h"
#include "ZRCore/ZRStandardLocations.h"

#include <QDateTime>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

namespace {
std::unique_ptr<PTAnalytics>& sharedInstance()
{
    static std::unique_ptr<PTAnalytics> instance;
    return instance;
}
} // namespace

PTAnalytics& PTAnalytics::shared()
{
    std::unique_ptr<PTAnalytics>& instance = sharedInstance();
    if (!instance)
        instance = std::make_unique<PTAnalytics>(defaultFilePath());
    return *instance;
}

void PTAnalytics::setShared(std::unique_ptr<PTAnalytics> analytics) { sharedInstance() = std::move(analytics); }

PTAnalytics::PTAnalytics(QString filePath)
    : m_filePath(std::move(filePath))
{
}

QString PTAnalytics::defaultFilePath() { return ZRStandardLocations::dataDirectory() + QStringLiteral("/analytics.jsonl"); }

bool PTAnalytics::reportEvent(const QString& name, const QVariantMap& properties)
{
    if (!isEnabled() || name.isEmpty())
        return false;

    QJsonObject entry {
        { QStringLiteral("event"), name },
        { QStringLiteral("date"), QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs) },
    };
    if (!properties.isEmpty())
        entry.insert(QStringLiteral("properties"), QJsonObject::fromVariantMap(properties));

    // Appending one short line at a time keeps every earlier line intact if we stop midway.
    QFile file(m_filePath);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text)) {
        ZRLog(QStringLiteral("Could not open the analytics file: ") + file.errorString());
        return false;
    }
    const QByteArray line = QJsonDocument(entry).toJson(QJsonDocument::Compact) + '\n';
    return file.write(line) == line.size();
}
