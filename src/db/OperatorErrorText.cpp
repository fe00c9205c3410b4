/*
 * Maps a database error message to one Portuguese sentence for the operator by scanning an ordered
 * table of phrases, each with markers matched case-insensitively anywhere in the text; the first
 * marker found picks the sentence. A text with no marker is passed through when it already looks
 * like the program's own Portuguese, else it is replaced by a general sentence pointing to the
 * log.
 */
#include "db/OperatorErrorText.h"

#include <initializer_list>

namespace {

struct Phrase {
    std::initializer_list<const char*> markers; // any of these, letter case ignored
    const char* text;
};

// First match wins: a lost connection is told as such even when the server
// names the statement it was running.
const Phrase kPhrases[] = {
    { { "Unable to complete network request", "Failed to establish a connection", "Connection refused",
          "No route to host", "Network is unreachable", "connection timed out", "Host unknown",
          "Name or service not known", "Temporary failure in name resolution" },
        "O servidor do banco de dados não responde (desligado, fora da rede ou o serviço Firebird "
        "parado)." },
    { { "connection shutdown", "connection lost", "Error reading data from the connection",
          "Error writing data to the connection", "connection rejected", "database shutdown",
          "shutdown in progress", "Connection reset", "Broken pipe" },
        "A conexão com o banco de dados caiu." },
    { { "Your user name and password are not defined", "login", "password" },
        "O servidor do banco de dados recusou o usuário ou a senha do programa." },
    { { "I/O error", "No such file or directory", "cannot find database", "Error while trying to open file",
          "is not a valid database", "unsupported on-disk structure" },
        "O arquivo do banco de dados não foi encontrado ou não pôde ser aberto." },
    { { "lock conflict", "deadlock", "update conflicts" },
        "Outro programa estava alterando os mesmos dados no banco." },
    { { "Table unknown", "Column unknown", "Procedure unknown", "Generator not defined",
          "Dynamic SQL Error" },
        "O banco de dados não tem uma tabela, coluna ou gerador que o programa usa." },
    { { "violation of PRIMARY or UNIQUE KEY", "violation of FOREIGN KEY", "validation error",
          "conversion error", "arithmetic exception", "string truncation", "value exceeds" },
        "O banco de dados recusou um dado (valor inválido, longo demais ou repetido)." },
    { { "disk full", "No space left on device", "Operating system call" },
        "O servidor do banco de dados não conseguiu gravar (disco cheio ou sem permissão)." },
    { { "cannot read ", "cannot write " },
        "Um arquivo da pasta de configuração não pôde ser lido ou gravado." },
};

// The program's own messages are Portuguese: they carry one of these
// letters or words, which no server message does.
bool looksPortuguese(const QString& text)
{
    // Matched case-sensitively as UTF-8: " não " needs a space on both sides, so a longer word
    // that merely contains it does not count, and "Erro " needs its capital and trailing space.
    for (const char* word : { "ç", "ã", "õ", "é", "á", "ó", "í", "ú", "ê", "â", " não ", "Erro " })
        if (text.contains(QString::fromUtf8(word), Qt::CaseSensitive))
            return true;
    return false;
}

} // namespace

QString OperatorErrorText(const QString& serverText)
{
    // Phrases are tried in table order, so a text holding both a network marker and "password"
    // gets the network sentence. Short markers such as "login" also match inside longer words,
    // with letter case ignored.
    for (const Phrase& phrase : kPhrases) {
        for (const char* marker : phrase.markers) {
            if (serverText.contains(QString::fromUtf8(marker), Qt::CaseInsensitive))
                return QString::fromUtf8(phrase.text);
        }
    }
    // Checked only after every marker has failed, so the program's own message that mentions, say,
    // a "lock conflict" still gets the table's sentence.
    if (looksPortuguese(serverText))
        return serverText;
    return QStringLiteral("Erro inesperado; o texto completo está no registro do programa.");
}
