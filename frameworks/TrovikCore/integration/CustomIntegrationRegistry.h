#pragma once

#include "TrovikCore/integration/CustomIntegration.h"

#include <QList>
#include <QObject>
#include <QTimer>
#include <memory>

// The user's integrations, in display order, kept in the data folder
// ($XDG_DATA_HOME/trovik/custom-integrations.plist, an XML property list of their
// dictionaries). Adding, importing, replacing and removing are written at once; edits of an
// integration are written a moment after the last one, or by save(). A file that cannot be
// read is set aside and the registry starts empty. GUI thread only.
class CustomIntegrationRegistry : public QObject {
    Q_OBJECT
public:
    static CustomIntegrationRegistry& shared();
    // A registry over another file; tests use it.
    explicit CustomIntegrationRegistry(const QString& filePath, QObject* parent = nullptr);

    const QList<CustomIntegration*>& availableIntegrations() const { return m_integrations; }

    CustomIntegration* addIntegration();
    // The stored integration, or nullptr when the file is refused (the registry is unchanged).
    CustomIntegration* importIntegration(const QString& filePath, QString* error = nullptr);
    // Stores a decoded integration; one whose identifier is taken gets a new one, so nothing
    // already there is replaced by an import.
    CustomIntegration* importIntegration(std::unique_ptr<CustomIntegration> integration);
    // Puts the integration in the place of the one with its identifier; nullptr (and nothing
    // changes) when there is none.
    CustomIntegration* replaceIntegration(std::unique_ptr<CustomIntegration> integration);
    CustomIntegration* integration(const QString& identifier) const;
    // The first integration, in display order, whose URL pattern takes the link.
    CustomIntegration* integrationForURL(const QUrl& url) const;
    // The integration is deleted once control returns to the event loop.
    void removeIntegration(CustomIntegration* integration);
    bool save();

    QString filePath() const { return m_filePath; }

    // Larger than any file of integrations a person writes.
    static constexpr qint64 maxFileSize = 64 << 20;

signals:
    // The list itself changed (added, imported, replaced, removed).
    void integrationsChanged();
    // A field of one integration changed.
    void integrationChanged(CustomIntegration* integration);

private:
    void load();
    CustomIntegration* adopt(std::unique_ptr<CustomIntegration> integration, qsizetype index);

    QString m_filePath;
    QList<CustomIntegration*> m_integrations;
    QTimer m_saveTimer;
};
