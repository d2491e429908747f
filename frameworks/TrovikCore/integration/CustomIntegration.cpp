#include "TrovikCore/integration/CustomIntegration.h"

#include "TrovikCore/settings/ZRWebLink.h"
#include "ZRCore/ZRLocalization.h"
#include "ZRCore/ZRRegex.h"

#include <QMutexLocker>
#include <QUuid>

QList<CustomIntegration::ExecutionType> CustomIntegration::allExecutionTypes() { return { ExecutionType::script, ExecutionType::resourceDetection }; }

QList<CustomIntegration::ResourceDetectionMatching> CustomIntegration::allResourceDetectionMatchings()
{
    return { ResourceDetectionMatching::regex, ResourceDetectionMatching::literal };
}

QList<CustomIntegration::ResourceDetectionScope> CustomIntegration::allResourceDetectionScopes()
{
    return { ResourceDetectionScope::fullURL, ResourceDetectionScope::lastPathComponent };
}

QString CustomIntegration::label(ExecutionType type)
{
    return type == ExecutionType::resourceDetection ? Localized("Resource Detection") : Localized("Script");
}

QString CustomIntegration::label(ResourceDetectionMatching matching)
{
    return matching == ResourceDetectionMatching::regex ? Localized("Regular Expression") : Localized("Literal Text");
}

QString CustomIntegration::label(ResourceDetectionScope scope)
{
    return scope == ResourceDetectionScope::fullURL ? Localized("Full URL") : Localized("File Name");
}

CustomIntegration::Log& CustomIntegration::Log::shared()
{
    static Log instance;
    return instance;
}

void CustomIntegration::Log::setHandler(Handler handler)
{
    auto shared = handler ? std::make_shared<const Handler>(std::move(handler)) : nullptr;
    QMutexLocker locker(&m_mutex);
    m_handler = std::move(shared);
}

void CustomIntegration::Log::log(const QString& message)
{
    std::shared_ptr<const Handler> handler;
    {
        QMutexLocker locker(&m_mutex);
        handler = m_handler;
    }
    // Called outside the lock, so a handler may replace itself.
    if (handler)
        (*handler)(message);
}

CustomIntegration::CustomIntegration(QObject* parent)
    : QObject(parent)
    , m_identifier(QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper())
    , m_name(Localized("Untitled"))
{
}

template<typename T>
void CustomIntegration::assign(T& field, const T& value)
{
    if (field == value)
        return;
    field = value;
    emit changed();
}

void CustomIntegration::setIdentifier(const QString& identifier) { assign(m_identifier, identifier); }
void CustomIntegration::setName(const QString& name) { assign(m_name, name); }
void CustomIntegration::setUrlRegex(const QString& urlRegex) { assign(m_urlRegex, urlRegex); }
void CustomIntegration::setCode(const QString& code) { assign(m_code, code); }
void CustomIntegration::setPostLoadDelay(int seconds) { assign(m_postLoadDelay, std::clamp(seconds, 0, maxPostLoadDelay)); }
void CustomIntegration::setExecutionType(ExecutionType type) { assign(m_executionType, type); }
void CustomIntegration::setResourceDetectionMatch(const QString& match) { assign(m_resourceDetectionMatch, match); }
void CustomIntegration::setResourceDetectionMatching(ResourceDetectionMatching matching) { assign(m_resourceDetectionMatching, matching); }
void CustomIntegration::setResourceDetectionScope(ResourceDetectionScope scope) { assign(m_resourceDetectionScope, scope); }
void CustomIntegration::setVersion(const QVersionNumber& version) { assign(m_version, version); }
void CustomIntegration::setIsFromOnlineRegistry(bool fromRegistry) { assign(m_isFromOnlineRegistry, fromRegistry); }

void CustomIntegration::setMatchedResourceConnectionLimit(std::optional<int> limit)
{
    if (limit)
        limit = std::clamp(*limit, 1, maxConnectionLimit);
    assign(m_matchedResourceConnectionLimit, limit);
}

bool CustomIntegration::canHandleURL(const QUrl& url) const
{
    if (m_urlRegex.isEmpty() || !ZRWebLink::isWebLink(url))
        return false;
    return ZRRegex(m_urlRegex, ZRRegex::CaseInsensitive).matches(url.toString(QUrl::FullyEncoded));
}

bool CustomIntegration::matchesResource(const QUrl& resource) const
{
    if (m_resourceDetectionMatch.isEmpty() || !ZRWebLink::isWebLink(resource))
        return false;
    const QString subject = m_resourceDetectionScope == ResourceDetectionScope::fullURL ? resource.toString(QUrl::FullyEncoded)
                                                                                         : resource.fileName(QUrl::FullyDecoded);
    if (m_resourceDetectionMatching == ResourceDetectionMatching::literal)
        return subject.contains(m_resourceDetectionMatch, Qt::CaseInsensitive);
    return ZRRegex(m_resourceDetectionMatch, ZRRegex::CaseInsensitive).matches(subject);
}
