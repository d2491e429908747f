#pragma once

#include "ZRCore/ZRNotificationCenter.h"
#include "ZRCore/ZRPreferences.h"

#include <QSettings>
#include <QVariant>

// What another process reading the settings file would see now.
inline QVariant storedSetting(const QString& key)
{
    return QSettings(ZRPreferences::shared().fileName(), QSettings::IniFormat).value(key);
}

// Counts the posts of one notification.
class RecordingObserver : public QObject {
public:
    explicit RecordingObserver(const QString& name)
    {
        ZRNotificationCenter::defaultCenter().addObserver(this, name, [this](const ZRNotification&) { ++posts; });
    }
    int posts = 0;
};
