#include "relay/KitchenTicket.h"

#include <algorithm>

#include "config/PrinterSettings.h"
#include "config/WholeNumber.h"
#include "text/Formatting.h"

namespace {

const int kDefaultFeedLines = 5;
// A feed count typed by mistake (say 2000000000) would have the ticket hold
// that many lines and exhaust memory, stopping the relay; no printer feeds
// more than this in practice.
const qint64 kMaxFeedLines = 1000;
const int kComplementWidth = 34;
const int kComplementTail = 255;

// Only the letters a to z become capitals; accented letters stay as they are.
QString UpperAsciiLetters(QString text)
{
    for (QChar& c : text) {
        if (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
            c = QChar(c.unicode() - ('a' - 'A'));
    }
    return text;
}

// The empty lines fed after a ticket: one more than the number in the feed
// field, none when it is negative, five when it is not a whole number.
qint64 FeedLineCount(const QString& feedText)
{
    const std::optional<int> n = ReadWholeNumber(feedText);
    if (!n)
        return kDefaultFeedLines;
    if (*n < 0)
        return 0;
    return std::min(static_cast<qint64>(*n) + 1, kMaxFeedLines);
}

} // namespace

QString CentredEstablishmentName(const QString& name)
{
    const int length = static_cast<int>(TrimText(name).size());
    const int half = (length + 1) / 2; // length / 2 with halves rounded up
    return RepeatText(QStringLiteral(" "), 18 - half) + name;
}

QStringList ComplementLines(const QString& texto)
{
    QStringList lines;
    const QString trimmed = TrimText(texto);
    if (trimmed.isEmpty() || trimmed == QLatin1String("** Sem complemento **"))
        return lines;
    QString rest = CleanText(texto);
    while (!rest.isEmpty()) {
        lines.append(CleanText(rest.left(kComplementWidth)));
        rest = TrimText(rest.mid(kComplementWidth, kComplementTail));
    }
    return lines;
}

QStringList BuildKitchenTicket(const KitchenTicketInput& in, const RegionalSettings& rs)
{
    const QString hyphenRule = RepeatText(QStringLiteral("-"), 37);
    const QString equalsRule = RepeatText(QStringLiteral("="), 37);

    QStringList lines;
    lines.append(QStringLiteral("*******  Controle Cozinha  ********"));
    lines.append(CentredEstablishmentName(in.establishmentName));
    lines.append(hyphenRule);
    lines.append(QStringLiteral("COMANDA/MESA.:") + in.tableKey);
    lines.append(QStringLiteral("Garcom :") + in.waiterName);
    lines.append(rs.dateText(in.now.date()) + QStringLiteral(" - ") + rs.timeText(in.now.time()));
    lines.append(equalsRule);
    lines.append(QStringLiteral("QTD  COD  DESCRICAO   "));
    lines.append(equalsRule);
    lines.append(QString());

    for (const TicketItem& item : in.items) {
        lines.append(FitText(FormatNumber(QStringLiteral("0.##"), item.quant, rs), 5) + QLatin1Char(' ')
            + item.codigo);
        lines.append(UpperAsciiLetters(FitText(item.nomep, 35)));
        lines.append(ComplementLines(item.texto));
        lines.append(QStringLiteral("- - - - - - - - - - - - - - - - - - -"));
    }

    lines.append(hyphenRule);
    const qint64 feed = FeedLineCount(in.feedLinesText);
    for (qint64 i = 0; i < feed; ++i)
        lines.append(QString());
    return lines;
}

int KitchenFontSize(const LineList& printerSettings, const SettingsNotice& notice)
{
    return PrinterSettings::fromLines(printerSettings).kitchenPointSize(notice);
}
