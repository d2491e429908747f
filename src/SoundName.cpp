/*
 * Loads and stores the sounds for finished and failed downloads as records in the preferences.
 * Both getters go through readSound(), which tries the current key, then an older text key, then a
 * built-in default; the setters write the current key only. Conversion and hashing both keep a
 * missing file name apart from an empty one.
 */
#include "SoundName.h"

#include "ZRCore/ZRLocalization.h"
#include "ZRCore/ZRPreferences.h"

#include <QHash>
#include <QJsonValue>

namespace {
const QString successfulKey = QStringLiteral("ZRSuccesfulSoundName");
const QString legacySuccessfulKey = QStringLiteral("ZRSoundName");
const QString failureKey = QStringLiteral("ZRFailureSoundName");
const QString legacyFailureKey = QStringLiteral("ZRFailureSound");

SoundName readSound(const ZRPreferences& store, const QString& key, const QString& legacyKey, const SoundName& fallback)
{
    if (const std::optional<SoundName> stored = store.decode<SoundName>(key))
        return *stored;
    // The older key holds a single text, which serves as both file name and label: "Ping" becomes
    // { "Ping", "Ping" }.
    if (const std::optional<QString> legacy = store.string(legacyKey))
        return SoundName { *legacy, *legacy };
    return fallback;
}
} // namespace

const SoundName& SoundName::defaultSuccess()
{
    // The label is translated once, on the first call, and stays in that language for the rest of
    // the run.
    static const SoundName sound { QStringLiteral("Finished-signal"), Localized("Default") };
    return sound;
}

const SoundName& SoundName::defaultFailure()
{
    static const SoundName sound { QStringLiteral("Failed-halt"), Localized("Default") };
    return sound;
}

QJsonObject SoundName::toJson() const
{
    QJsonObject object { { QStringLiteral("label"), label } };
    if (fileName)
        object.insert(QStringLiteral("fileName"), *fileName);
    return object;
}

std::optional<SoundName> SoundName::fromJson(const QJsonObject& object)
{
    const QJsonValue label = object.value(QStringLiteral("label"));
    if (!label.isString())
        return std::nullopt;
    SoundName sound { std::nullopt, label.toString() };
    // A missing or null file name gives a sound with a label only; any other non-string, such as
    // 5, rejects the whole record.
    const QJsonValue fileName = object.value(QStringLiteral("fileName"));
    if (fileName.isString())
        sound.fileName = fileName.toString();
    else if (!fileName.isUndefined() && !fileName.isNull())
        return std::nullopt;
    return sound;
}

SoundName SoundName::successfulSound(const ZRPreferences& store)
{
    return readSound(store, successfulKey, legacySuccessfulKey, defaultSuccess());
}

SoundName SoundName::failureSound(const ZRPreferences& store)
{
    return readSound(store, failureKey, legacyFailureKey, defaultFailure());
}

void SoundName::setSuccessfulSound(const SoundName& sound, ZRPreferences& store)
{
    store.encode<SoundName>(sound, successfulKey);
}

void SoundName::setFailureSound(const SoundName& sound, ZRPreferences& store)
{
    store.encode<SoundName>(sound, failureKey);
}

size_t qHash(const SoundName& sound, size_t seed)
{
    // Hashing has_value() separates a missing name from an empty one, as == does; value_or() alone
    // would merge them.
    return qHashMulti(seed, sound.fileName.has_value(), sound.fileName.value_or(QString()), sound.label);
}
