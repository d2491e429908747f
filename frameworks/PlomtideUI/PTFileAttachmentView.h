#pragma once

#include <QUrl>
#include <QWidget>
#include <optional>

class QLabel;
class QPushButton;

// One optional file attached to a support report: a button to choose it, its name and a
// button to take it away again.
class PTFileAttachmentView : public QWidget {
    Q_OBJECT
public:
    explicit PTFileAttachmentView(QWidget* parent = nullptr);

    // Fills `container` with this view.
    void install(QWidget* container);

    std::optional<QUrl> fileURL() const { return m_fileURL; }
    void setFileURL(const std::optional<QUrl>& fileURL);
    void clear() { setFileURL(std::nullopt); }

    // The file's bytes in Base64; none without a file or when it cannot be read.
    std::optional<QString> base64EncodedContents() const;

    QPushButton* chooseButton() const { return m_choose; }
    QLabel* nameLabel() const { return m_name; }

private:
    void chooseFile();

    std::optional<QUrl> m_fileURL;
    QPushButton* m_choose = nullptr;
    QPushButton* m_remove = nullptr;
    QLabel* m_name = nullptr;
};
