#pragma once

class QWebEngineDownloadRequest;

// A page of the shared browser profile starting a download (an attachment, a link with a
// download attribute) gives the queue a download of it; Chromium never saves the file itself.
class ZRWebDownloadHandler {
public:
    // Once per process; later calls do nothing.
    static void install();
    static void handle(QWebEngineDownloadRequest* request);
};
