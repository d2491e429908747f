#include "Platform/ChildProcess.h"

#include <QProcess>
#include <csignal>
#include <fcntl.h>
#include <sys/prctl.h>
#include <unistd.h>

void Platform::ChildProcess::endWithParent(QProcess& process, int inputPipeBytes)
{
    const pid_t parent = ::getpid();
    // Runs in the child between fork and exec, after its standard channels are in place:
    // only async-signal-safe calls.
    process.setChildProcessModifier([parent, inputPipeBytes] {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        // The parent may have gone before the request took effect.
        if (::getppid() != parent)
            ::_exit(1);
        if (inputPipeBytes > 0)
            ::fcntl(STDIN_FILENO, F_SETPIPE_SZ, inputPipeBytes);
    });
}
