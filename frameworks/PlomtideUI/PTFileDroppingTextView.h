#pragma once

#include <QPlainTextEdit>
#include <QUrl>

// The message view of a support page: a dropped file becomes the report's attachment instead
// of being pasted as a path.
class PTFileDroppingTextView : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit PTFileDroppingTextView(QWidget* parent = nullptr);

Q_SIGNALS:
    void didReceiveDropOfFile(const QUrl& fileURL);

protected:
    bool canInsertFromMimeData(const QMimeData* source) const override;
    void insertFromMimeData(const QMimeData* source) override;
};
