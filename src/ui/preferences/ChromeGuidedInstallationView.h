#pragma once

#include "ChromeExtensionDownload.h"
#include "ZRBrowserInstaller.h"

#include <QDialog>
#include <QWidget>
#include <functional>

class QLabel;
class QProgressBar;
class QPushButton;
class QStackedWidget;

// The guided installation of the Chromium-family extension, in four steps: an introduction, the
// download with its progress, the choice of the folder the extension stays in, and how to load
// it into the browser by hand. Cancel stops a download under way.
class ZRBrowserInstaller::ChromeGuidedInstallationView : public QWidget {
    Q_OBJECT
public:
    enum class Step { initial = 0, downloading = 1, installing = 2, postinstall = 3 };
    using InstallationError = ChromeExtensionDownload::InstallationError;
    // Asks for the folder the extension is to stay in; empty when the user gave none.
    using FolderChooser = std::function<QString(QWidget* parent)>;

    explicit ChromeGuidedInstallationView(const ZRBrowserInstaller::Browser& browser, QWidget* parent = nullptr);

    Step step() const { return m_step; }
    bool isDownloading() const { return m_isDownloading; }
    QString temporaryURL() const { return m_download->workingFolder(); }
    std::optional<InstallationError> error() const { return m_error; }

    std::function<void()> dismissAction;
    static void setFolderChooser(FolderChooser chooser);

    QPushButton* cancelButton() const { return m_cancelButton; }
    QPushButton* manualInstallationButton() const { return m_manualButton; }
    QPushButton* mainButton() const { return m_mainButton; }
    QPushButton* selectFolderButton() const { return m_selectFolderButton; }

private:
    QWidget* makeBody(Step step);
    void setStep(Step step);
    void mainButtonClicked();
    void cancel();
    void downloadFinished(const std::optional<InstallationError>& error);
    void selectFolder();
    void present(const InstallationError& error);
    void updateButtons();

    ZRBrowserInstaller::Browser m_browser;
    Step m_step = Step::initial;
    bool m_isDownloading = false;
    std::optional<InstallationError> m_error;
    ChromeExtensionDownload* m_download = nullptr;
    QStackedWidget* m_bodies = nullptr;
    QProgressBar* m_progress = nullptr;
    QWidget* m_downloadedMark = nullptr;
    QPushButton* m_cancelButton = nullptr;
    QPushButton* m_manualButton = nullptr;
    QPushButton* m_mainButton = nullptr;
    QPushButton* m_selectFolderButton = nullptr;
};

// The sheet that hosts a fresh guided installation and closes when it is done or cancelled.
class ZRBrowserInstaller::ChromeGuidedInstallationViewController : public QDialog {
    Q_OBJECT
public:
    explicit ChromeGuidedInstallationViewController(const ZRBrowserInstaller::Browser& browser, QWidget* parent = nullptr);
    ChromeGuidedInstallationView* rootView() const { return m_view; }

protected:
    void reject() override;

private:
    ChromeGuidedInstallationView* m_view = nullptr;
};
