/*
 * Diverts pasted or dropped local files into a signal and leaves other content to the plain text
 * editor. Both overrides ask droppedFile(), so what is accepted and what is diverted agree.
 */
#include "PlomtideUI/PTFileDroppingTextView.h"

#include <QMimeData>

namespace {
// Only the first local file counts; web links are passed over.
std::optional<QUrl> droppedFile(const QMimeData* source)
{
    if (!source || !source->hasUrls())
        return std::nullopt;
    for (const QUrl& url : source->urls())
        if (url.isLocalFile())
            return url;
    return std::nullopt;
}
} // namespace

PTFileDroppingTextView::PTFileDroppingTextView(QWidget* parent)
    : QPlainTextEdit(parent)
{
}

bool PTFileDroppingTextView::canInsertFromMimeData(const QMimeData* source) const
{
    return droppedFile(source).has_value() || QPlainTextEdit::canInsertFromMimeData(source);
}

void PTFileDroppingTextView::insertFromMimeData(const QMimeData* source)
{
    if (const std::optional<QUrl> file = droppedFile(source)) {
        Q_EMIT didReceiveDropOfFile(*file);
        return;
    }
    QPlainTextEdit::insertFromMimeData(source);
}
