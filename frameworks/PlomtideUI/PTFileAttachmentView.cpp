/*
 * Holds at most one file choice and shows it as a name with a Remove button. The picker, the
 * Remove button and outside callers all go through setFileURL(), which keeps the URL, the label
 * and the button's visibility in step. Only the location is stored; the bytes are read when
 * base64EncodedContents() is called.
 */
#include "PlomtideUI/PTFileAttachmentView.h"

#include "ZRCore/ZRLocalization.h"

#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStandardPaths>

PTFileAttachmentView::PTFileAttachmentView(QWidget* parent)
    : QWidget(parent)
    , m_choose(new QPushButton(Localized("Choose File..."), this))
    , m_remove(new QPushButton(Localized("Remove"), this))
    , m_name(new QLabel(this))
{
    connect(m_choose, &QPushButton::clicked, this, &PTFileAttachmentView::chooseFile);
    connect(m_remove, &QPushButton::clicked, this, &PTFileAttachmentView::clear);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_choose);
    layout->addWidget(m_name, 1);
    layout->addWidget(m_remove);
    setFileURL(std::nullopt);
}

// Expects a container that has no layout yet; adding the view to the layout also makes the
// container its parent.
void PTFileAttachmentView::install(QWidget* container)
{
    auto* layout = new QHBoxLayout(container);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(this);
}

void PTFileAttachmentView::setFileURL(const std::optional<QUrl>& fileURL)
{
    m_fileURL = fileURL;
    m_name->setText(fileURL ? fileURL->fileName() : Localized("No file attached"));
    m_remove->setVisible(fileURL.has_value());
}

std::optional<QString> PTFileAttachmentView::base64EncodedContents() const
{
    // An empty file yields an empty string, not an absent value. The file is read whole into
    // memory, so changes made since it was chosen are included.
    if (!m_fileURL)
        return std::nullopt;
    QFile file(m_fileURL->toLocalFile());
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return QString::fromLatin1(file.readAll().toBase64());
}

void PTFileAttachmentView::chooseFile()
{
    const QString path = QFileDialog::getOpenFileName(window(), Localized("Attach a File"),
        QStandardPaths::writableLocation(QStandardPaths::HomeLocation));
    // A cancelled dialog returns an empty path, which keeps the file attached before.
    if (!path.isEmpty())
        setFileURL(QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()));
}
