/*
 * Tells the operator which kitchen rows of the tablet queue the relay will take, and why it will
 * never take the others. QueueReport::read loads the open accounts' table keys and the waiter
 * codes from the Logon database and the queue rows from LogonP. ClassifyQueue then matches each
 * row against them with the server's comparisons: trailing blanks are ignored, and waiter codes
 * compare as whole numbers when both sides read as one. A row gathers every reason that applies,
 * and only rows with none count as waiting.
 */
#include "relay/QueueReport.h"

#include <limits>

#include "relay/ItemTransfer.h"

#include <QSet>

#include "config/PrinterSlots.h"
#include "db/Databases.h"
#include "db/Query.h"
#include "db/Schema.h"
#include "relay/TableKey.h"
#include "text/Formatting.h"

namespace {

// The server pads the shorter text with blanks before comparing.
QString withoutTrailingBlanks(QString text)
{
    // Only spaces are chopped: "12  " becomes "12", but a trailing tab stays.
    while (text.endsWith(QLatin1Char(' ')))
        text.chop(1);
    return text;
}

bool isPlainInteger(const QString& text)
{
    // At most 18 digits, so toLongLong always fits a qint64 (whose largest value has 19 digits); a
    // sign, blank or dot makes the text not plain.
    if (text.isEmpty() || text.size() > 18)
        return false;
    for (QChar c : text)
        if (c.unicode() < '0' || c.unicode() > '9')
            return false;
    return true;
}

bool isSlot(const QString& imp)
{
    const QString value = withoutTrailingBlanks(imp);
    // One character once trailing blanks go, between the first and last slot digits: "3 " passes,
    // while "03" and "" fail.
    return value.size() == 1 && value.at(0).unicode() >= '0' + PrinterSlots::kFirstSlot
        && value.at(0).unicode() <= '0' + PrinterSlots::kLastSlot;
}

} // namespace

QString StuckReasonText(StuckReason reason)
{
    switch (reason) {
    case StuckReason::UnknownTable:
        return QStringLiteral("mesa sem conta aberta");
    case StuckReason::UnknownWaiter:
        return QStringLiteral("garçom não cadastrado");
    case StuckReason::BadSlot:
        return QStringLiteral("impressora fora de %1").arg(QLatin1String(PrinterSlots::kRangeWords.data()));
    case StuckReason::SuiteRefusesValue:
        return SuiteRefusal(std::numeric_limits<double>::infinity(), 0);
    case StuckReason::SuiteRefusesQuantity:
        return SuiteRefusal(0, std::numeric_limits<double>::infinity());
    }
    return {};
}

QString StuckRow::reasonText() const
{
    // Parts follow the order in which ClassifyQueue appends reasons: table, waiter, slot, value,
    // quantity.
    QStringList parts;
    for (StuckReason reason : reasons)
        parts.append(StuckReasonText(reason));
    return parts.join(QStringLiteral("; "));
}

QString StuckRow::itemText() const
{
    // 'g' with 15 digits prints 2 as "2" and 0.5 as "0.5", without trailing zeros.
    return QStringLiteral("%1 x %2").arg(QString::number(row.quant, 'g', 15), TrimText(row.nomep));
}

QueueFigures ClassifyQueue(
    const QList<QueueRow>& rows, const QStringList& tableKeys, const QStringList& waiterCodes)
{
    QSet<QString> keys;
    for (const QString& key : tableKeys)
        keys.insert(withoutTrailingBlanks(key));
    QSet<QString> textCodes;
    QSet<qint64> numberCodes;
    for (const QString& code : waiterCodes) {
        // The walk skips a waiter without a code.
        if (code.isEmpty())
            continue;
        // A code that is a plain integer once trimmed is kept as a number, so " 007 " is stored as
        // 7; any other code keeps its leading blanks.
        const QString trimmed = code.trimmed();
        if (isPlainInteger(trimmed))
            numberCodes.insert(trimmed.toLongLong());
        else
            textCodes.insert(withoutTrailingBlanks(code));
    }
    // A NULL vend never matches. Vend "07" matches code "7" by number. A numeric vend not among
    // the number codes still gets the text comparison.
    auto knownWaiter = [&](const QueueRow& row) {
        if (!row.hasVend)
            return false;
        const QString vend = row.vend.trimmed();
        if (isPlainInteger(vend) && numberCodes.contains(vend.toLongLong()))
            return true;
        return textCodes.contains(withoutTrailingBlanks(row.vend));
    };

    const QString kitchen = QString::fromLatin1(Schema::Codes::kKitchenPending);
    const QString close = QString::fromLatin1(Schema::Codes::kCloseRequest);
    const QString transferred = QString::fromLatin1(Schema::Codes::kTransferred);
    QueueFigures figures;
    // Close requests are counted whatever their other fields hold; rows of any other kind but
    // kitchen are skipped uncounted.
    for (const QueueRow& row : rows) {
        const QString kind = withoutTrailingBlanks(row.cozinha);
        if (kind == close) {
            ++figures.closeRequests;
            continue;
        }
        if (kind != kitchen)
            continue;
        const QString mesa = withoutTrailingBlanks(row.mesa);
        // A NULL mesa reads as empty text, so only a real mesa can mark a row as transferred.
        if (row.hasMesa && mesa == transferred)
            continue;
        StuckRow stuck { row, {} };
        // Each check runs on its own, so one row can collect all five reasons.
        if (!row.hasMesa || !keys.contains(mesa))
            stuck.reasons.append(StuckReason::UnknownTable);
        if (!knownWaiter(row))
            stuck.reasons.append(StuckReason::UnknownWaiter);
        if (!isSlot(row.imp))
            stuck.reasons.append(StuckReason::BadSlot);
        if (!SuiteRefusal(row.valor, 0).isEmpty())
            stuck.reasons.append(StuckReason::SuiteRefusesValue);
        if (!SuiteRefusal(0, row.quant).isEmpty())
            stuck.reasons.append(StuckReason::SuiteRefusesQuantity);
        if (stuck.reasons.isEmpty())
            ++figures.waitingItems;
        else
            figures.stuck.append(stuck);
    }
    return figures;
}

QueueReport::QueueReport(Databases& dbs, RegionalSettings regional)
    : m_dbs(dbs)
    , m_regional(regional)
{
}

// Accounts and waiters come from Logon, the queue from LogonP; each query is closed before the
// next opens.
QueueFigures QueueReport::read()
{
    Query accounts(m_dbs.Logon, QStringLiteral("QueueReportAccounts"));
    accounts.setSql({ QStringLiteral("select mesa from CabMesa") });
    accounts.open();
    QStringList keys;
    for (accounts.first(); !accounts.eof(); accounts.next())
        keys.append(TableKey(accounts.fieldAsText(QStringLiteral("mesa")), m_regional));
    accounts.close();

    Query waiters(m_dbs.Logon, QStringLiteral("QueueReportWaiters"));
    waiters.setSql({ QStringLiteral("select codigo from vendedor") });
    waiters.open();
    QStringList codes;
    for (waiters.first(); !waiters.eof(); waiters.next())
        codes.append(waiters.fieldAsText(QStringLiteral("codigo")));
    waiters.close();

    Query queue(m_dbs.LogonP, QStringLiteral("QueueReportQueue"));
    queue.setSql({ QStringLiteral("select id, mesa, imp, COZINHA, vend, Nomep, Quant, Valor from mesa") });
    queue.open();
    QList<QueueRow> rows;
    for (queue.first(); !queue.eof(); queue.next()) {
        QueueRow row;
        // A NULL id leaves row.id unset instead of 0.
        if (const QVariant id = queue.field(QStringLiteral("id")); id.isValid())
            row.id = static_cast<int>(id.toLongLong());
        // Validity is read apart from the text, because a NULL and an empty mesa both read as "".
        row.hasMesa = queue.field(QStringLiteral("mesa")).isValid();
        row.mesa = queue.fieldAsText(QStringLiteral("mesa"));
        row.imp = queue.fieldAsText(QStringLiteral("imp"));
        row.cozinha = queue.fieldAsText(QStringLiteral("COZINHA"));
        row.hasVend = queue.field(QStringLiteral("vend")).isValid();
        row.vend = queue.fieldAsText(QStringLiteral("vend"));
        row.nomep = queue.fieldAsText(QStringLiteral("Nomep"));
        // A quantity that is no number lists as 0; the relay reports it itself.
        const QVariant quant = queue.field(QStringLiteral("Quant"));
        row.quant = quant.canConvert<double>() ? quant.toDouble() : 0.0;
        const QVariant valor = queue.field(QStringLiteral("Valor"));
        row.valor = valor.canConvert<double>() ? valor.toDouble() : 0.0;
        rows.append(row);
    }
    queue.close();
    return ClassifyQueue(rows, keys, codes);
}
