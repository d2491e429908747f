#pragma once

#include "ZRFormatTextAttachmentCell.h"

#include <QString>

// A format badge inside a menu title; exists only with its text.
class ZRFormatTextAttachment {
public:
    explicit ZRFormatTextAttachment(const QString& string)
        : m_string(string)
        , m_cell(string)
    {
    }

    const QString& string() const { return m_string; }
    const ZRFormatTextAttachmentCell& attachmentCell() const { return m_cell; }

private:
    QString m_string;
    ZRFormatTextAttachmentCell m_cell;
};
