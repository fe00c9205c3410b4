/*
 * Checks that OperatorErrorText turns raw server and file error messages into Portuguese sentences
 * for the operator, judged by the opening words of each result. It also checks that text already
 * in the program's Portuguese passes through unchanged.
 */
#include <gtest/gtest.h>

#include "db/OperatorErrorText.h"

// The server's messages as the client library formats them, and what the
// operator reads instead.
TEST(OperatorErrorText, ServerMessagesBecomePortugueseSentences)
{
    const struct {
        const char* server;
        const char* starts;
    } cases[] = {
        { "Unable to complete network request to host \"192.168.0.10\".\nFailed to establish a connection.",
            "O servidor do banco de dados não responde" },
        { "connection shutdown", "A conexão com o banco de dados caiu." },
        { "Error reading data from the connection.", "A conexão com o banco de dados caiu." },
        { "Your user name and password are not defined. Ask your database administrator to set up a "
          "Firebird login.",
            "O servidor do banco de dados recusou o usuário" },
        { "I/O error during \"open\" operation for file \"/var/lib/kavrin/bares/KAVRZELBOR20.FDB\"\nError "
          "while "
          "trying to open file\nNo such file or directory",
            "O arquivo do banco de dados não foi encontrado" },
        { "lock conflict on no wait transaction\ndeadlock", "Outro programa estava alterando" },
        { "Dynamic SQL Error\nSQL error code = -204\nTable unknown\nCABMESA\nAt line 1, column 15",
            "O banco de dados não tem uma tabela" },
        { "violation of PRIMARY or UNIQUE KEY constraint \"PK_MESA\" on table \"MESA\"",
            "O banco de dados recusou um dado" },
        { "cannot write /var/lib/kavrin/bares/ImpPalm.INI: Permission denied",
            "Um arquivo da pasta de configuração" },
        { "something nobody foresaw", "Erro inesperado" },
    };
    // Each case also checks that no result still carries the server's English, using the word
    // Unable as the marker.
    for (const auto& c : cases) {
        const QString text = OperatorErrorText(QString::fromUtf8(c.server));
        EXPECT_TRUE(text.startsWith(QString::fromUtf8(c.starts))) << c.server << " -> " << text.toStdString();
        EXPECT_FALSE(text.contains(QStringLiteral("Unable"))) << text.toStdString();
    }
}

TEST(OperatorErrorText, ThePortugueseOfTheProgramIsKept)
{
    // Neither sentence matches a server message, so each comes back identical. By contrast, the
    // unmatched English text above becomes "Erro inesperado".
    const QString own = QStringLiteral("Erro desconhecido no ciclo de envio.");
    EXPECT_EQ(OperatorErrorText(own), own);
    const QString notice = QStringLiteral("a fila não aceita trabalhos");
    EXPECT_EQ(OperatorErrorText(notice), notice);
}
