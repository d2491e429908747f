/*
 * Appends usage events to a local file, one compact JSON object per line, while the preference
 * allows it. The shared instance comes from a slot typed with a subclass that only supplies the
 * default path. The file is opened and closed for each event, so no handle stays open between
 * calls.
 */
#include "PlomtideCore/PTAnalytics.h"

#include "Platform/SharedInstance.h"
#include "ZRCore/ZRLog.h"
#include "ZRCore/ZRStandardLocations.h"

#include <QDateTime>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

namespace {
// The sink at its usual place in the data folder.
class DefaultAnalytics : public PTAnalytics {
public:
    DefaultAnalytics()
        : PTAnalytics(defaultFilePath())
    {
    }
};

using Slot = Platform::SharedInstance<PTAnalytics, DefaultAnalytics>;
} // namespace

PTAnalytics& PTAnalytics::shared() { return Slot::get(); }

void PTAnalytics::setShared(std::unique_ptr<PTAnalytics> analytics) { Slot::set(std::move(analytics)); }

PTAnalytics::PTAnalytics(QString filePath)
    : m_filePath(std::move(filePath))
{
}

QString PTAnalytics::defaultFilePath() { return ZRStandardLocations::dataDirectory() + QStringLiteral("/analytics.jsonl"); }

bool PTAnalytics::reportEvent(const QString& name, const QVariantMap& properties)
{
    // The preference is read on each call, so switching it off takes effect with the next event.
    if (!isEnabled() || name.isEmpty())
        return false;

    QJsonObject entry {
        { QStringLiteral("event"), name },
        { QStringLiteral("date"), QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs) },
    };
    // Readers must treat this key as optional: it is absent when an event has no properties.
    if (!properties.isEmpty())
        entry.insert(QStringLiteral("properties"), QJsonObject::fromVariantMap(properties));

    // Appending one short line at a time keeps every earlier line intact if we stop midway.
    QFile file(m_filePath);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text)) {
        ZRLog(QStringLiteral("Could not open the analytics file: ") + file.errorString());
        return false;
    }
    // Compact JSON escapes line breaks inside strings, so one event stays on one line.
    const QByteArray line = QJsonDocument(entry).toJson(QJsonDocument::Compact) + '\n';
    return file.write(line) == line.size();
}
