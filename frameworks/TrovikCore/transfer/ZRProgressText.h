#pragma once

#include <QString>

// The progress line of a running transfer: "3.2 MB of 10 MB (1.1 MB/s) – 7 seconds remaining".
namespace ZRProgressText {
QString transferText(qint64 received, qint64 total, double bytesPerSecond);
// "7 seconds", "3:05", "1:02:03".
QString durationText(qint64 seconds);
QString byteCountText(qint64 bytes);
} // namespace ZRProgressText
