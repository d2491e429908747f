#pragma once

#include <QElapsedTimer>
#include <QList>
#include <QString>
#include <QUrl>
#include <QVariant>
#include <optional>

// What the observer script in a page reports about its media elements, tracks and pictures.
// The page can send anything through the channel, so a report is read as untrusted input:
// only the expected shape, only web links, and size limits on everything.
struct UGEPageReport {
    struct Entry {
        enum class Kind { Media, Track, Image };
        Kind kind = Kind::Media;
        QUrl url;
        int width = 0;
        int height = 0;
        QString label;
        QString language;
    };
    QList<Entry> entries;

    // None for a report of the wrong shape or size; entries that are not web links, or whose
    // fields are malformed, are left out.
    static std::optional<UGEPageReport> parse(const QVariant& value);

    static constexpr qsizetype maximumReportBytes = 64 * 1024;
    static constexpr qsizetype maximumEntries = 100;
    static constexpr qsizetype maximumURLLength = 4096;
    static constexpr qsizetype maximumTextLength = 200;
};

// How many reports a page may send: a burst, then a steady few a second. Reports beyond it
// are dropped, so a page flooding the channel cannot keep the application busy.
class UGEReportGate {
public:
    UGEReportGate();
    bool admit();
    void reset();

    static constexpr double burst = 20;
    static constexpr double perSecond = 5;
    // Entries taken from one page in all; a page listing more is not looked at further.
    static constexpr int maximumEntriesPerPage = 2000;
    bool admitEntries(int count);

private:
    QElapsedTimer m_clock;
    double m_tokens = burst;
    qint64 m_lastRefill = 0;
    int m_entries = 0;
};
