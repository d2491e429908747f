#pragma once

#include "TrovikCore/history/SuppressedAction.h"

#include <QList>
#include <QObject>
#include <QString>
#include <functional>

// The ordered log of prompts that automated mode left out, oldest first. It is kept across
// launches in the data folder ($XDG_DATA_HOME/trovik/suppressed-actions.json), rewritten whole
// on every change; a file that cannot be read is set aside and the log starts empty.
class SuppressedActionsLogManager : public QObject {
    Q_OBJECT
public:
    static SuppressedActionsLogManager& shared();
    // A log over another file; tests use it.
    explicit SuppressedActionsLogManager(const QString& filePath, QObject* parent = nullptr);

    const QList<SuppressedAction>& actions() const { return m_actions; }

    void append(const SuppressedAction& action);
    // An index outside the list changes nothing.
    void remove(qsizetype index);
    void clear();

    // Called on the GUI thread after every change, once the change is on disk.
    void setChangeHandler(std::function<void()> handler) { m_changeHandler = std::move(handler); }

    QString filePath() const { return m_filePath; }

signals:
    void changed();

private:
    void load();
    void save() const;
    void didChange();

    QString m_filePath;
    QList<SuppressedAction> m_actions;
    std::function<void()> m_changeHandler;
};

// Records one left-out prompt in the shared log.
void SuppressedActionsLog(SuppressedAction::ActionType type, const QUrl& url);
