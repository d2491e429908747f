#include "Platform/NamedPipeWriter.h"

#include <QFile>
#include <QSocketNotifier>
#include <QTimer>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
constexpr int openRetryMs = 5;
constexpr int pipeBytes = 1 << 20;

// A reader that went away is an error of this write, not a signal that ends the process.
ssize_t writeWithoutSignal(int fd, const char* data, size_t size)
{
    sigset_t pipeSignal, previous;
    sigemptyset(&pipeSignal);
    sigaddset(&pipeSignal, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipeSignal, &previous);
    const ssize_t count = ::write(fd, data, size);
    const int error = errno;
    if (count < 0 && error == EPIPE) {
        const timespec now {};
        sigtimedwait(&pipeSignal, nullptr, &now);
    }
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    errno = error;
    return count;
}
} // namespace

Platform::NamedPipeWriter::NamedPipeWriter(QObject* parent)
    : QObject(parent)
{
}

Platform::NamedPipeWriter::~NamedPipeWriter()
{
    release();
    if (!m_path.isEmpty())
        QFile::remove(m_path);
}

bool Platform::NamedPipeWriter::create(const QString& path)
{
    const QByteArray native = QFile::encodeName(path);
    if (::mkfifo(native.constData(), 0600) != 0) {
        m_error = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    m_path = path;
    // The write end opens once the reader has opened its end; until then writes wait here.
    m_opener = new QTimer(this);
    m_opener->setInterval(openRetryMs);
    connect(m_opener, &QTimer::timeout, this, &NamedPipeWriter::flush);
    m_opener->start();
    return true;
}

void Platform::NamedPipeWriter::write(const QByteArray& data)
{
    if (m_path.isEmpty() || m_closing || m_readerGone)
        return;
    m_pending += data;
    flush();
}

void Platform::NamedPipeWriter::close()
{
    m_closing = true;
    flush();
}

void Platform::NamedPipeWriter::flush()
{
    if (m_fd < 0 && m_opener) {
        m_fd = ::open(QFile::encodeName(m_path).constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (m_fd < 0)
            return; // no reader yet
        // A larger pipe: fewer wake-ups on both sides (the system may refuse; then it stays).
        ::fcntl(m_fd, F_SETPIPE_SZ, pipeBytes);
        m_opener->stop();
        m_opener->deleteLater(); // its own timeout may be running this
        m_opener = nullptr;
        m_writable = new QSocketNotifier(m_fd, QSocketNotifier::Write, this);
        connect(m_writable, &QSocketNotifier::activated, this, &NamedPipeWriter::flush);
    }
    if (m_fd < 0)
        return;
    qint64 written = 0;
    bool readerGone = false;
    while (m_taken < m_pending.size()) {
        const ssize_t count = writeWithoutSignal(m_fd, m_pending.constData() + m_taken, size_t(m_pending.size() - m_taken));
        if (count < 0 && errno == EINTR)
            continue;
        readerGone = count < 0 && errno == EPIPE;
        if (count <= 0)
            break;
        m_taken += count;
        written += count;
    }
    // What was taken is dropped from the front now and then, not after every write.
    if (m_taken == m_pending.size() || m_taken > m_pending.size() / 2) {
        m_pending.remove(0, m_taken);
        m_taken = 0;
    }
    if (readerGone) {
        m_readerGone = true;
        m_pending.clear();
        m_taken = 0;
    }
    m_writable->setEnabled(pending() > 0);
    if ((pending() == 0 && m_closing) || readerGone)
        release();
    if (written > 0)
        emit taken();
}

void Platform::NamedPipeWriter::release()
{
    if (m_opener) {
        m_opener->stop();
        m_opener->deleteLater();
    }
    m_opener = nullptr;
    // It may be the notifier whose signal is being handled.
    if (m_writable) {
        m_writable->setEnabled(false);
        m_writable->deleteLater();
    }
    m_writable = nullptr;
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}
