#pragma once

// A relay on fresh databases whose documents go through the program's real
// output channels to the raw CUPS test queue, behind which the tests listen
// as the receipt printer. Tests derive their fixture from RawQueueRelayTest.

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>

#include "app/AppOutputChannels.h"
#include "config/LineList.h"
#include "output/PrintDocument.h"
#include "relay/Clock.h"
#include "relay/LiveSettings.h"
#include "relay/RelayContext.h"
#include "relay/RelayCycle.h"
#include "relay/RelayNotices.h"
#include "support/RawPrinter.h"
#include "support/TestDatabases.h"

namespace rawqueue {

// The bill box, every kitchen box and the feed field as plain values.
struct Settings : LiveSettings {
    QString bill;
    QString kitchen;
    QString feed;
    QString destinationText(int box) const override { return box == 1 ? bill : kitchen; }
    QString feedLinesText() const override { return feed; }
    QString portPath(int) const override { return {}; }
};

// Failure messages and the print jobs the relay reported.
struct Notices : RelayNotices {
    QStringList messages;
    QList<SentJob> jobs;
    void outputFailed(const OutputFailure& f) override { messages.append(f.reason); }
    void cycleFailed(const QString& message) override { messages.append(message); }
    void jobSent(const SentJob& job) override { jobs.append(job); }
};

struct Fixed : Clock {
    QDateTime now() const override { return { QDate(2024, 12, 9), QTime(21, 5, 33) }; }
};

} // namespace rawqueue

class RawQueueRelayTest : public ::testing::Test {
protected:
    RawQueueRelayTest(const QString& establishmentName, const QString& feedLines)
        : ctx { *dbs, settings, outputs, notices, clock, printerSettings, printBuffer,
            RegionalSettings::brazilian(), establishmentName }
    {
        settings.feed = feedLines;
    }

    // Account 000012 of waiter 3 (JOÃO), opened 19:42:10; the test queues
    // ready and empty.
    void SetUp() override
    {
        using namespace std::chrono_literals;
        ASSERT_TRUE(testsupport::queueExists(testsupport::kRawQueue))
            << "test queues missing: run setup_test_printers";
        testsupport::resetTestQueues();
        ASSERT_TRUE(testsupport::waitForIdleQueue(testsupport::kRawQueue, 10s));
        pair.insertAccount(testsupport::Account {
            .id = 1, .mesa = QStringLiteral("000012"), .vendedor = 3, .hora = QTime(19, 42, 10) });
        pair.insertWaiter(testsupport::Waiter { .id = 1, .codigo = 3, .nome = QStringLiteral("JOÃO") });
    }

    // Runs one cycle with the stand-in printer listening and returns the job
    // it received, once the queue has finished with it.
    std::optional<QByteArray> cycleAndReceive()
    {
        using namespace std::chrono_literals;
        testsupport::RawPrinterListener printer;
        EXPECT_TRUE(printer.listening());
        EXPECT_NO_THROW(cycle.run());
        std::optional<QByteArray> job = printer.nextJob(15s);
        EXPECT_TRUE(testsupport::waitForIdleQueue(testsupport::kRawQueue, 15s));
        return job;
    }

    testsupport::DatabasePair pair;
    testsupport::SettingsFolderGuard folder { pair.folder() };
    std::unique_ptr<Databases> dbs = pair.connect();
    rawqueue::Settings settings;
    AppOutputChannels outputs;
    rawqueue::Notices notices;
    rawqueue::Fixed clock;
    LineList printerSettings;
    PrintDocument printBuffer;
    RelayContext ctx;
    RelayCycle cycle { ctx };
};
