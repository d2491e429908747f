#pragma once

#include <QJsonObject>
#include <QString>
#include <optional>

class ZRPreferences;

// A sound the user picked for finished or failed downloads: the file to play and the text shown for it.
struct SoundName {
    std::optional<QString> fileName;
    QString label;

    static const SoundName& defaultSuccess();
    static const SoundName& defaultFailure();

    // The file name when there is one, else the label.
    QString id() const { return fileName.value_or(label); }

    QJsonObject toJson() const;
    static std::optional<SoundName> fromJson(const QJsonObject& object);

    // Stored record, else the legacy text key (never written back), else the default.
    static SoundName successfulSound(const ZRPreferences& store);
    static SoundName failureSound(const ZRPreferences& store);
    static void setSuccessfulSound(const SoundName& sound, ZRPreferences& store);
    static void setFailureSound(const SoundName& sound, ZRPreferences& store);

    friend bool operator==(const SoundName&, const SoundName&) = default;
};

size_t qHash(const SoundName& sound, size_t seed = 0);
