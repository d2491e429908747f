#pragma once

#include "PlomtideUI/PTScheduledTask.h"

#include <QHash>
#include <QObject>
#include <QTimer>
#include <functional>
#include <memory>
#include <optional>

// Starts work at a date the user chooses. One task per identifier: scheduling again replaces
// (and cancels) the earlier task of that identifier.
class PTDelayedStartController : public QObject {
    Q_OBJECT
public:
    using Action = std::function<void()>;

    // The identifier of the whole queue's delayed start.
    static inline const QString defaultTaskIdentifier = QStringLiteral("com.maroveld.delayed.start.queue");

    static PTDelayedStartController& shared();
    explicit PTDelayedStartController(QObject* parent = nullptr);
    ~PTDelayedStartController() override;

    // Asks the user for the date (through the alert presenter) and schedules it. Nothing comes
    // back when the user declines, removes the scheduled start or enters no valid future date.
    std::optional<PTScheduledTask> scheduleDelayedStart(Action startAction, Action cancelAction, const QString& identifier);

    // Schedules without asking; a date that is not in the future schedules nothing.
    std::optional<PTScheduledTask> schedule(const QDateTime& date, Action startAction, Action cancelAction, const QString& identifier);
    // Runs the task's cancel action; false when no task has that identifier.
    bool cancelTask(const QString& identifier);
    std::optional<PTScheduledTask> scheduledTask(const QString& identifier) const;

    // The format of the date field in the question.
    static inline const QString dateFormat = QStringLiteral("yyyy-MM-dd HH:mm");

private:
    struct Entry {
        PTScheduledTask task;
        Action startAction;
        Action cancelAction;
        std::unique_ptr<QTimer> timer;
    };

    void arm(Entry& entry);
    void fire(const QString& identifier);

    QHash<QString, std::shared_ptr<Entry>> m_entries;
};
