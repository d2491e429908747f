#pragma once

#include <QDialog>
#include <QList>
#include <QUrl>

class QLineEdit;
class QPushButton;

// The Import window: the user picks a CSV or XML file of links, which are queued directly
// with their titles and folders. Run application-modally; it ends itself after an import.
class ImportFromFileViewController : public QDialog {
    Q_OBJECT
public:
    struct URLToImport;
    class Parser;

    explicit ImportFromFileViewController(QWidget* parent = nullptr);
    ~ImportFromFileViewController() override;

    // The chosen import file; empty until one is chosen.
    QUrl fileURL() const { return m_fileURL; }
    void setFileURL(const QUrl& url);
    bool isImportEnabled() const;

public Q_SLOTS:
    void open() override;
    void importFile();
    void cancel();
    void showHelp();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void _import(const QList<URLToImport>& records);

    QUrl m_fileURL;
    QLineEdit* _pathControl = nullptr;
    QPushButton* _importButton = nullptr;
};
