#pragma once

#include <stdexcept>

#include <QString>

// An error of the database layer: the server's readable message (the status
// vector as the client library formats it) and its first error code.
class DbError : public std::runtime_error {
public:
    explicit DbError(const QString& message, long code = 0, bool connectionLost = false)
        : std::runtime_error(message.toStdString())
        , m_code(code)
        , m_connectionLost(connectionLost)
    {
    }

    long code() const { return m_code; }
    // True when the error means the attachment is gone (network error, server
    // or database shut down); the connection then counts as closed.
    bool connectionLost() const { return m_connectionLost; }
    QString text() const { return QString::fromStdString(what()); }

private:
    long m_code;
    bool m_connectionLost;
};

// The readable text of any error the relay meets: a DbError's message or
// another exception's (both carry UTF-8).
inline QString ErrorText(const std::exception& error)
{
    return QString::fromUtf8(error.what());
}

// True when the error is a DbError that means the attachment is gone: nothing
// that uses the connection can go on, so a single row's failure handling
// passes it on instead of setting the row aside.
inline bool MeansConnectionLost(const std::exception& error)
{
    const auto* db = dynamic_cast<const DbError*>(&error);
    return db && db->connectionLost();
}
