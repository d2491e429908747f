/*
 * Lists process names from a procfs tree whose root is a parameter, so another folder can take the
 * place of /proc. names() reads the tree anew on each call, and two processes of the same name
 * give two entries.
 */
#include "Platform/RunningProcesses.h"

#include "Platform/SharedInstance.h"

#include <QDir>
#include <QFile>
#include <algorithm>

namespace Platform {

using SharedRunningProcesses = SharedInstance<RunningProcesses, ProcfsRunningProcesses>;

RunningProcesses& RunningProcesses::shared() { return SharedRunningProcesses::get(); }
void RunningProcesses::setShared(std::unique_ptr<RunningProcesses> implementation) { SharedRunningProcesses::set(std::move(implementation)); }

ProcfsRunningProcesses::ProcfsRunningProcesses(const QString& root)
    : m_root(root)
{
}

QStringList ProcfsRunningProcesses::names() const
{
    QList<qulonglong> pids;
    for (const QString& entry : QDir(m_root).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool isNumber = false;
        const qulonglong pid = entry.toULongLong(&isNumber);
        // Folders such as "sys" are not processes and fail the conversion.
        if (isNumber)
            pids.append(pid);
    }
    // Sorted as numbers: as text, "10" would come before "9".
    std::sort(pids.begin(), pids.end());

    QStringList names;
    for (const qulonglong pid : pids) {
        QFile comm(m_root + QLatin1Char('/') + QString::number(pid) + QStringLiteral("/comm"));
        if (!comm.open(QIODevice::ReadOnly))
            continue;
        // Trimming removes the newline that the kernel puts after the name.
        const QString name = QString::fromUtf8(comm.read(256)).trimmed();
        if (!name.isEmpty())
            names.append(name);
    }
    return names;
}

} // namespace Platform
