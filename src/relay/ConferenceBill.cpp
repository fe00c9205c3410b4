/*
 * Builds the text lines of a conference bill. Items are first merged into groups by a key of code,
 * name and formatted price, and the groups are printed in key order with quantity, unit price and
 * line total. The delivery fee, service fee and cover charge are then added in that order to a
 * running total, and a per-person share is taken from it. BillControlLine stands apart: it maps a
 * settings code to a single control character for the line written before the bill.
 */
#include "relay/ConferenceBill.h"

#include <algorithm>

#include "relay/KitchenTicket.h"
#include "text/Formatting.h"

namespace {

// Widths at which a new group's key, code and name are cut when the group is made; the search
// compares each item's full key against these cut keys.
const int kIndexWidth = 60;
const int kCodigoWidth = 14;
const int kNomepWidth = 30;
// Printed after the last hyphen rule so the bill ends with eight empty lines.
const int kClosingEmptyLines = 8;

// Fee and total amounts: two decimals, right-aligned in 12 characters, with the regional
// separators.
QString Amount(double value, const RegionalSettings& rs)
{
    return FormatFloatRight(QStringLiteral("######0.00"), 12, value, rs);
}

} // namespace

QString BillGroupKey(const BillItem& item, const RegionalSettings& rs)
{
    // Using the price's printed text rather than the double puts items whose prices print the same
    // into one group; the name is not trimmed, so a name with a trailing blank makes a different
    // key than the same name without it.
    return TrimText(item.codigo) + QLatin1Char(' ') + item.nomep + QLatin1Char(' ')
        + FormatFloatRight(QStringLiteral("####0.00"), 8, item.valor, rs);
}

QList<BillGroup> GroupBillItems(const QList<BillItem>& items, const RegionalSettings& rs)
{
    // Kept sorted by index at all times; a new group goes after every group
    // whose index is not greater, so equal indexes keep their order.
    QList<BillGroup> groups;
    const auto byIndex = [](const BillGroup& a, const BillGroup& b) { return a.index < b.index; };
    for (const BillItem& item : items) {
        const QString key = BillGroupKey(item, rs);
        BillGroup probe;
        probe.index = key;
        // lower_bound finds the first group whose stored index is not less than the key; only an
        // exactly equal index takes the item.
        const auto first = std::lower_bound(groups.begin(), groups.end(), probe, byIndex);
        if (first != groups.end() && first->index == key) {
            // For example, two items with the same code and name at 5.00 with quantities 1 and 2
            // make one group of quantity 3; the group keeps the unit price of the first item.
            first->quant += item.quant;
            continue;
        }
        BillGroup group;
        group.index = key.left(kIndexWidth);
        group.codigo = item.codigo.left(kCodigoWidth);
        group.quant = item.quant;
        group.valor = item.valor;
        group.nomep = item.nomep.left(kNomepWidth);
        // The search uses lower_bound but the insert uses upper_bound, so a new group lands after
        // every group whose stored index equals its own.
        const auto at = std::upper_bound(groups.begin(), groups.end(), group, byIndex);
        groups.insert(at, group);
    }
    return groups;
}

QStringList BuildConferenceBill(const BillInput& in, const RegionalSettings& rs)
{
    const BillSettings& s = in.settings;
    // Both rules are 37 characters wide.
    const QString hyphenRule = RepeatText(QStringLiteral("-"), 37);
    const QString equalsRule = RepeatText(QStringLiteral("="), 37);

    QStringList lines;
    lines.append(QStringLiteral("    SIMPLES CONFERENCIA DA CONTA"));
    lines.append(QStringLiteral("        RELATORIO GERENCIAL"));
    lines.append(QStringLiteral("******* Documento nao fiscal ********"));
    lines.append(QStringLiteral("           Seja Bem Vindo"));
    lines.append(CentredEstablishmentName(in.establishmentName));
    lines.append(hyphenRule);
    lines.append(QStringLiteral("Com/Mesa: ") + in.mesa);
    lines.append(QStringLiteral("Garcon....:") + in.waiterName);
    lines.append(QStringLiteral("Abertura  :") + in.header.hora);
    lines.append(QStringLiteral("Fechamento:") + rs.dateText(in.now.date()) + QStringLiteral("   ")
        + rs.timeText(in.now.time()));
    lines.append(equalsRule);
    lines.append(QStringLiteral("DESCRICAO          QTD  VALOR  TOTAL"));
    lines.append(equalsRule);

    // Summed from unrounded products, e.g. quantity 3 at 1.99 adds 5.97.
    double total = 0;
    for (const BillGroup& group : GroupBillItems(in.items, rs)) {
        const double lineTotal = group.quant * group.valor;
        lines.append(ItemLine(group.nomep, NumberText(group.quant, rs),
            FormatFloatRight(QStringLiteral("####0.00"), 8, group.valor, rs),
            FormatFloatRight(QStringLiteral("####0.00"), 9, lineTotal, rs), rs));
        total += lineTotal;
    }
    lines.append(equalsRule);
    lines.append(
        LabelValueLine(QStringLiteral("Total"), FormatFloatRight(QStringLiteral("#0.00"), 11, total, rs)));

    // A fee of a cent or less, or one whose printed text still reads one cent,
    // is not charged.
    const QString oneCent = QStringLiteral("0") + rs.decimalSeparator + QStringLiteral("01");
    const QString deliveryText = Amount(in.header.delivery, rs);
    // For example, a delivery of 0.012 passes the first test but prints as 0.01, so it is neither
    // shown nor added.
    if (in.header.delivery > 0.01 && TrimText(deliveryText) != oneCent) {
        lines.append(LabelValueLine(QStringLiteral("Tx de Entrega"), deliveryText));
        total += in.header.delivery;
    }
    // The service fee is charged on the items and the delivery fee.
    if (s.serviceText != QLatin1String("0")) {
        // The total at this point already holds the delivery: items 100 plus delivery 10 at 10
        // percent gives a fee of 11.
        const double fee = s.servicePercent / 100 * total;
        lines.append(LabelValueLine(s.serviceLabel, Amount(fee, rs)));
        total += fee;
    }
    if (s.coverText != QLatin1String("0")) {
        // Added after the service fee, so the cover is not charged service: 5 per person for 4
        // people adds 20.
        const double cover = s.coverPerPerson * s.people;
        lines.append(LabelValueLine(s.coverLabel, Amount(cover, rs)));
        total += cover;
    }
    lines.append(LabelValueLine(QStringLiteral(" "), QStringLiteral("-------------")));
    lines.append(LabelValueLine(QStringLiteral("Total"), Amount(total, rs)));
    lines.append(QString());
    lines.append(QString());

    // The grand total stays whole; only the share per person is reduced by
    // what was already paid.
    if (in.header.valor != 0)
        lines.append(LabelValueLine(QStringLiteral("Antecipacao/Outros (-)"), Amount(in.header.valor, rs)));
    // For example, a total of 120 with 20 paid in advance and 4 people gives a share of 25.
    const double share = (total - in.header.valor) / s.people;
    lines.append(LabelValueLine(
        QStringLiteral("Desp p/Pessoas [") + s.peopleText + QLatin1Char(']'), Amount(share, rs)));
    lines.append(hyphenRule);
    if (!TrimText(s.footer1).isEmpty())
        lines.append(s.footer1);
    if (!TrimText(s.footer2).isEmpty())
        lines.append(s.footer2);
    lines.append(hyphenRule);
    for (int i = 0; i < kClosingEmptyLines; ++i)
        lines.append(QString());
    return lines;
}

QString BillControlLine(const QString& controlCode)
{
    if (controlCode == QLatin1String("1"))
        return QString(QChar(15));
    if (controlCode == QLatin1String("2"))
        return QString(QChar(14));
    if (controlCode == QLatin1String("3"))
        return QString(QChar(18));
    return QString();
}
