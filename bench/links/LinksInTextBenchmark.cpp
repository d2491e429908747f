// Links found in the longest text the application accepts (16 Mi characters), in the shapes that
// once made the search quadratic: entities after a link, many links, brackets after a link.
#include "BenchReport.h"
#include "TrovikCore/queue/ZRStringURLs.h"

#include <QCoreApplication>
#include <QElapsedTimer>

// Builds four texts before any timing, runs allURLs once over each and prints the time with the
// number of links found. A shape meets the goal below two seconds. A miss does not stop the loop,
// so all shapes are reported, and the exit code is 0 only if all of them met it.
int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    constexpr qsizetype length = 16 * 1024 * 1024;
    // The division rounds down, so a text never exceeds the length but may fall just short: 19
    // characters of link plus 3,355,439 times "&amp;" make 16,777,214, two below the limit.
    auto filled = [](const QString& start, const QString& piece) {
        return start + piece.repeated((length - start.size()) / piece.size());
    };
    const QList<QPair<QString, QString>> shapes {
        { QStringLiteral("entities"), filled(QString(), QStringLiteral("&amp;&lt;&gt;&quot;")) },
        { QStringLiteral("entities_in_a_link"), filled(QStringLiteral("http://example.com/"), QStringLiteral("&amp;")) },
        { QStringLiteral("many_links"), filled(QString(), QStringLiteral("http://example.com/&amp; ")) },
        { QStringLiteral("brackets_after_a_link"), filled(QStringLiteral("http://example.com/"), QStringLiteral(")")) },
    };
    bool allMet = true;
    for (const auto& [name, text] : shapes) {
        QElapsedTimer clock;
        clock.start();
        const qsizetype links = allURLs(text).size();
        const double seconds = double(clock.nsecsElapsed()) / 1e9;
        const bool met = seconds < 2.0;
        allMet = allMet && met;
        BenchReport::line(QStringLiteral("links_in_text shape=%1 characters=%2 links=%3 seconds=%4 goal_seconds=2.0 status=%5")
                              .arg(name)
                              .arg(text.size())
                              .arg(links)
                              .arg(seconds, 0, 'f', 3)
                              .arg(met ? QStringLiteral("MET") : QStringLiteral("MISSED")));
    }
    return allMet ? 0 : 1;
}
