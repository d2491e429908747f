/*
 * Keeps the list of left-out prompts in memory and mirrors it as a JSON array on disk. The
 * constructor reads the file once through load(), where parse() accepts it whole or not at all.
 * Each later change goes through didChange(), which saves the whole list, then emits changed(),
 * then runs the handler. SuppressedActionsLog() appends to the shared instance, which is created
 * on first use and never deleted.
 */
#include "TrovikCore/history/SuppressedActionsLogManager.h"

#include "ZRCore/ZRAtomicFile.h"
#include "ZRCore/ZRLog.h"
#include "ZRCore/ZRStandardLocations.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <optional>

namespace {
const QString urlKey = QStringLiteral("url");
const QString typeKey = QStringLiteral("type");
// Far more than a run in automated mode leaves; a larger file is not ours.
constexpr qint64 maxFileSize = 8 * 1024 * 1024;

std::optional<SuppressedAction> actionFrom(const QJsonValue& value)
{
    const QJsonObject object = value.toObject();
    const QUrl url(object.value(urlKey).toString(), QUrl::StrictMode);
    // A type that is missing, or is text such as "2", becomes -1 and fails the range check below.
    const int type = object.value(typeKey).toInt(-1);
    if (!value.isObject() || (!url.isEmpty() && !url.isValid()) || type < 0 || type > SuppressedAction::lastActionType)
        return std::nullopt;
    const auto actionType = SuppressedAction::ActionType(type);
    // An empty address is judged by its type: QueueReset (3) is accepted without one, Login (1) is
    // refused.
    if (url.isEmpty() && SuppressedAction::needsLink(actionType))
        return std::nullopt;
    return SuppressedAction { url, actionType };
}

// Nullopt when the file is not a log this program wrote.
std::optional<QList<SuppressedAction>> parse(QFile& file)
{
    if (file.size() > maxFileSize)
        return std::nullopt;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
    if (error.error != QJsonParseError::NoError || !document.isArray())
        return std::nullopt;
    QList<SuppressedAction> actions;
    for (const QJsonValue& value : document.array()) {
        const std::optional<SuppressedAction> action = actionFrom(value);
        // One bad entry refuses the whole file. Skipping it would let the next save() overwrite
        // the file without that entry.
        if (!action)
            return std::nullopt;
        actions.append(*action);
    }
    return actions;
}
} // namespace

SuppressedActionsLogManager& SuppressedActionsLogManager::shared()
{
    static auto* instance = new SuppressedActionsLogManager(ZRStandardLocations::dataDirectory() + QStringLiteral("/suppressed-actions.json"));
    return *instance;
}

SuppressedActionsLogManager::SuppressedActionsLogManager(const QString& filePath, QObject* parent)
    : QObject(parent)
    , m_filePath(filePath)
{
    load();
}

void SuppressedActionsLogManager::load()
{
    QFile file(m_filePath);
    if (!file.exists())
        return;
    // Stays empty when the file cannot be opened as well as when parse() refuses it, so both cases
    // lead to setting the file aside.
    std::optional<QList<SuppressedAction>> actions;
    if (file.open(QIODevice::ReadOnly))
        actions = parse(file);
    // Closed before the rename below, which some systems refuse for an open file.
    file.close();
    if (actions) {
        m_actions = *actions;
        return;
    }
    // Kept beside the log for a look later; the next change writes a fresh one.
    const QString setAside = m_filePath + QStringLiteral(".damaged-") + QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMddHHmmss"));
    const bool moved = QFile::rename(m_filePath, setAside);
    ZRLog(QStringLiteral("The suppressed-actions log %1 could not be read; %2, the log starts empty")
              .arg(m_filePath, moved ? QStringLiteral("set aside as ") + setAside : QStringLiteral("it could not be moved aside")));
}

void SuppressedActionsLogManager::save() const
{
    QJsonArray array;
    for (const SuppressedAction& action : m_actions)
        array.append(QJsonObject { { urlKey, action.url.toString(QUrl::FullyEncoded) }, { typeKey, int(action.type) } });
    QDir().mkpath(QFileInfo(m_filePath).absolutePath());
    QString error;
    // When the write fails, the list in memory keeps the change, and the next change writes the
    // whole list again.
    if (!ZRAtomicFile::write(m_filePath, QJsonDocument(array).toJson(QJsonDocument::Compact), &error))
        ZRLog(QStringLiteral("Could not write the suppressed-actions log: ") + error);
}

void SuppressedActionsLogManager::didChange()
{
    save();
    emit changed();
    if (m_changeHandler)
        m_changeHandler();
}

void SuppressedActionsLogManager::append(const SuppressedAction& action)
{
    m_actions.append(action);
    didChange();
}

void SuppressedActionsLogManager::remove(qsizetype index)
{
    if (index < 0 || index >= m_actions.size())
        return;
    m_actions.removeAt(index);
    didChange();
}

void SuppressedActionsLogManager::clear()
{
    if (m_actions.isEmpty())
        return;
    m_actions.clear();
    didChange();
}

void SuppressedActionsLog(SuppressedAction::ActionType type, const QUrl& url)
{
    SuppressedActionsLogManager::shared().append({ url, type });
}
