/*
 * Turns SIGTERM and SIGINT into a Qt signal through a socket pair. The handler writes the signal
 * number as one byte; a notifier on the other end wakes the event loop, which reads the byte and
 * emits. Slots therefore run as ordinary code, free of the limits on signal handlers. The
 * descriptors sit at file level because a handler receives no object pointer.
 */
#include "Platform/TerminationSignals.h"

#include "Platform/PlatformLog.h"

#include <QSocketNotifier>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {
// The write end is all the handler touches; -1 while nothing is installed.
volatile sig_atomic_t writeEnd = -1;
int readEnd = -1;
constexpr int handledSignals[] = { SIGTERM, SIGINT };

void handleSignal(int signalNumber)
{
    // The interrupted code may be about to read errno, which write() can change.
    const int savedErrno = errno;
    const unsigned char byte = static_cast<unsigned char>(signalNumber);
    if (writeEnd >= 0) {
        // A full pipe already holds a request to quit; nothing is lost when this byte is.
        [[maybe_unused]] const ssize_t written = ::write(writeEnd, &byte, 1);
    }
    errno = savedErrno;
}
} // namespace

Platform::TerminationSignals::TerminationSignals(QObject* parent)
    : QObject(parent)
{
    if (writeEnd >= 0) {
        qCWarning(lcPlatform) << "Termination signals are already handled by another instance";
        return;
    }
    int ends[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, ends) != 0) {
        qCWarning(lcPlatform) << "Cannot handle termination signals:" << ::strerror(errno);
        return;
    }
    readEnd = ends[0];
    writeEnd = ends[1];
    m_notifier = new QSocketNotifier(readEnd, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &TerminationSignals::readPending);

    struct sigaction action = {};
    action.sa_handler = &handleSignal;
    sigemptyset(&action.sa_mask);
    // SA_RESTART resumes many interrupted system calls instead of failing them with EINTR.
    action.sa_flags = SA_RESTART;
    for (const int signalNumber : handledSignals)
        ::sigaction(signalNumber, &action, nullptr);
}

Platform::TerminationSignals::~TerminationSignals()
{
    // An instance that failed to install must leave the working one's handlers and descriptors
    // alone.
    if (!m_notifier)
        return;
    struct sigaction action = {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    for (const int signalNumber : handledSignals)
        ::sigaction(signalNumber, &action, nullptr);
    const int write = writeEnd;
    // Cleared before closing, so the handler cannot write to a closed or reused descriptor.
    writeEnd = -1;
    ::close(write);
    ::close(readEnd);
    readEnd = -1;
}

void Platform::TerminationSignals::readPending()
{
    unsigned char byte = 0;
    // The socket is non-blocking, so the loop ends once the queued bytes are drained.
    while (::read(readEnd, &byte, 1) == 1)
        emit received(int(byte));
}
