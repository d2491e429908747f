#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

class QSocketNotifier;
class QTimer;

namespace Platform {

// A named pipe (FIFO) that a child process opens as a file and we write to: an input beside
// its standard input. Writes are buffered until the reader has opened it and never block;
// a reader that goes away drops what is pending. The pipe is removed with this object.
class NamedPipeWriter : public QObject {
    Q_OBJECT
public:
    explicit NamedPipeWriter(QObject* parent = nullptr);
    ~NamedPipeWriter() override;

    // Makes the pipe at `path` (nothing may be there). False, with errorString(), if it cannot.
    bool create(const QString& path);
    QString path() const { return m_path; }
    QString errorString() const { return m_error; }

    void write(const QByteArray& data);
    // Bytes handed to write() that the reader has not taken yet.
    qint64 pending() const { return m_pending.size() - m_taken; }
    // The reader sees the end once everything pending is taken.
    void close();

Q_SIGNALS:
    void taken();

private:
    void flush();
    void release();

    QString m_path;
    QString m_error;
    int m_fd = -1;
    QByteArray m_pending;
    qint64 m_taken = 0;   // of m_pending, already in the pipe
    bool m_closing = false;
    bool m_readerGone = false;
    QSocketNotifier* m_writable = nullptr;
    QTimer* m_opener = nullptr;
};

} // namespace Platform
