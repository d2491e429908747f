/*
 * Downloads an index of integrations, then installs its entries or updates installed ones from
 * single files under the same base address. That address comes from a preference and has to be
 * secure or loopback. Results travel through completion callbacks: reload() fills m_entries,
 * update() walks a copy of them, and decoded integrations go to the local store, which owns them
 * from then on. Until a reload() has succeeded, update() and entryHandling() have no rows to work
 * on. initialize() chains a reload and, when an installed integration is listed, an update.
 */
#include "TrovikCore/integration/CustomIntegrationsOnlineRegistry.h"

#include "Platform/SecureAddress.h"
#include "TrovikCore/transfer/ZRNetworkAccess.h"
#include "TrovikCore/transfer/ZRResourceFetch.h"
#include "ZRCore/ZRLocalization.h"
#include "ZRCore/ZRLog.h"
#include "ZRCore/ZRPropertyList.h"
#include "ZRCore/ZRRegex.h"

#include <QSet>

namespace {
// Both paths lack a leading slash, so they resolve below the base address's own path and not from
// the root of its host.
const QString indexPath = QStringLiteral("refs/heads/main/registry.plist");
const QString filesPath = QStringLiteral("main/");

QString describe(const QStringList& errors)
{
    return QStringLiteral("[") + errors.join(QStringLiteral(", ")) + QStringLiteral("]");
}

// Three numbers compared in order, as the index and the stored integrations write them.
QVersionNumber threeNumbers(const QVersionNumber& version)
{
    return QVersionNumber(version.segmentAt(0), version.segmentAt(1), version.segmentAt(2));
}
} // namespace

const QStringList& CustomIntegrationsOnlineRegistry::Entry::keys()
{
    // The order matters: decodeIndex() reads the values in this order and fills an Entry by
    // position, so a change here has to be matched in the fields of Entry and in that initializer.
    static const QStringList keys { "name", "host", "sampleLink", "comment", "integrationFileName", "integrationUUID",
        "lastUpdateDateString", "supportedURLRegex", "version" };
    return keys;
}

QDateTime CustomIntegrationsOnlineRegistry::Entry::lastUpdateDate() const
{
    const QDate date = QDate::fromString(lastUpdateDateString, QStringLiteral("yyyy-MM-dd"));
    // Text that is not a valid date counts as the first day of year 1, so such an entry sorts as
    // older than the dated ones.
    return date.isValid() ? date.startOfDay() : QDate(1, 1, 1).startOfDay();
}

bool CustomIntegrationsOnlineRegistry::Entry::canHandleURL(const QUrl& url) const
{
    // The pattern sees the encoded form of the link, where a space in the path reads as %20.
    return ZRRegex(supportedURLRegex, ZRRegex::CaseInsensitive).matches(url.toString(QUrl::FullyEncoded));
}

QVersionNumber CustomIntegrationsOnlineRegistry::Entry::versionNumber() const
{
    return threeNumbers(QVersionNumber::fromString(version));
}

CustomIntegrationsOnlineRegistry& CustomIntegrationsOnlineRegistry::shared()
{
    // Never deleted, which lets the callbacks in initialize() hold it by reference.
    static CustomIntegrationsOnlineRegistry* registry = new CustomIntegrationsOnlineRegistry(CustomIntegrationRegistry::shared());
    return *registry;
}

CustomIntegrationsOnlineRegistry::CustomIntegrationsOnlineRegistry(CustomIntegrationRegistry& store, QNetworkAccessManager* network,
    QObject* parent)
    : QObject(parent)
    , m_store(store)
    , m_network(network ? network : ZRNetworkAccess::manager())
{
}

// The first match in index order wins. It is returned as a copy, so it stays usable after a later
// reload() replaces m_entries.
std::optional<CustomIntegrationsOnlineRegistry::Entry> CustomIntegrationsOnlineRegistry::entryHandling(const QUrl& url) const
{
    for (const Entry& entry : m_entries)
        if (entry.canHandleURL(url))
            return entry;
    return std::nullopt;
}

// The index is taken whole or not at all: one bad row discards the rows decoded before it.
// Messages count rows from 1, so the row at index 0 is reported as row 1.
CustomIntegrationsOnlineRegistry::Loaded CustomIntegrationsOnlineRegistry::decodeIndex(const QByteArray& data)
{
    const ZRPropertyList::Result plist = ZRPropertyList::read(data);
    if (!plist.ok())
        return { {}, plist.error };
    if (plist.value.typeId() != QMetaType::QVariantList)
        return { {}, Localized("The registry's index is not a list of integrations.") };
    Loaded loaded;
    const QVariantList rows = plist.value.toList();
    for (qsizetype index = 0; index < rows.size(); ++index) {
        if (rows.at(index).typeId() != QMetaType::QVariantMap)
            return { {}, Localized("Row %1 of the registry's index is not a dictionary.").arg(index + 1) };
        const QVariantMap row = rows.at(index).toMap();
        QStringList values;
        for (const QString& key : Entry::keys()) {
            // An absent key gives an invalid variant, so it fails the same type test as a number
            // or a date would. Empty text passes.
            const QVariant value = row.value(key);
            if (value.typeId() != QMetaType::QString)
                return { {}, Localized("Row %1 of the registry's index has no text under “%2”.").arg(index + 1).arg(key) };
            values.append(value.toString());
        }
        loaded.entries.append({ values[0], values[1], values[2], values[3], values[4], values[5], values[6], values[7], values[8] });
    }
    return loaded;
}

std::optional<QUrl> CustomIntegrationsOnlineRegistry::baseURL(QString* error) const
{
    QString text = baseURLPreference.get().trimmed();
    if (text.isEmpty()) {
        if (error)
            *error = Localized("No online registry of integrations is configured.");
        return std::nullopt;
    }
    // Resolving replaces whatever follows the last slash of the base. From /team/repo, "main/x"
    // would give /team/main/x; with the slash added it gives /team/repo/main/x.
    if (!text.endsWith(u'/'))
        text += u'/';
    const QUrl base(text, QUrl::StrictMode);
    if (!Platform::isSecureOrLoopbackAddress(base)) {
        if (error)
            *error = Localized("The address of the online registry of integrations must be an https address.");
        return std::nullopt;
    }
    return base;
}

QUrl CustomIntegrationsOnlineRegistry::indexURL(QString* error) const
{
    const std::optional<QUrl> base = baseURL(error);
    // An empty address is the sign of failure that reload() tests; the reason is already in error.
    return base ? base->resolved(QUrl(indexPath)) : QUrl();
}

QUrl CustomIntegrationsOnlineRegistry::integrationFileURL(const Entry& entry, QString* error) const
{
    const std::optional<QUrl> base = baseURL(error);
    if (!base)
        return {};
    // One file of the repository's folder: a name that climbs out of it or names another folder is refused.
    const QString name = entry.integrationFileName;
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..") || name.contains(u'/') || name.contains(u'\\')
        || name.contains(u'\0')) {
        if (error)
            *error = Localized("The registry names an integration file that is not a plain file name: “%1”.").arg(name);
        return {};
    }
    // Encoding keeps the whole name inside the path: "a#1.plist" becomes "a%231.plist", where a
    // bare # would start a fragment and cut the name short.
    return base->resolved(QUrl(filesPath + QString::fromLatin1(QUrl::toPercentEncoding(name))));
}

void CustomIntegrationsOnlineRegistry::reload(std::function<void(const Loaded&)> completion)
{
    QString error;
    const QUrl url = indexURL(&error);
    if (url.isEmpty()) {
        // Queued, so the completion runs after this call has returned, and not at all if this
        // object is deleted first.
        QMetaObject::invokeMethod(this, [completion, error] { completion({ {}, error }); }, Qt::QueuedConnection);
        return;
    }
    ZRResourceFetch::fetch(m_network, url, {}, this, [this, completion](const ZRResourceFetchResult& fetched) {
        if (!fetched.ok) {
            completion({ {}, fetched.errorMessage });
            return;
        }
        const Loaded loaded = decodeIndex(fetched.body);
        // A refused index leaves the earlier rows in place. The new ones are stored before the
        // completion runs, because callers such as initialize() read entries() from there.
        if (loaded.ok())
            m_entries = loaded.entries;
        completion(loaded);
    }, ZRResourceFetch::defaultLimit, m_timeoutMs);
}

void CustomIntegrationsOnlineRegistry::fetchIntegration(const Entry& entry,
    std::function<void(std::unique_ptr<CustomIntegration>, const QString&)> completion)
{
    QString error;
    const QUrl url = integrationFileURL(entry, &error);
    if (url.isEmpty()) {
        QMetaObject::invokeMethod(this, [completion, error] { completion(nullptr, error); }, Qt::QueuedConnection);
        return;
    }
    ZRResourceFetch::fetch(m_network, url, {}, this, [completion](const ZRResourceFetchResult& fetched) {
        if (!fetched.ok) {
            completion(nullptr, fetched.errorMessage);
            return;
        }
        QString decodingError;
        std::unique_ptr<CustomIntegration> integration = CustomIntegration::fromPropertyListData(fetched.body, &decodingError);
        if (!integration) {
            completion(nullptr, decodingError);
            return;
        }
        // Marked before the store adopts it, so the flag is part of the store's first write and
        // does not count as an edit.
        integration->setIsFromOnlineRegistry(true);
        completion(std::move(integration), QString());
    }, CustomIntegration::maxFileSize, m_timeoutMs);
}

void CustomIntegrationsOnlineRegistry::install(const Entry& entry, std::function<void(const QString&)> completion)
{
    // An empty error text tells the caller that the entry was installed. When its identifier is
    // already taken, the store keeps the existing integration and adds this one under a new
    // identifier; replacing is left to update().
    fetchIntegration(entry, [this, completion](std::unique_ptr<CustomIntegration> integration, const QString& error) {
        if (integration)
            m_store.importIntegration(std::move(integration));
        completion(error);
    });
}

void CustomIntegrationsOnlineRegistry::update(std::function<void(const QStringList&)> completion)
{
    // The rows are passed by value, so a reload() finishing during the update does not disturb the
    // walk.
    updateNext(m_entries, {}, std::move(completion));
}

// One row at a time, in row order, so the rows' files are fetched one after another.
void CustomIntegrationsOnlineRegistry::updateNext(QList<Entry> rows, QStringList errors, std::function<void(const QStringList&)> completion)
{
    // Rows that need nothing are skipped without a request. The first outdated one starts a fetch
    // and leaves the function, and its callback continues with the remaining rows: of A, B and C
    // with only B outdated, A is skipped, B is fetched, then C is checked and the completion runs.
    while (!rows.isEmpty()) {
        const Entry row = rows.takeFirst();
        const CustomIntegration* installed = m_store.integration(row.integrationUUID);
        // Only a strictly higher remote version counts: installed 1.2.0 against remote "1.2" is
        // equal and skipped, while "1.10.0" is above 1.9.0 because segments compare as numbers.
        if (!installed || threeNumbers(installed->version()) >= row.versionNumber())
            continue;
        ZRLog(QStringLiteral("Will be updating ") + installed->name() + QStringLiteral(" [") + installed->identifier()
            + QStringLiteral("] as local version ") + threeNumbers(installed->version()).toString()
            + QStringLiteral(" is lower than remote ") + row.version + QStringLiteral("."));
        // The installed pointer is not carried into the callback, since the user may remove that
        // integration during the download. replaceIntegration() looks it up anew by the identifier
        // in the fetched file and changes nothing when there is none. A failed row adds its error
        // and the walk goes on.
        fetchIntegration(row, [this, rows, errors, completion](std::unique_ptr<CustomIntegration> integration, const QString& error) mutable {
            if (integration)
                m_store.replaceIntegration(std::move(integration));
            else
                errors.append(error);
            updateNext(std::move(rows), std::move(errors), std::move(completion));
        });
        return;
    }
    completion(errors);
}

void CustomIntegrationsOnlineRegistry::initialize()
{
    CustomIntegrationsOnlineRegistry& registry = shared();
    registry.reload([&registry](const Loaded& loaded) {
        ZRLog(QStringLiteral("Received custom integrations online registry: ")
            + (loaded.ok() ? QStringLiteral("%1 integrations").arg(loaded.entries.size()) : QStringLiteral("error: ") + loaded.error));
        QSet<QString> installed;
        for (const CustomIntegration* integration : registry.m_store.availableIntegrations())
            installed.insert(integration->identifier());
        QSet<QString> listed;
        for (const Entry& entry : registry.entries())
            listed.insert(entry.integrationUUID);
        // intersect() reduces the set in place to the shared identifiers: installed A, B, C and
        // listed B, C, D give 2. This counts candidates only; update() still compares their
        // versions.
        const qsizetype both = installed.intersect(listed).size();
        if (both == 0) {
            ZRLog(QStringLiteral("Not checking for custom integration updates as none are installed."));
            return;
        }
        ZRLog(QStringLiteral("Found ") + QString::number(both) + QStringLiteral(" installed custom integrations."));
        registry.update([](const QStringList& errors) {
            ZRLog(QStringLiteral("Updated custom integrations with ") + describe(errors) + QStringLiteral("."));
        });
    });
}
