#pragma once

#include "TrovikCore/search/ZRSearchResult.h"

#include <QList>
#include <QObject>
#include <atomic>
#include <memory>

// One place the link search asks. Every kind sends one HTTP query to a search address that is
// a setting and reads the answer its own way; without an address the engine is listed but
// cannot be used. Whether the user wants it used is a setting of its own.
class ZRSearchEngine : public QObject {
    Q_OBJECT
public:
    using Results = QList<ZRSearchResult*>;

    // Every search engine, in the order the link search asks them and the settings list them.
    static QList<ZRSearchEngine*> availableSearchEngines();
    // Tests put their own engines in place; an empty list brings back the built-in ones.
    static void setAvailableSearchEngines(const QList<ZRSearchEngine*>& engines);

    // A search that gets no complete answer in this time has found nothing.
    static int requestTimeoutMilliseconds();
    static void setRequestTimeoutMilliseconds(int milliseconds);

    ZRSearchEngine(QString identifier, QString displayName, QObject* parent = nullptr);

    QString identifier() const { return m_identifier; }
    QString displayName() const { return m_displayName; }

    // The search address (a setting); the query goes into its "q" parameter.
    QString endpoint() const;
    void setEndpoint(const QString& endpoint);
    bool hasEndpoint() const;
    // What the user chose; on unless switched off.
    bool isEnabledByUser() const;
    void setEnabledByUser(bool enabled);
    // Asked by the link search: chosen by the user and able to search.
    bool isEnabled() const { return isEnabledByUser() && hasEndpoint(); }
    // Why a listed engine is not asked; empty when it is.
    QString disabledReason() const;

    // On the GUI thread, where the settings are read: the query for `text`.
    QUrl searchURL(const QString& text) const;
    // Blocking, on a worker thread: the results, moved to `resultThread`, or none when the
    // answer did not come in time, could not be read or `cancelled` became true.
    Results search(const QUrl& searchURL, const std::atomic_bool& cancelled, QThread* resultThread) const;

protected:
    // Only web links come out of an answer; a relative one is read against the answer's address.
    static std::optional<QUrl> webLink(const QString& text, const QUrl& base);
    // Reads the answer of the search address into results owned by nobody yet.
    virtual Results parse(const QByteArray& answer, const QUrl& answerURL) const = 0;

private:
    QString m_identifier;
    QString m_displayName;
};
