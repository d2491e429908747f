/*
 * Runs the pane tests against a registry on a fresh path, with scripted alerts and a replaced file
 * panel, so that import, export and removal open no native dialog. SetUp puts these in place
 * before the test body; a test then fills the registry, sets panelAnswer, drives a pane, and reads
 * back askedPanels, alerts and names(). The panel hook is static, so a fixture that overrides
 * SetUp or TearDown has to call the base version too.
 */
#pragma once

#include "ScriptedAlertPresenter.h"
#include "TestEnvironment.h"
#include "TrovikCore/integration/CustomIntegrationRegistry.h"
#include "ui/preferences/custom_integrations/ZRCustomIntegrationsPreferencesBaseViewController.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>
#include <memory>

// A registry over a file of its own, scripted alerts, and file panels that answer what the
// test puts in `panelAnswer` and record what they were asked.
class IntegrationPaneTest : public ::testing::Test {
protected:
    using Pane = ZRCustomIntegrationsPreferencesBaseViewController;

    void SetUp() override
    {
        // Static, because gtest builds a new fixture object for each test: two tests in one
        // process get folders ending in 1 and 2 and don't read each other's plist.
        static int counter = 0;
        folder = TestEnvironment::current().root() + QStringLiteral("/integration-pane-%1").arg(++counter);
        QDir().mkpath(folder);
        registry = std::make_unique<CustomIntegrationRegistry>(folder + QStringLiteral("/custom-integrations.plist"));
        alerts = &ScriptedAlertPresenter::install();
        Pane::setFilePanel([this](QWidget*, Pane::Panel panel, const QString& proposedName) {
            askedPanels.append({ panel, proposedName });
            return panelAnswer;
        });
    }

    // The installed lambda captures this fixture, so the static hook must let go of it before the
    // object dies.
    void TearDown() override { Pane::setFilePanel(nullptr); }

    CustomIntegration* addIntegration(const QString& name, const QString& urlRegex = QStringLiteral("example\\.com"))
    {
        CustomIntegration* integration = registry->addIntegration();
        integration->setName(name);
        integration->setUrlRegex(urlRegex);
        return integration;
    }

    QString writeFile(const QString& name, const QByteArray& data) const
    {
        QFile file(folder + QLatin1Char('/') + name);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(data);
        return file.fileName();
    }

    QStringList names() const
    {
        QStringList result;
        for (const CustomIntegration* integration : registry->availableIntegrations())
            result.append(integration->name());
        return result;
    }

    struct AskedPanel {
        Pane::Panel panel;
        QString proposedName;
    };

    QString folder;
    std::unique_ptr<CustomIntegrationRegistry> registry;
    ScriptedAlertPresenter* alerts = nullptr;
    // An empty optional is a panel the user cancelled; a set one is the path chosen.
    std::optional<QString> panelAnswer;
    QList<AskedPanel> askedPanels;
};
