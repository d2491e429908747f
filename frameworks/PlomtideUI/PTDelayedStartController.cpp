/*
 * Runs actions at a chosen wall-clock time, with one entry per identifier in m_entries.
 * scheduleDelayedStart asks for a date and passes it to schedule, which cancels any earlier entry
 * and arms a single-shot timer. The timer calls fire, which either waits again or removes the
 * entry and runs its start action. Entries live in memory only, so pending starts do not outlast
 * the process.
 */
#include "PlomtideUI/PTDelayedStartController.h"

#include "ZRCore/ZRLocalization.h"
#include "ZRCore/ZRLog.h"
#include "ZRCoreUI/ZRAlertPresenter.h"

#include <QCoreApplication>
#include <algorithm>

namespace {
// Timers wake at least this often, so that a suspended machine or a changed clock is noticed.
constexpr qint64 longestWaitMs = 60'000;
} // namespace

PTDelayedStartController& PTDelayedStartController::shared()
{
    // Parented to the application object, which must exist before the first call; otherwise
    // instance() is null and the controller has no parent.
    static PTDelayedStartController* instance = new PTDelayedStartController(QCoreApplication::instance());
    return *instance;
}

PTDelayedStartController::PTDelayedStartController(QObject* parent)
    : QObject(parent)
{
}

PTDelayedStartController::~PTDelayedStartController() = default;

std::optional<PTScheduledTask> PTDelayedStartController::scheduleDelayedStart(Action startAction, Action cancelAction, const QString& identifier)
{
    const std::optional<PTScheduledTask> existing = scheduledTask(identifier);
    ZRAlert alert;
    alert.style = ZRAlert::Style::Informational;
    alert.messageText = Localized("Select date when to start the download:");
    alert.informativeText = existing
        ? Localized("A start is already scheduled for %1.").arg(QLocale().toString(existing->fireDate, QLocale::ShortFormat))
        : Localized("Enter the date and time as year-month-day hours:minutes.");
    alert.buttons = { Localized("Schedule"), Localized("Cancel") };
    // This button is offered only when a task exists, so the third return code below means
    // removal.
    if (existing)
        alert.buttons << Localized("Remove Scheduled Start");
    const QDateTime proposal = existing ? existing->fireDate : QDateTime::currentDateTime().addSecs(3600);
    alert.accessoryTextField = proposal.toString(dateFormat);

    const ZRAlertResult answer = ZRAlertPresenter::shared().runModal(alert);
    if (answer.response == ZRAlertThirdButtonReturn) {
        // Removal runs the existing task's cancel action; the actions passed to this call are
        // dropped.
        cancelTask(identifier);
        return std::nullopt;
    }
    if (answer.response != ZRAlertFirstButtonReturn)
        return std::nullopt;

    // The format has no seconds, so the typed time means the start of that minute: 14:30 entered
    // at 14:30:20 is already past and gets refused.
    const QDateTime date = QDateTime::fromString(answer.textFieldValue.trimmed(), dateFormat);
    const std::optional<PTScheduledTask> task = date.isValid()
        ? schedule(date, std::move(startAction), std::move(cancelAction), identifier)
        : std::nullopt;
    if (!task) {
        ZRAlert invalid;
        invalid.messageText = Localized("The date is not valid.");
        invalid.informativeText = Localized("Please enter a date in the future, for example %1.").arg(proposal.toString(dateFormat));
        ZRAlertPresenter::shared().runModal(invalid);
    }
    return task;
}

std::optional<PTScheduledTask> PTDelayedStartController::schedule(const QDateTime& date, Action startAction, Action cancelAction, const QString& identifier)
{
    // Checked before anything is cancelled, so a refused date leaves the earlier task in place.
    if (!date.isValid() || date <= QDateTime::currentDateTime())
        return std::nullopt;
    cancelTask(identifier);

    auto entry = std::make_shared<Entry>();
    entry->task = { identifier, date };
    entry->startAction = std::move(startAction);
    entry->cancelAction = std::move(cancelAction);
    entry->timer = std::make_unique<QTimer>();
    entry->timer->setSingleShot(true);
    // The lambda captures the identifier, not the entry: the entry owns the timer, and a shared
    // pointer here would form a cycle that keeps both alive.
    connect(entry->timer.get(), &QTimer::timeout, this, [this, identifier] { fire(identifier); });
    arm(*entry);
    m_entries.insert(identifier, entry);
    return entry->task;
}

bool PTDelayedStartController::cancelTask(const QString& identifier)
{
    // Taken out before the cancel action runs, so that action no longer finds the task; the local
    // pointer keeps the entry alive meanwhile.
    const std::shared_ptr<Entry> entry = m_entries.take(identifier);
    if (!entry)
        return false;
    entry->timer->stop();
    if (entry->cancelAction)
        entry->cancelAction();
    return true;
}

std::optional<PTScheduledTask> PTDelayedStartController::scheduledTask(const QString& identifier) const
{
    const std::shared_ptr<Entry> entry = m_entries.value(identifier);
    if (!entry)
        return std::nullopt;
    return entry->task;
}

void PTDelayedStartController::arm(Entry& entry)
{
    const qint64 remaining = QDateTime::currentDateTime().msecsTo(entry.task.fireDate);
    // A start three hours away waits 60000 ms, one 20 seconds away waits 20000, and an overdue one
    // waits 0. The cap also keeps the value within int.
    entry.timer->start(static_cast<int>(std::clamp<qint64>(remaining, 0, longestWaitMs)));
}

void PTDelayedStartController::fire(const QString& identifier)
{
    // This reference keeps the start action alive after the entry leaves the table.
    const std::shared_ptr<Entry> entry = m_entries.value(identifier);
    if (!entry)
        return;
    // The clock decides, not the timer: most long waits end here at the cap and are armed again
    // with what remains.
    if (QDateTime::currentDateTime() < entry->task.fireDate) {
        arm(*entry);
        return;
    }
    // Removed first: the start action may schedule the same identifier again.
    m_entries.remove(identifier);
    ZRLog(QStringLiteral("Running the scheduled start ") + identifier);
    if (entry->startAction)
        entry->startAction();
}
