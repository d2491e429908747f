#pragma once

#include "LoopbackHttpServer.h"
#include "ScriptedAlertPresenter.h"
#include "app/IntakeRecordingEngine.h"

#include "TrovikCore/guided/UGEResourceProcessor.h"
#include "ZRCore/ZRPreferences.h"
#include "ui/guided_extraction/ZRGuidedExtractionWindowController.h"
#include "ui/guided_extraction/ZRUGELinksController.h"

#include <QBuffer>
#include <QImage>
#include <QTest>
#include <gtest/gtest.h>

// A browser window on loopback pages, with the queue and the alerts scripted.
class GuidedExtractionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.listen());
        engine = &IntakeRecordingEngine::install();
        alerts = &ScriptedAlertPresenter::install();
        ZRPreferences::shared().setBoolean(QString::fromLatin1(ZRGuidedExtractionWindowController::firstRunKey), true);
    }
    void TearDown() override
    {
        ZRGuidedExtractionWindowController::setShared(nullptr);
        ZRIntakeEngine::setShared(nullptr);
    }

    void servePage(const QString& path, const QByteArray& html) { server.serveBytes(path, html, "text/html; charset=utf-8"); }
    static QByteArray png(int side)
    {
        QImage image(side, side, QImage::Format_RGB32);
        image.fill(Qt::darkCyan);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        return bytes;
    }

    ZRGuidedExtractionWindowController& open(const QString& path)
    {
        ZRGuidedExtractionWindowController::openURLInUserGuidedExtraction(server.url(path));
        return *ZRGuidedExtractionWindowController::shared();
    }
    static QList<ZRUGELinksController::Item> results() { return ZRGuidedExtractionWindowController::shared()->linksController()->content(); }
    static bool waitForResults(int count, int timeoutMs = 20000)
    {
        return QTest::qWaitFor([&] { return results().size() >= count; }, timeoutMs);
    }
    // Lets late loads and reports arrive, to see that nothing more is listed.
    static void settle(int ms = 1500) { QTest::qWait(ms); }

    LoopbackHttpServer server;
    IntakeRecordingEngine* engine = nullptr;
    ScriptedAlertPresenter* alerts = nullptr;
};
