#pragma once

#include <QObject>

class QSocketNotifier;

namespace Platform {

// SIGTERM (a logout, a service manager, `kill`) and SIGINT (Ctrl+C in a terminal) arrive as a
// Qt signal on the thread that installed them, so the application can quit as Quit does instead
// of dying with its queue unsaved and the run counted as a crash.
class TerminationSignals : public QObject {
    Q_OBJECT
public:
    // One instance per process; installing a second fails (and logs).
    explicit TerminationSignals(QObject* parent = nullptr);
    ~TerminationSignals() override;

    bool isInstalled() const { return m_notifier != nullptr; }

signals:
    void received(int signalNumber);

private:
    void readPending();

    QSocketNotifier* m_notifier = nullptr;
};

} // namespace Platform
