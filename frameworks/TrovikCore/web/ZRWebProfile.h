#pragma once

#include <QList>
#include <QNetworkCookie>
#include <QString>
#include <functional>

class QWebEngineProfile;

// The one browser profile of the application: guided extraction, its pop-ups, the wizard,
// the login browser and the website-data manager all share its cookies, storage and cache,
// so a sign-in in one is seen by the others and by the engine's requests.
class ZRWebProfile {
public:
    // Made on first use, after the application object; kept on disk in the data and cache
    // folders and owned by the application, so it outlives every page made on it.
    static QWebEngineProfile* shared();
    // Whether shared() has made it yet.
    static bool exists();

    // Runs `teardown` when the application object goes, before Qt WebEngine shuts down, so
    // owners of pages end them while the profile can still let them go.
    static void beforeShutdown(std::function<void()> teardown);

    // Puts the cookies the profile stored in an earlier run into the engine's jar, without
    // making the profile: the browser does not report them once it is up. Run once at launch,
    // before the engine's first request; cookies set or removed later reach the jar as they change.
    static void restoreStoredCookies();
    static QString storedCookiesPath();
    // The profile's cookies as far as known: those restored at launch and every change since.
    static QList<QNetworkCookie> cookies();

    // The profile's storage name; its files live under the data folder's "WebProfile".
    static constexpr const char* storageName = "trovik";
};
