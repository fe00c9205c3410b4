#pragma once

struct Databases;
class SwitchTable;

// The two switches the tablets read, kept in the interface database through the
// table objects Fechar and Promocao: whether waiters may close accounts and
// whether the promotion is active. A switch is on exactly when the first row's
// value is "S" (an empty table, an empty value or any other text is off); it
// is written as "S" or "N", committed at once.
//
// Keeps a reference to dbs, which must outlive it.
class Switches {
public:
    enum class Switch { WaitersCloseAccounts, Promotion };

    explicit Switches(Databases& dbs);

    // Throws DbError (a missing table, an unreachable database).
    bool isOn(Switch which);
    // Edits the first row, or inserts it into an empty table. Throws DbError.
    void set(Switch which, bool on);

private:
    SwitchTable& table(Switch which);

    Databases& m_dbs;
};
