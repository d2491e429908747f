/*
 * Ties the stream objects that callers hold to a backend that runs the transfers, by number
 * instead of by pointer. open() takes a number, enters the stream under it and starts the backend;
 * the post functions queue events to this object's thread, where the number is looked up again
 * before a signal goes out. Numbers count up, so an event for a closed stream finds nothing.
 */
#include "TrovikCore/transfer/ZRHTTPStreams.h"

#include "TrovikCore/transfer/ZRCurlStreams.h"

#include <QCoreApplication>

QByteArray ZRHTTPStream::Response::header(const QByteArray& name) const
{
    for (const auto& [key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

QList<QByteArray> ZRHTTPStream::Response::values(const QByteArray& name) const
{
    QList<QByteArray> values;
    for (const auto& [key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            values.append(value);
    }
    return values;
}

ZRHTTPStream::ZRHTTPStream(ZRHTTPStreams* streams, int id)
    : m_streams(streams)
    , m_id(id)
{
}

ZRHTTPStream::~ZRHTTPStream() { close(); }

void ZRHTTPStream::close()
{
    if (!m_streams)
        return;
    // Forgotten first, so events already queued are dropped on delivery. The pointer cleared below
    // makes a second close, such as the destructor's, do nothing.
    m_streams->forget(m_id);
    m_streams->close(m_id);
    m_streams = nullptr;
}

void ZRHTTPStream::writeBody(qint64 offset, qint64 end)
{
    if (m_streams)
        m_streams->writeBody(m_id, offset, end);
}

void ZRHTTPStream::setEnd(qint64 end)
{
    if (m_streams)
        m_streams->setEnd(m_id, end);
}

bool ZRHTTPStream::waitsForBudget() const { return m_streams && m_streams->waitsForBudget(m_id); }

ZRHTTPStreams& ZRHTTPStreams::shared()
{
    static ZRHTTPStreams* streams = new ZRCurlStreams(QCoreApplication::instance());
    return *streams;
}

ZRHTTPStreams::ZRHTTPStreams(QObject* parent)
    : QObject(parent)
{
    qRegisterMetaType<ZRHTTPStream::Response>();
}

ZRHTTPStreams::~ZRHTTPStreams()
{
    // A stream may outlive this object; without its back pointer its calls do nothing.
    for (ZRHTTPStream* stream : std::as_const(m_open))
        stream->m_streams = nullptr;
}

std::unique_ptr<ZRHTTPStream> ZRHTTPStreams::open(const Request& request)
{
    const int id = m_nextId++;
    std::unique_ptr<ZRHTTPStream> stream(new ZRHTTPStream(this, id));
    m_open.insert(id, stream.get());
    // The stream is entered before the start, and events are queued, so a caller on this thread
    // can connect its signals after open() returns.
    start(id, request);
    return stream;
}

void ZRHTTPStreams::forget(int id) { m_open.remove(id); }

void ZRHTTPStreams::postResponse(int id, const ZRHTTPStream::Response& response)
{
    QMetaObject::invokeMethod(this, [this, id, response] {
        if (ZRHTTPStream* stream = m_open.value(id))
            Q_EMIT stream->responded(response);
    }, Qt::QueuedConnection);
}

void ZRHTTPStreams::postWrote(int id, qint64 position)
{
    QMetaObject::invokeMethod(this, [this, id, position] {
        if (ZRHTTPStream* stream = m_open.value(id))
            Q_EMIT stream->wrote(position);
    }, Qt::QueuedConnection);
}

void ZRHTTPStreams::postEnded(int id, ZRHTTPStream::Outcome outcome, const QString& message)
{
    QMetaObject::invokeMethod(this, [this, id, outcome, message] {
        if (ZRHTTPStream* stream = m_open.value(id))
            Q_EMIT stream->ended(outcome, message);
    }, Qt::QueuedConnection);
}
