#pragma once

#include <QStringList>
#include <Qt>

class QMimeData;

// The one acceptance rule of every link drop target: copy when the drag offers plain text or
// a readable URL, nothing otherwise.
class ZRLinkDropRule {
public:
    // The types a link drop target registers for: plain text and the URL list.
    static QStringList pasteboardTypes();
    static Qt::DropAction dragOperation(const QMimeData* data);
};
