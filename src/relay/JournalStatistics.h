#pragma once

#include <QDate>
#include <QDateTime>

class Connection;

// Figures and housekeeping of the relay journal (RELAY_TICKET, RELAY_ITEM in
// the interface database), run by the window outside the relay cycle. Until
// the relay has created the journal's tables there is nothing to count or
// prune; once they exist they stay, so they are looked for only until found.
class JournalStatistics {
public:
    // Finished entries are kept this many days, so that the history always
    // reaches a week back.
    static constexpr int kKeepDays = 8;

    explicit JournalStatistics(Connection& interfaceDb);

    // Kitchen items relayed on the day: items of the tickets created that
    // day whose queue rows were marked as transferred. Throws DbError.
    int itemsRelayedOn(const QDate& day);

    // Deletes the finished entries created before the moment, with their
    // items, in one transaction; entries still open are kept whatever their
    // age. Returns how many entries went. Throws DbError.
    int pruneBefore(const QDateTime& moment);

    // pruneBefore(now - kKeepDays days), at most once a day: the first call
    // of a day prunes, later calls of the same day do nothing. Returns how
    // many entries went.
    int pruneDaily(const QDateTime& now);

private:
    bool tablesExist();

    Connection& m_db;
    bool m_tablesExist = false;
    QDate m_prunedOn;
};
