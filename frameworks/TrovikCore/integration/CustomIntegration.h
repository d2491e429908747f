#pragma once

#include <QList>
#include <QMutex>
#include <QObject>
#include <QString>
#include <QUrl>
#include <QVariantMap>
#include <QVersionNumber>
#include <functional>
#include <memory>
#include <optional>

// One site integration written by the user or installed from the community registry. Every
// change is announced through changed(), so views follow edits made anywhere. Invalid values
// (a pattern that does not compile, an empty match) are stored as given and only flagged by
// the editors; running refuses them.
class CustomIntegration : public QObject {
    Q_OBJECT
public:
    // Raw value 1 detects a resource among the page's loads; the others run the integration's script.
    enum class ExecutionType { script = 0, resourceDetection = 1 };
    enum class ResourceDetectionMatching { regex = 0, literal = 1 };
    enum class ResourceDetectionScope { fullURL = 0, lastPathComponent = 1 };

    static QList<ExecutionType> allExecutionTypes();
    static QList<ResourceDetectionMatching> allResourceDetectionMatchings();
    static QList<ResourceDetectionScope> allResourceDetectionScopes();
    static QString label(ExecutionType type);
    static QString label(ResourceDetectionMatching matching);
    static QString label(ResourceDetectionScope scope);

    // Where running integrations write their lines; one settable handler, called on whichever
    // thread the integration logs from.
    class Log {
    public:
        using Handler = std::function<void(const QString& message)>;
        static Log& shared();
        void setHandler(Handler handler);
        void log(const QString& message);

    private:
        QMutex m_mutex;
        std::shared_ptr<const Handler> m_handler;
    };

    // A new integration with a fresh identifier, named "Untitled".
    explicit CustomIntegration(QObject* parent = nullptr);

    // Reads the fixed key set of an integration file; nullopt (with the reason) for anything
    // it refuses, so a file is taken whole or not at all.
    static std::unique_ptr<CustomIntegration> fromDictionary(const QVariant& dictionary, QString* error = nullptr);
    static std::unique_ptr<CustomIntegration> fromPropertyListData(const QByteArray& data, QString* error = nullptr);
    // Every field under the file's keys; an absent connection limit leaves its key out.
    QVariantMap dictionaryRepresentation() const;
    // The same integration under another identifier; the registry uses it when one is taken.
    void setIdentifier(const QString& identifier);

    QString identifier() const { return m_identifier; }
    QString name() const { return m_name; }
    QString urlRegex() const { return m_urlRegex; }
    QString code() const { return m_code; }
    int postLoadDelay() const { return m_postLoadDelay; }
    ExecutionType executionType() const { return m_executionType; }
    QString resourceDetectionMatch() const { return m_resourceDetectionMatch; }
    ResourceDetectionMatching resourceDetectionMatching() const { return m_resourceDetectionMatching; }
    ResourceDetectionScope resourceDetectionScope() const { return m_resourceDetectionScope; }
    std::optional<int> matchedResourceConnectionLimit() const { return m_matchedResourceConnectionLimit; }
    QVersionNumber version() const { return m_version; }
    bool isFromOnlineRegistry() const { return m_isFromOnlineRegistry; }

    void setName(const QString& name);
    void setUrlRegex(const QString& urlRegex);
    void setCode(const QString& code);
    // Clamped to 0...maxPostLoadDelay seconds.
    void setPostLoadDelay(int seconds);
    void setExecutionType(ExecutionType type);
    void setResourceDetectionMatch(const QString& match);
    void setResourceDetectionMatching(ResourceDetectionMatching matching);
    void setResourceDetectionScope(ResourceDetectionScope scope);
    // Clamped to 1...maxConnectionLimit.
    void setMatchedResourceConnectionLimit(std::optional<int> limit);
    void setVersion(const QVersionNumber& version);
    void setIsFromOnlineRegistry(bool fromRegistry);

    // True when the link's whole text matches the URL pattern somewhere (case-insensitive, as
    // the editors check it) and the link is http(s); an invalid or empty pattern matches nothing.
    bool canHandleURL(const QUrl& url) const;
    // Whether a resource the page loaded is the one a detecting integration looks for.
    bool matchesResource(const QUrl& resource) const;

    static constexpr int maxPostLoadDelay = 300;
    static constexpr int maxConnectionLimit = 64;
    // An integration file larger than this is refused unread.
    static constexpr qint64 maxFileSize = 4 << 20;

signals:
    void changed();

private:
    template<typename T>
    void assign(T& field, const T& value);

    QString m_identifier;
    QString m_name;
    QString m_urlRegex;
    QString m_code;
    int m_postLoadDelay = 0;
    ExecutionType m_executionType = ExecutionType::script;
    QString m_resourceDetectionMatch;
    ResourceDetectionMatching m_resourceDetectionMatching = ResourceDetectionMatching::regex;
    ResourceDetectionScope m_resourceDetectionScope = ResourceDetectionScope::fullURL;
    std::optional<int> m_matchedResourceConnectionLimit;
    QVersionNumber m_version { 1, 0, 0 };
    bool m_isFromOnlineRegistry = false;
};
