#pragma once

#include <QByteArray>
#include <QString>

#include "config/LineList.h"

// The Firebird user and password the program, its tools and its tests log in
// with: SYSDBA / quillbarn unless the site says otherwise.
//
// A site whose server has another login puts it in the settings folder's
// AcessoBanco.INI: line 0 the user, line 1 the password, taken as the bytes
// they are (no blanks trimmed). The file must belong to the user running the
// program and be readable by nobody else (mode 600); one that is not, or that
// is no regular file of at most kMaxSettingsFileBytes, is refused with a
// notice and the defaults apply. Then the environment variables ISC_USER and
// ISC_PASSWORD, Firebird's own, take the place of the user or the password
// when set and not empty. A missing or empty line leaves the default.
//
// The password is never part of a notice.
struct DatabaseLogin {
    static constexpr const char* kDefaultUser = "SYSDBA";
    static constexpr const char* kDefaultPassword = "quillbarn";

    QByteArray user = kDefaultUser;
    QByteArray password = kDefaultPassword;

    // From the file at the path and the environment.
    static DatabaseLogin read(const QString& path, const SettingsNotice& notice = {});

    // From the settings folder's file and the environment, as every
    // attachment logs in; a refusal is written to the standard error.
    static DatabaseLogin current();
};
