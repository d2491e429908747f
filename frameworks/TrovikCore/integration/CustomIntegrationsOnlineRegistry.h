#pragma once

#include "TrovikCore/integration/CustomIntegrationRegistry.h"
#include "ZRCore/ZRPreference.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <functional>
#include <optional>

class QNetworkAccessManager;

// The client of the community registry of integrations: an index file and one integration
// file per row, served as plain files under one base address. The rows live in memory only;
// what it installs is stored by the integration registry. GUI thread only.
class CustomIntegrationsOnlineRegistry : public QObject {
    Q_OBJECT
public:
    struct Entry {
        QString name;
        QString host;
        QString sampleLink;
        QString comment;
        QString integrationFileName;
        QString integrationUUID;
        QString lastUpdateDateString;
        QString supportedURLRegex;
        QString version;

        // Midnight of the day in local time; the start of year 1 when the text is no date.
        QDateTime lastUpdateDate() const;
        // Matched as the integration editors check patterns; one that does not compile matches nothing.
        bool canHandleURL(const QUrl& url) const;
        // The version text as three numbers, missing ones 0.
        QVersionNumber versionNumber() const;

        // The nine keys every row of the index carries, in order.
        static const QStringList& keys();
        bool operator==(const Entry&) const = default;
    };

    struct Loaded {
        QList<Entry> entries;
        QString error; // empty on success
        bool ok() const { return error.isEmpty(); }
    };

    // The raw-file address of the community repository. Empty: no registry is configured.
    // https only, but for a loopback server.
    static inline const ZRPreference<QString> baseURLPreference { "CustomIntegrationsRegistryBaseURL", QString() };
    static constexpr int defaultTimeoutMs = 30000;

    static CustomIntegrationsOnlineRegistry& shared();
    explicit CustomIntegrationsOnlineRegistry(CustomIntegrationRegistry& store, QNetworkAccessManager* network = nullptr,
        QObject* parent = nullptr);

    // Empty until the first successful load; replaced whole by each one, kept by a failed one.
    const QList<Entry>& entries() const { return m_entries; }
    // The first row whose pattern takes the link (none before the first load).
    std::optional<Entry> entryHandling(const QUrl& url) const;

    // Each completion runs once, on the GUI thread, after the call has returned.
    void reload(std::function<void(const Loaded&)> completion);
    // Stores the row's integration, marked as from the registry; the error is empty on success.
    void install(const Entry& entry, std::function<void(const QString& error)> completion);
    // Replaces every installed registry integration whose row has a higher version; the errors
    // met, in row order.
    void update(std::function<void(const QStringList& errors)> completion);
    // The launch step: load, and update what is installed from the registry.
    static void initialize();

    // All nine keys in every row, or nothing.
    static Loaded decodeIndex(const QByteArray& data);
    QUrl indexURL(QString* error = nullptr) const;
    QUrl integrationFileURL(const Entry& entry, QString* error = nullptr) const;

    void setTimeout(int milliseconds) { m_timeoutMs = milliseconds; }

private:
    std::optional<QUrl> baseURL(QString* error) const;
    void fetchIntegration(const Entry& entry, std::function<void(std::unique_ptr<CustomIntegration>, const QString&)> completion);
    void updateNext(QList<Entry> rows, QStringList errors, std::function<void(const QStringList&)> completion);

    CustomIntegrationRegistry& m_store;
    QNetworkAccessManager* m_network;
    QList<Entry> m_entries;
    int m_timeoutMs = defaultTimeoutMs;
};
