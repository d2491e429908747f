#pragma once

class QUrl;

// Whoever handles the application's own links (the application delegate). The framework
// passes links it cannot open itself to the registered handler; it does not own it.
class ZRURLHandler {
public:
    virtual ~ZRURLHandler() = default;
    virtual void handlerShouldProcessURL(const QUrl& url) = 0;

    // Null until the application registers itself.
    static ZRURLHandler* registered();
    static void setRegistered(ZRURLHandler* handler);
};
