#pragma once

#include "ZRCore/ZRPreference.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QUrl>
#include <QUuid>
#include <functional>
#include <optional>

class QObject;

// The built-in browser's lasting state: the page on show, the options (saved on every change),
// the address history and the bookmarks (files in the data folder), and the two providers the
// application registers for what the engine cannot show itself.
class DIRUvuz {
public:
    struct Options {
        bool collapsesHLSItems = true;
        bool includesCompatibilityLayer = false;
        bool isMuted = false;
        bool showsSidebar = true;
        QString userAgent;

        QJsonObject toJson() const;
        static std::optional<Options> fromJson(const QJsonObject& object);
        friend bool operator==(const Options&, const Options&) = default;
    };

    struct HistoryItem {
        QString pageTitle;
        QString urlString;
        friend bool operator==(const HistoryItem&, const HistoryItem&) = default;
    };

    struct Bookmark {
        QString name;
        QUrl url;
        QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
        friend bool operator==(const Bookmark&, const Bookmark&) = default;
    };

    class HistoryController {
    public:
        // Pages whose title or address holds every word of the text (case-insensitive), most
        // recent first; a text without words finds every page.
        QList<HistoryItem> search(const QString& text, int maxCount) const;
        // A visit moves the page to the front; the history keeps the latest maximumCount pages.
        void recordVisit(const QUrl& url, const QString& pageTitle);
        void save();
        void load();
        // Forgets every page, on disk too.
        void clearAll();
        static constexpr int maximumCount = 1000;

    private:
        QList<HistoryItem> m_items;
        bool m_loaded = false;
    };

    class SystemNotificationProvider {
    public:
        virtual ~SystemNotificationProvider() = default;
        virtual void showMessage(const QString& message, const std::optional<QString>& description, const QString& identifier) = 0;
        virtual void showProgressIndicator(const std::optional<QString>& text) = 0;
        virtual void hideProgressIndicator() = 0;
    };

    // A window around a pop-up's web view, made by the application.
    class AuxilliaryWebViewController {
    public:
        virtual ~AuxilliaryWebViewController() = default;
        virtual QObject* webView() const = 0;
        virtual void show() = 0;
        virtual void close() = 0;
    };
    using AuxilliaryWebViewControllerFactory = std::function<AuxilliaryWebViewController*(
        QObject* webView, const std::function<void(QObject*)>& loadAction, const std::function<void(QObject*)>& closeAction)>;

    struct Providers {
        SystemNotificationProvider* systemNotificationProvider = nullptr;
        AuxilliaryWebViewControllerFactory auxilliaryWebViewController;
    };

    static DIRUvuz& shared();

    std::optional<QUrl> currentURL;
    Providers providers;
    HistoryController historyController;

    Options options() const;
    void setOptions(const Options& options);

    // In the user's order; read from the data folder on first use.
    QList<Bookmark> bookmarks() const;
    // Keeps the whole list, on disk too.
    void setBookmarks(const QList<Bookmark>& bookmarks);
    // Replaces the bookmark of the same id and keeps the list; false when there is none.
    bool updateBookmark(const Bookmark& bookmark);
    void saveBookmarks();
    // What the data folder holds now, read afresh.
    static QList<Bookmark> storedBookmarks();
    bool synchronizeBookmarks = false;

    static constexpr const char* optionsKey = "DIRUvuzOptions";
    // Whether pages may open pop-up windows (a few at a time).
    static inline const ZRPreference<bool> arePopupWindowsEnabledInUserGuidedExtraction { "arePopupWindowsEnabledInUserGuidedExtraction", true };

    // When the images found so far are dropped as the browser moves on.
    enum class ImageResultClearingPreference : int {
        Never = 0,
        OnEveryPage = 1,  // a new page (not a jump within the same one)
        OnNewSite = 2,    // a page of another site
    };
    static inline const ZRPreference<ImageResultClearingPreference> imageResultClearingPreference {
        "DIRUvuzImageResultClearingPreference", ImageResultClearingPreference::OnEveryPage
    };

private:
    DIRUvuz();
    mutable std::optional<QList<Bookmark>> m_bookmarks;
};
