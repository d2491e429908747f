/*
 * Each override notes its arguments and returns the preset result, opening nothing.
 */
#include "RecordingWorkspace.h"

bool RecordingWorkspace::open(const QUrl& url)
{
    openedUrls.append(url);
    return result;
}

bool RecordingWorkspace::reveal(const QString& filePath)
{
    revealedPaths.append(filePath);
    return result;
}

bool RecordingWorkspace::openWithApplication(const QUrl& url, const QString& executablePath)
{
    openedWithApplication.append({ url, executablePath });
    return result;
}

RecordingWorkspace* RecordingWorkspace::install()
{
    auto recorder = std::make_unique<RecordingWorkspace>();
    // Taken before the move, which leaves the unique_ptr empty; the pointer is valid only while
    // the recorder stays installed.
    RecordingWorkspace* installed = recorder.get();
    Platform::Workspace::setShared(std::move(recorder));
    return installed;
}
