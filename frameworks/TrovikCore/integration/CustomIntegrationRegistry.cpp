/*
 * Keeps the integrations in one list, whose order is both the display order and the matching
 * priority, and mirrors it to a property list file. Loaded, added, imported and replacing objects
 * all pass through adopt(), which takes ownership and ties their edits to a delayed save. Changes
 * to the list itself are saved at once and then announced with integrationsChanged(). Loading and
 * importing give a newcomer a fresh identifier when its own is taken, and replaceIntegration()
 * finds the object to swap by that identifier.
 */
#include "TrovikCore/integration/CustomIntegrationRegistry.h"

#include "ZRCore/ZRDamagedFile.h"
#include "ZRCore/ZRLog.h"
#include "ZRCore/ZRPropertyList.h"
#include "ZRCore/ZRStandardLocations.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

namespace {
QString newIdentifier() { return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper(); }

// Edits arrive keystroke by keystroke; one write after the last of a burst is enough.
constexpr int editSaveDelay = 1000;
} // namespace

CustomIntegrationRegistry& CustomIntegrationRegistry::shared()
{
    // Allocated once and never deleted, so references to it stay valid until the process ends.
    static auto* instance = new CustomIntegrationRegistry(ZRStandardLocations::dataDirectory() + QStringLiteral("/custom-integrations.plist"));
    return *instance;
}

CustomIntegrationRegistry::CustomIntegrationRegistry(const QString& filePath, QObject* parent)
    : QObject(parent)
    , m_filePath(filePath)
{
    m_saveTimer.setSingleShot(true);
    m_saveTimer.setInterval(editSaveDelay);
    connect(&m_saveTimer, &QTimer::timeout, this, &CustomIntegrationRegistry::save);
    load();
}

void CustomIntegrationRegistry::load()
{
    if (!QFileInfo::exists(m_filePath))
        return;
    ZRPropertyList::Limits limits;
    limits.maxInputSize = maxFileSize;
    ZRPropertyList::Result result = ZRPropertyList::readFile(m_filePath, limits);
    // A readable file of another shape, such as a single dictionary, becomes an error here and is
    // then treated like a damaged one.
    if (result.ok() && result.value.typeId() != QMetaType::QVariantList)
        result.error = QStringLiteral("the file holds no list");
    std::vector<std::unique_ptr<CustomIntegration>> loaded;
    const QVariantList items = result.value.toList();
    // Entries are gathered apart from m_integrations, and the reason for a refusal lands in
    // result.error, which stops the loop. With five entries and the third refused, none is
    // adopted.
    for (auto item = items.begin(); result.ok() && item != items.end(); ++item) {
        if (std::unique_ptr<CustomIntegration> integration = CustomIntegration::fromDictionary(*item, &result.error))
            loaded.push_back(std::move(integration));
    }
    if (!result.ok()) {
        // Moved away because the next save() writes to this same path and would overwrite what the
        // user had.
        const std::optional<QString> setAside = ZRDamagedFile::setAside(m_filePath);
        ZRLog(QStringLiteral("The custom integrations in %1 could not be read (%2); %3, the registry starts empty")
                  .arg(m_filePath, result.error, setAside ? QStringLiteral("set aside as ") + *setAside : QStringLiteral("it could not be moved aside")));
        return;
    }
    for (auto& integration : loaded) {
        // Compared with those adopted so far, so the first of two duplicates keeps its identifier.
        // Renaming comes before adopt() connects changed(), so it does not start the save timer.
        if (this->integration(integration->identifier()))
            integration->setIdentifier(newIdentifier());
        adopt(std::move(integration), m_integrations.size());
    }
}

bool CustomIntegrationRegistry::save()
{
    // This write covers any edit still waiting for the timer, which would otherwise write the same
    // list again.
    m_saveTimer.stop();
    QVariantList list;
    for (const CustomIntegration* integration : std::as_const(m_integrations))
        list.append(integration->dictionaryRepresentation());
    QDir().mkpath(QFileInfo(m_filePath).absolutePath());
    QString error;
    if (!ZRPropertyList::writeXMLFile(m_filePath, list, &error)) {
        ZRLog(QStringLiteral("Could not save the custom integrations: ") + error);
        return false;
    }
    return true;
}

CustomIntegration* CustomIntegrationRegistry::adopt(std::unique_ptr<CustomIntegration> integration, qsizetype index)
{
    // Ownership passes from the unique_ptr to the QObject parent; the list holds plain pointers.
    CustomIntegration* adopted = integration.release();
    adopted->setParent(this);
    connect(adopted, &CustomIntegration::changed, this, [this, adopted] {
        // Each edit restarts the wait: edits at 0, 400 and 900 ms lead to one write at 1900 ms.
        m_saveTimer.start();
        emit integrationChanged(adopted);
    });
    m_integrations.insert(index, adopted);
    return adopted;
}

CustomIntegration* CustomIntegrationRegistry::addIntegration()
{
    return importIntegration(std::make_unique<CustomIntegration>());
}

CustomIntegration* CustomIntegrationRegistry::importIntegration(const QString& filePath, QString* error)
{
    QFile file(filePath);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = file.errorString();
        return nullptr;
    }
    // One byte past the limit tells a file that is too large without reading all of it.
    std::unique_ptr<CustomIntegration> integration = CustomIntegration::fromPropertyListData(file.read(CustomIntegration::maxFileSize + 1), error);
    if (!integration) {
        ZRLog(QStringLiteral("Refused the integration file ") + filePath + QStringLiteral(": ") + (error ? *error : QString()));
        return nullptr;
    }
    return importIntegration(std::move(integration));
}

CustomIntegration* CustomIntegrationRegistry::importIntegration(std::unique_ptr<CustomIntegration> integration)
{
    if (!integration)
        return nullptr;
    // Importing the same file twice therefore gives two entries with different identifiers.
    if (this->integration(integration->identifier()))
        integration->setIdentifier(newIdentifier());
    CustomIntegration* stored = adopt(std::move(integration), m_integrations.size());
    save();
    emit integrationsChanged();
    return stored;
}

CustomIntegration* CustomIntegrationRegistry::replaceIntegration(std::unique_ptr<CustomIntegration> integration)
{
    CustomIntegration* old = integration ? this->integration(integration->identifier()) : nullptr;
    if (!old)
        return nullptr;
    // The newcomer takes over this index, because the position decides which integration wins in
    // integrationForURL().
    const qsizetype index = m_integrations.indexOf(old);
    m_integrations.removeAt(index);
    // The old object lives until the event loop runs, and an edit in that time must not schedule a
    // save or announce an object that has left the list.
    old->disconnect(this);
    old->deleteLater();
    CustomIntegration* stored = adopt(std::move(integration), index);
    save();
    emit integrationsChanged();
    return stored;
}

CustomIntegration* CustomIntegrationRegistry::integration(const QString& identifier) const
{
    for (CustomIntegration* integration : m_integrations) {
        if (integration->identifier() == identifier)
            return integration;
    }
    return nullptr;
}

CustomIntegration* CustomIntegrationRegistry::integrationForURL(const QUrl& url) const
{
    for (CustomIntegration* integration : m_integrations) {
        if (integration->canHandleURL(url))
            return integration;
    }
    return nullptr;
}

void CustomIntegrationRegistry::removeIntegration(CustomIntegration* integration)
{
    // The pointer is only compared here, so null or an integration already removed changes nothing
    // and emits nothing.
    if (!m_integrations.removeOne(integration))
        return;
    integration->disconnect(this);
    integration->deleteLater();
    save();
    emit integrationsChanged();
}
