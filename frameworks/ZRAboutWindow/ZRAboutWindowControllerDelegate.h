#pragma once

#include <QObject>

// Answers the about window's Support button; implemented by the application delegate.
class ZRAboutWindowControllerDelegate {
public:
    virtual ~ZRAboutWindowControllerDelegate() = default;
    virtual void showSupport() = 0;
};

#define ZRAboutWindowControllerDelegate_iid "com.maroveld.ZRAboutWindowControllerDelegate"
Q_DECLARE_INTERFACE(ZRAboutWindowControllerDelegate, ZRAboutWindowControllerDelegate_iid)
