#pragma once

#include <QList>
#include <QNetworkCookie>
#include <QObject>
#include <QString>
#include <QStringList>

class QWebEngineProfile;

// What the browser profile keeps per website, as far as Qt tells: its cookies, grouped by the
// site they belong to. Local and session storage cannot be listed per site, so they are
// removed only all at once, and only while no page of the profile is alive.
class ZRWebsiteData : public QObject {
    Q_OBJECT
public:
    struct Record {
        QString name; // the site's domain, without a leading dot
        int cookieCount = 0;
    };

    // `known`: the profile's cookies so far; the store reports only those that change from now on.
    explicit ZRWebsiteData(QWebEngineProfile* profile, const QList<QNetworkCookie>& known = {}, QObject* parent = nullptr);
    // The one over the shared browser profile; it follows the profile's cookies from its first use.
    static ZRWebsiteData& shared();

    // Asks the profile for every stored cookie; loaded() follows once they have arrived.
    void load();
    bool isLoaded() const { return m_loaded; }
    // Sorted by name.
    QList<Record> records() const;

    // A cookie belongs to a site when its domain is the site or one of its subdomains:
    // "www.example.com" and ".example.com" belong to "example.com", "badexample.com" does not.
    static bool cookieBelongsToSite(const QString& cookieDomain, const QString& site);

    // Removes the cookies of these sites from the profile and from the engine's own requests.
    void removeCookies(const QStringList& sites);
    void removeAllCookies();
    // Removes the profile's local and session storage from disk; refused (false) while
    // `pagesAlive`, since a live page would write it back.
    bool removeAllStorage(bool pagesAlive);

signals:
    void loaded();
    // The records changed: a cookie came or went.
    void changed();

private:
    void settleSoon();

    QWebEngineProfile* m_profile;
    QList<QNetworkCookie> m_cookies;
    class QTimer* m_settle = nullptr;
    bool m_starting = false;
    bool m_started = false;
    bool m_loaded = false;
};
