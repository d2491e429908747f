#pragma once

#include <QString>
#include <QStringList>
#include <memory>

namespace Platform {

// The names of the processes running on this machine, as the kernel reports them.
class RunningProcesses {
public:
    virtual ~RunningProcesses() = default;

    // In ascending process-id order; processes that end while being read are left out.
    virtual QStringList names() const = 0;

    static RunningProcesses& shared();
    static void setShared(std::unique_ptr<RunningProcesses> implementation);
};

// Reads every <root>/<pid>/comm (the kernel keeps at most 15 characters of a name).
class ProcfsRunningProcesses : public RunningProcesses {
public:
    explicit ProcfsRunningProcesses(const QString& root = QStringLiteral("/proc"));
    QStringList names() const override;

private:
    QString m_root;
};

} // namespace Platform
