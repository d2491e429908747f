#pragma once

#include <QFutureWatcher>
#include <QObject>
#include <QPointer>

#include "Platform/OwnerAuthentication.h"

class QCheckBox;
class QLabel;

// The lock on sites for adults: every change of its box, either way, asks for the owner's own
// password in our dialog and is stored only once the system accepted it; otherwise the box goes
// back to the stored value. Where no password can be checked, the box stays disabled and the
// note says why. The password is handed to the check and dropped.
class AdultSiteLock : public QObject {
    Q_OBJECT
public:
    AdultSiteLock(QCheckBox* box, QLabel* note, QObject* parent = nullptr);

    void load();
    bool isChecking() const { return m_check.isRunning(); }

private:
    void toggle();
    void finish(Platform::OwnerAuthentication::Result result);
    void revert();

    QPointer<QCheckBox> m_box;
    QPointer<QLabel> m_note;
    QFutureWatcher<Platform::OwnerAuthentication::Result> m_check;
};
