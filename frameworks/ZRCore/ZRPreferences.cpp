/*
 * Wraps one QSettings object over an INI file. Getters ask it on each call and return the default
 * or nullopt when the key is absent. The setters all pass through set, which skips values already
 * stored and then announces the key. Changes reach the disk when the event loop lets QSettings
 * write, or at once through synchronize, which also picks up what other processes wrote.
 */
#include "ZRCore/ZRPreferences.h"

#include "ZRCore/ZRStandardLocations.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

ZRPreferences& ZRPreferences::shared()
{
    // This store is never deleted, so the sync in the destructor does not run for it; the post
    // routine takes its place when the application object is destroyed.
    static ZRPreferences* instance = [] {
        auto* store = new ZRPreferences(ZRStandardLocations::configurationFile());
        // The store outlives the event loop, which is what writes changes out on its own; a change
        // made while quitting would otherwise never reach the file.
        qAddPostRoutine([] { ZRPreferences::shared().synchronize(); });
        return store;
    }();
    return *instance;
}

ZRPreferences::ZRPreferences(const QString& filePath, QObject* parent)
    : QObject(parent)
{
    QDir().mkpath(QFileInfo(filePath).absolutePath());
    m_settings = std::make_unique<QSettings>(filePath, QSettings::IniFormat);
}

ZRPreferences::~ZRPreferences() { m_settings->sync(); }

bool ZRPreferences::boolean(const QString& key, bool defaultValue) const
{
    const QVariant stored = m_settings->value(key);
    if (!stored.isValid())
        return defaultValue;
    // Values loaded from an INI file are text, while one set in this run can still be a bool.
    // QVariant's own conversion would read "yes" as true; here " TRUE " is true and "yes" gives
    // the default.
    if (stored.typeId() == QMetaType::QString) {
        const QString text = stored.toString().trimmed().toLower();
        if (text == QLatin1String("true") || text == QLatin1String("1"))
            return true;
        if (text == QLatin1String("false") || text == QLatin1String("0"))
            return false;
        return defaultValue;
    }
    return stored.toBool();
}

qint64 ZRPreferences::integer(const QString& key, qint64 defaultValue) const
{
    const QVariant stored = m_settings->value(key);
    if (!stored.isValid())
        return defaultValue;
    bool ok = false;
    const qint64 number = stored.toLongLong(&ok);
    // Text such as "12x" fails to convert and gives the default; without ok it would read as 0.
    return ok ? number : defaultValue;
}

std::optional<QString> ZRPreferences::string(const QString& key) const
{
    const QVariant stored = m_settings->value(key);
    if (!stored.isValid())
        return std::nullopt;
    return stored.toString();
}

std::optional<QVariant> ZRPreferences::value(const QString& key) const
{
    const QVariant stored = m_settings->value(key);
    if (!stored.isValid())
        return std::nullopt;
    return stored;
}

bool ZRPreferences::contains(const QString& key) const { return m_settings->contains(key); }

void ZRPreferences::set(const QString& key, const std::optional<QVariant>& value)
{
    // Every write makes the next sync rewrite the whole file (two flushes to disk), so a value that is
    // already there is not written again.
    const QVariant stored = m_settings->value(key);
    if (value && value->isValid()) {
        // The types are compared too, as QVariant treats equal numbers of different types as
        // equal. Text "5" loaded from the file is therefore replaced when the integer 5 is set.
        if (stored.metaType() != value->metaType() || stored != *value)
            m_settings->setValue(key, *value);
    } else if (stored.isValid()) {
        // Reached for nullopt and for an invalid QVariant alike. QSettings also removes keys below
        // this one, such as "a/b" along with "a".
        m_settings->remove(key);
    }
    // Emitted after the store has changed, so a slot reads the new value, and also when the value
    // was the same as before.
    Q_EMIT valueChanged(key);
}

void ZRPreferences::setString(const QString& key, const std::optional<QString>& value)
{
    set(key, value ? std::optional<QVariant>(*value) : std::nullopt);
}

void ZRPreferences::perform(const std::function<void()>& change, bool andSynchronize)
{
    change();
    if (andSynchronize)
        synchronize();
}

void ZRPreferences::synchronize() { m_settings->sync(); }

QVariantMap ZRPreferences::storedValues() const
{
    QVariantMap values;
    const QStringList keys = m_settings->allKeys();
    for (const QString& key : keys)
        values.insert(key, m_settings->value(key));
    return values;
}

QVariantMap ZRPreferences::dictionaryRepresentation() const
{
    // A hook that wants the plain entries must call storedValues; calling dictionaryRepresentation
    // from it would recurse without end.
    return m_representationHook ? m_representationHook(*this) : storedValues();
}

void ZRPreferences::setDictionaryRepresentationHook(RepresentationHook hook) { m_representationHook = std::move(hook); }

QString ZRPreferences::fileName() const { return m_settings->fileName(); }
