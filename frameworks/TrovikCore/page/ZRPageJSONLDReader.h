#pragma once

#include <QList>
#include <QString>
#include <optional>

class QJsonValue;

// Finds the video and audio objects in a page's JSON-LD blocks, wherever they sit:
// at the top, in arrays, in "@graph" or nested in other objects.
class ZRPageJSONLDReader {
public:
    struct MediaObject {
        bool isAudio = false;
        QString name;
        QString contentURL;      // as written; relative links stay relative
        QString embedURL;
        QString encodingFormat;
        QString thumbnailURL;
        std::optional<double> duration;
        int width = 0;
        int height = 0;
    };

    static QList<MediaObject> read(const QString& json);

private:
    static void collect(const QJsonValue& value, int depth, QList<MediaObject>& into);
};
