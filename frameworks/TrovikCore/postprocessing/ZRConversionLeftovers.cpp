/*
 * Keeps one small file per conversion holding the path of its partial output, so that a later
 * launch can delete what an interrupted run left. remember() writes the note and forget() deletes
 * it, so removeLeftovers() takes a note still present as a run that never finished. Called during
 * a conversion, it would delete that conversion's output.
 */
#include "TrovikCore/postprocessing/ZRConversionLeftovers.h"

#include "ZRCore/ZRAtomicFile.h"
#include "ZRCore/ZRLog.h"
#include "ZRCore/ZRStandardLocations.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

namespace {
constexpr qint64 maximumNoteSize = 64 * 1024;
const QString partialSuffix = QStringLiteral(".part");
} // namespace

QString ZRConversionLeftovers::notesDirectory() { return ZRStandardLocations::dataDirectory() + QStringLiteral("/conversions"); }

QString ZRConversionLeftovers::remember(const QString& partialPath)
{
    QDir().mkpath(notesDirectory());
    const QString note = notesDirectory() + u'/' + QUuid::createUuid().toString(QUuid::WithoutBraces);
    // A failed write is only logged; the conversion goes on, and forget() then finds nothing to
    // remove.
    if (!ZRAtomicFile::write(note, QFile::encodeName(partialPath)))
        ZRLog(QStringLiteral("Could not note the conversion output ") + partialPath);
    return note;
}

void ZRConversionLeftovers::forget(const QString& note)
{
    if (!note.isEmpty())
        QFile::remove(note);
}

void ZRConversionLeftovers::removeLeftovers()
{
    const QDir notes(notesDirectory());
    for (const QFileInfo& note : notes.entryInfoList(QDir::Files | QDir::System | QDir::Hidden)) {
        QFile file(note.filePath());
        // Only what we noted ourselves: a partial file, never a link or a folder.
        if (!note.isSymLink() && note.size() <= maximumNoteSize && file.open(QIODevice::ReadOnly)) {
            const QString partial = QFile::decodeName(file.readAll());
            const QFileInfo leftover(partial);
            if (partial.endsWith(partialSuffix) && leftover.isAbsolute() && !leftover.isSymLink() && leftover.isFile()) {
                if (QFile::remove(partial))
                    ZRLog(QStringLiteral("Removed %1, left by a conversion that did not end").arg(partial));
            }
        }
        // The note goes even when its path was refused, so each note is tried once.
        QFile::remove(note.filePath());
    }
}
