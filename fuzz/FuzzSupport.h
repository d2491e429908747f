#pragma once

#include <QByteArray>
#include <QString>
#include <cstddef>
#include <cstdint>

// Shared by the fuzz targets: a quiet, isolated process and the input in the forms parsers take.
namespace FuzzSupport {

// Once per process: XDG folders under a private temporary folder, Qt's messages dropped and a
// QCoreApplication for the code that expects one.
void setUp();

inline QByteArray bytes(const uint8_t* data, size_t size)
{
    return QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
}

// The input as a file named `fileName` in the private folder, replaced on every call.
QString writeFile(const QString& fileName, const QByteArray& contents);

// The private folder of this process.
QString folder();

// A property list that read must write as XML and read back to the same XML.
void checkPropertyListRoundTrip(const QVariant& value);

// A broken promise of the code under test: reported like a sanitizer finding, so the
// fuzzer keeps the input.
[[noreturn]] void fail(const char* what, const QString& detail = {});

} // namespace FuzzSupport

#define FUZZ_CHECK(condition, detail)                                                   \
    do {                                                                                \
        if (!(condition))                                                               \
            FuzzSupport::fail(#condition, detail);                                      \
    } while (false)
