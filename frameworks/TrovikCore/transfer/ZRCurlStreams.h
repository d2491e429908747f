#pragma once

#include "TrovikCore/transfer/ZRHTTPStreams.h"

#include <memory>

// Streams driven by libcurl on one thread of its own: each connection reads into curl's large buffer and
// writes the body into its file in large sequential blocks, and that thread sleeps until a socket has
// data, a throttled stream has budget again or a report is due.
class ZRCurlStreams : public ZRHTTPStreams {
    Q_OBJECT
public:
    explicit ZRCurlStreams(QObject* parent = nullptr);
    ~ZRCurlStreams() override;

protected:
    void start(int id, const Request& request) override;
    void writeBody(int id, qint64 offset, qint64 end) override;
    void setEnd(int id, qint64 end) override;
    void close(int id) override;
    bool waitsForBudget(int id) const override;

private:
    class Worker;
    std::unique_ptr<Worker> m_worker;
};
