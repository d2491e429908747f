#pragma once

#include <QString>
#include <QUrl>

namespace Platform {

// "localhost" or a loopback address: a server on this machine, which a test or a local service runs.
bool isLoopbackHost(const QString& host);

// Where the application sends forms, fetches archives or indexes: https, or plain http to this machine only.
bool isSecureOrLoopbackAddress(const QUrl& url);

} // namespace Platform
