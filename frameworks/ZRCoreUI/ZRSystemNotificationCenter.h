#pragma once

#include "ZRCoreUI/ZRSystemNotification.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <optional>

class ZRNotificationPanel;

// Shows floating notices one at a time, each for a few seconds, and a progress indicator
// that stays until hidden. A notice whose identifier is already showing or waiting takes its place.
class ZRSystemNotificationCenter : public QObject {
    Q_OBJECT
public:
    static ZRSystemNotificationCenter& shared();
    ~ZRSystemNotificationCenter() override;

    void show(const ZRSystemNotification& notification);
    // A confirmation notice with a message and an optional description.
    void showMessage(const QString& message, const std::optional<QString>& description, const QString& identifier);

    void showProgressIndicator(const std::optional<QString>& text = std::nullopt);
    void hideProgressIndicator();

    std::optional<ZRSystemNotification> currentNotification() const { return m_current; }
    int queuedCount() const { return int(m_queue.size()); }
    bool isShowingProgressIndicator() const;

    // How long a notice stays before it fades, in milliseconds.
    void setDisplayDuration(int milliseconds) { m_displayTimer.setInterval(milliseconds); }

signals:
    void notificationShown(const ZRSystemNotification& notification);
    void notificationHidden(const QString& identifier);

private:
    ZRSystemNotificationCenter();
    void showNext();
    void finishCurrent();
    void dropPanels();

    QList<ZRSystemNotification> m_queue;
    std::optional<ZRSystemNotification> m_current;
    QPointer<ZRNotificationPanel> m_panel;
    QPointer<ZRNotificationPanel> m_progressPanel;
    QTimer m_displayTimer;
    bool m_fadingOut = false;
};
