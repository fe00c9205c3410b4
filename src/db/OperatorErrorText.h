#pragma once

#include <QString>

// What the operator is told of a database error (or of a settings file
// that could not be read or written): one sentence in Portuguese
// chosen from the server's message (which is English and goes to the log as
// it is). A text that is already the program's own Portuguese is kept; any
// other unknown text gives a general sentence.
QString OperatorErrorText(const QString& serverText);
