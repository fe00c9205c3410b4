/*
 * Keeps the operator's notices in three sections (output failures, print jobs, settings problems)
 * and renders them as grouped, counted lines. Repeats merge under a short hash of an identifying
 * key. Each new notice is logged as "<section word> #<hash> <line>", the form restore parses after
 * a restart from the records after the last dismissal. setJobs replaces the job list wholesale on
 * each call, skipping dismissed keys while they keep reappearing.
 */
#include "relay/NoticeBoard.h"

#include <QCryptographicHash>

namespace {

const QString kTimeFormat = QStringLiteral("dd/MM/yyyy hh:mm:ss");

QString waiterText(const QString& waiter)
{
    return waiter.trimmed().isEmpty() ? QStringLiteral("-") : waiter;
}

QString itemsLine(const QStringList& items)
{
    return items.isEmpty() ? QString() : QStringLiteral("\n    itens: ") + items.join(QStringLiteral("; "));
}

// The count goes at the end of a notice's first line.
QString withCount(const QString& line, const QString& count)
{
    QString out = line;
    // With no line break the count goes at the end; "a\n b" with "3 vezes" becomes "a  (3 vezes)\n
    // b".
    const qsizetype end = out.indexOf(QLatin1Char('\n'));
    out.insert(end < 0 ? out.size() : end, QStringLiteral("  (") + count + QLatin1Char(')'));
    return out;
}

} // namespace

NoticeBoard::NoticeBoard(Log log)
    : m_log(std::move(log))
{
}

QString NoticeBoard::heading(Section section)
{
    switch (section) {
    case Section::Output:
        return QStringLiteral("Estes pedidos foram lançados, mas a impressão não chegou ao destino:");
    case Section::Jobs:
        return QStringLiteral("Impressões aceitas pelo sistema de impressão que ainda não saíram:");
    case Section::Settings:
        return QStringLiteral("Valores das configurações que o programa recusou ou cortou:");
    }
    return QString();
}

QString NoticeBoard::sectionWord(Section section)
{
    switch (section) {
    case Section::Output:
        return QStringLiteral("saida");
    case Section::Jobs:
        return QStringLiteral("trabalho");
    case Section::Settings:
        return QStringLiteral("configuracao");
    }
    return QString();
}

QString NoticeBoard::hashOf(const QString& key)
{
    // Only the first 12 hex digits of the SHA-1 of the UTF-8 key are kept, so keys sharing them
    // count as one notice.
    return QString::fromLatin1(
        QCryptographicHash::hash(key.toUtf8(), QCryptographicHash::Sha1).toHex().left(12));
}

bool NoticeBoard::add(Section section, const QString& key, const QString& line)
{
    const QString hash = hashOf(key);
    // A notice already held in the same section only counts up and is not logged again; add
    // returns true only for a new one.
    for (Notice& notice : m_notices) {
        if (notice.section == section && notice.hash == hash) {
            ++notice.count;
            return false;
        }
    }
    m_notices.append(Notice { section, hash, line, 1 });
    if (m_log)
        m_log(LogKind::kNotice, sectionWord(section) + QStringLiteral(" #") + hash + QLatin1Char(' ') + line);
    return true;
}

bool NoticeBoard::outputFailed(const OutputFailure& failure)
{
    const QString destination
        = failure.destination.isEmpty() ? QStringLiteral("(sem destino)") : failure.destination;
    const QString line
        = QStringLiteral("%1  mesa %2  garçom %3  imp %4  %5\n    motivo: %6")
              .arg(failure.when.toString(kTimeFormat), failure.tableKey, waiterText(failure.waiter),
                  QString::number(failure.slot), destination, failure.reason)
        + itemsLine(failure.items);
    // Fields are joined with the unit separator and the time is left out, so repeats of the same
    // failure merge while any other difference keeps notices apart.
    const QString key = QStringList { failure.tableKey, failure.waiter, QString::number(failure.slot),
        destination, failure.reason, failure.items.join(QLatin1Char('\n')) }
                            .join(QLatin1Char('\x1f'));
    return add(Section::Output, key, line);
}

bool NoticeBoard::settingsProblem(const QString& message, const QDateTime& when)
{
    const QString line = QStringLiteral("%1  %2").arg(when.toString(kTimeFormat), message);
    const bool fresh = add(Section::Settings, message, line);
    // A refused value is met again at every ticket; the log has it once a run.
    if (fresh && m_log)
        m_log(LogKind::kSettings, message);
    return fresh;
}

bool NoticeBoard::setJobs(const QList<JobNotice>& jobs)
{
    QList<JobNotice> listed;
    QStringList stillDismissed;
    bool fresh = false;
    for (const JobNotice& job : jobs) {
        // A dismissed key stays hidden only while each call still reports it; once a call omits
        // it, it is forgotten and would show as new later.
        if (m_dismissedJobKeys.contains(job.key)) {
            stillDismissed.append(job.key);
            continue;
        }
        listed.append(job);
        bool known = false;
        // A job is logged only when the previous list lacked its key; a changed line under the
        // same key just marks the list changed.
        for (const JobNotice& before : m_jobs)
            known = known || before.key == job.key;
        if (!known) {
            fresh = true;
            if (m_log)
                m_log(LogKind::kNotice,
                    sectionWord(Section::Jobs) + QStringLiteral(" #") + hashOf(job.key) + QLatin1Char(' ')
                        + job.line);
        }
    }
    m_dismissedJobKeys = stillDismissed;
    m_jobsChanged = fresh || listed.size() != m_jobs.size();
    for (qsizetype i = 0; !m_jobsChanged && i < listed.size(); ++i)
        m_jobsChanged = listed[i].key != m_jobs[i].key || listed[i].line != m_jobs[i].line;
    m_jobs = listed;
    return fresh;
}

void NoticeBoard::dismissAll()
{
    m_notices.clear();
    // Jobs are remembered as dismissed rather than dropped, since the next setJobs would otherwise
    // list them again.
    for (const JobNotice& job : m_jobs)
        m_dismissedJobKeys.append(job.key);
    m_jobs.clear();
    if (m_log)
        m_log(LogKind::kNoticesDismissed, QStringLiteral("o operador dispensou os avisos"));
}

void NoticeBoard::restore(const QList<SupportLog::Record>& records)
{
    // Only records after the last dismissal count; with a dismissal at index 4 the scan starts at
    // 5.
    qsizetype from = 0;
    for (qsizetype i = 0; i < records.size(); ++i) {
        if (records[i].kind == LogKind::kNoticesDismissed)
            from = i + 1;
    }
    for (qsizetype i = from; i < records.size(); ++i) {
        const SupportLog::Record& record = records[i];
        if (record.kind != LogKind::kNotice)
            continue;
        // "<section> #<hash> <line>"
        const qsizetype blank = record.text.indexOf(QLatin1Char(' '));
        const qsizetype second = record.text.indexOf(QLatin1Char(' '), blank + 1);
        if (blank < 0 || second < 0 || record.text.mid(blank + 1, 1) != QLatin1String("#"))
            continue;
        const QString word = record.text.left(blank);
        Section section;
        if (word == sectionWord(Section::Output))
            section = Section::Output;
        else if (word == sectionWord(Section::Jobs))
            section = Section::Jobs;
        else if (word == sectionWord(Section::Settings))
            section = Section::Settings;
        else
            continue;
        // For "saida #abc123def456 text", blank is 5 and second is 19, so the hash is the 12
        // characters from index 7.
        const QString hash = record.text.mid(blank + 2, second - blank - 2);
        bool known = false;
        for (const Notice& notice : m_notices)
            known = known || (notice.section == section && notice.hash == hash);
        // Restored notices start at count 1; logged job notices come back this way as ordinary
        // Jobs notices.
        if (!known)
            m_notices.append(Notice { section, hash, record.text.mid(second + 1), 1 });
    }
}

QList<NoticeBoard::Group> NoticeBoard::groups() const
{
    QList<Group> out;
    // Sections come out in this fixed order, and an empty section is left out.
    for (Section section : { Section::Output, Section::Jobs, Section::Settings }) {
        Group group { section, heading(section), {} };
        for (const Notice& notice : m_notices) {
            if (notice.section != section)
                continue;
            if (notice.count <= 1)
                group.lines.append(notice.line);
            else if (section == Section::Output)
                group.lines.append(withCount(notice.line, QStringLiteral("%1 tentativas").arg(notice.count)));
            else
                group.lines.append(withCount(notice.line, QStringLiteral("%1 vezes").arg(notice.count)));
        }
        // The current job notices follow the section's stored ones and never carry a count.
        if (section == Section::Jobs) {
            for (const JobNotice& job : m_jobs)
                group.lines.append(job.line);
        }
        if (!group.lines.isEmpty())
            out.append(group);
    }
    return out;
}

QStringList NoticeBoard::lines() const
{
    QStringList out;
    for (const Group& group : groups())
        out.append(group.lines);
    return out;
}
