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

    // The proxy as curl names it ("http://[::1]:8080", "socks5h://host:1080"); empty for none.
    // Credentials are not in it: they go to curl apart.
    static QByteArray proxyUrl(const QNetworkProxy& proxy);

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
