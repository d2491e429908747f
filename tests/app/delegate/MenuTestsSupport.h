#pragma once

#include "app/DelegateTest.h"
#include "main_window/HubTestsSupport.h"
#include "ScriptedAlertPresenter.h"
#include "TestEnvironment.h"

#include "TrovikCore/settings/ZREnginePreferences.h"
#include "ZRCoreUI/ZRSystemNotificationCenter.h"

#include <QFile>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

// A launched-enough delegate (main window loaded, published as the shared one) over a
// fresh settings file, with the floating notices recorded as they appear.
class MenuTest : public DelegateTest {
protected:
    void SetUp() override
    {
        DelegateTest::SetUp();
        ZREnginePreferences::automaticallyStartsDownloads.set(false);
        alerts = &ScriptedAlertPresenter::install();
        makeDelegate();
        delegate->awakeFromNib();
        noticeConnection = QObject::connect(&ZRSystemNotificationCenter::shared(), &ZRSystemNotificationCenter::notificationShown,
            [this](const ZRSystemNotification& notice) { shown.append(notice); });
        // Notices go quickly, so that none is left on screen when the test ends.
        ZRSystemNotificationCenter::shared().setDisplayDuration(1);
    }

    void TearDown() override
    {
        QObject::disconnect(noticeConnection);
        ZRSystemNotificationCenter& center = ZRSystemNotificationCenter::shared();
        EXPECT_TRUE(QTest::qWaitFor([&] { return !center.currentNotification() && center.queuedCount() == 0; }, 5000));
        DelegateTest::TearDown();
    }

    // Notices shown so far and those waiting behind the one showing.
    int noticeCount() const { return int(shown.size()) + ZRSystemNotificationCenter::shared().queuedCount(); }

    // A conversion program that counts as installed.
    static void installConversionProgram()
    {
        const QString path = TestEnvironment::current().root() + QStringLiteral("/vantile");
        QFile program(path);
        program.open(QIODevice::WriteOnly);
        program.write("#!/bin/sh\n");
        program.close();
        program.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        ZREnginePreferences::vantileApplicationPath.set(path);
    }

    // A download of the shared queue in the state; a finished one failed or not.
    static HubTestDownloader* enqueue(ZRDownloader::State state, bool failed = false)
    {
        auto* downloader = new HubTestDownloader;
        ZRDownloadsController::shared().addDownloaders({ downloader });
        if (state == ZRDownloader::State::Finished)
            failed ? downloader->endWith(ZRError::ErrorType(10)) : downloader->end();
        else
            downloader->putInState(state);
        return downloader;
    }

    ScriptedAlertPresenter* alerts = nullptr;
    QList<ZRSystemNotification> shown;
    QMetaObject::Connection noticeConnection;
};
