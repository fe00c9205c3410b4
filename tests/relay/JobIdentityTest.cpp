#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>

#include "RelayFixture.h"
#include "db/Connection.h"

namespace {

// Runs one of Firebird's tools with the server's credentials in its
// environment, never on its command line. Returns its output on failure.
QString runTool(const QString& program, const QStringList& arguments)
{
    QProcess tool;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (!env.contains(QStringLiteral("ISC_USER")))
        env.insert(QStringLiteral("ISC_USER"), QStringLiteral("SYSDBA"));
    if (!env.contains(QStringLiteral("ISC_PASSWORD")))
        env.insert(QStringLiteral("ISC_PASSWORD"), QStringLiteral("quillbarn"));
    tool.setProcessEnvironment(env);
    tool.setProcessChannelMode(QProcess::MergedChannels);
    tool.start(program, arguments);
    if (!tool.waitForFinished(60000) || tool.exitCode() != 0)
        return QStringLiteral("%1 failed: %2").arg(program, QString::fromLocal8Bit(tool.readAll()));
    return QString();
}

} // namespace

// A journal brought back from a backup holds the same ticket ids as the one
// that went on printing after the backup was taken, and the same user's print
// history holds that life's job titles: the restored journal's titles must
// differ, or a ticket interrupted by a crash would be taken as printed.
TEST(JobIdentity, ARestoredJournalNeverSharesJobTitlesWithItsEarlierLife)
{
    RelayRig rig;
    RelayJournal journal(rig.dbs->LogonP);
    journal.load();
    RelayJournal::Entry e;
    e.created = rig.clock.now();
    e.tableKey = QStringLiteral("000012");
    e.slot = 1;
    e.document.lines = { QStringLiteral("PEDIDO") };
    e.sends = { RelayJournal::Send { QStringLiteral("Cozinha"), {} } };
    QList<RelayJournal::Entry> entries { e };
    journal.claim(entries);
    const QString before = entries[0].jobTitle(0);
    EXPECT_TRUE(before.startsWith(QStringLiteral("Zelbor Tablet pedido %1-1 ").arg(entries[0].id))) << before.toStdString();

    const QString backup = rig.pair.serverFolder().file(QStringLiteral("journal.fbk"));
    const QString restored = rig.pair.serverFolder().file(QStringLiteral("RESTORED.FDB"));
    ASSERT_EQ(runTool(QStringLiteral("gbak"),
                  { QStringLiteral("-b"), QStringLiteral("127.0.0.1:") + rig.pair.interfacePath(), backup }),
        QString());
    ASSERT_EQ(runTool(QStringLiteral("gbak"), { QStringLiteral("-c"), backup, QStringLiteral("127.0.0.1:") + restored }),
        QString());
    {
        Connection copy(QStringLiteral("127.0.0.1"), restored);
        RelayJournal again(copy);
        again.load();
        const QList<const RelayJournal::Entry*> open = std::as_const(again).open(RelayJournal::Kind::Kitchen);
        ASSERT_EQ(open.size(), 1);
        EXPECT_EQ(open[0]->id, entries[0].id) << "the restore brings the ticket back";
        EXPECT_NE(open[0]->jobTitle(0), before) << before.toStdString();
        copy.close();
    }
    testsupport::dropDatabase(restored);
    QFile::remove(backup);
}
