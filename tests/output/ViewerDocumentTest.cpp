/*
 * Checks how ViewerDocument turns report text into numbered rows, and how ViewerLayout derives the
 * font size, band height and page length. The rows come from fromText and are compared through
 * their lines, ids and lastIndex. Layouts come from fromFontSettings, fromSettingsFolder or
 * forFontSize and are compared field by field. Settings files are written into a fresh temporary
 * folder. The settings folder is chosen through the KAVRIN_DIR environment variable, which the
 * test puts back afterwards.
 */
#include <optional>

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>
#include <QtGlobal>

#include <gtest/gtest.h>

#include "output/ViewerDocument.h"

namespace {

// Turns each row id into text, so a whole sequence can be compared with one EXPECT_EQ and printed
// readably on failure.
QStringList Ids(const ViewerDocument& document)
{
    QStringList ids;
    for (const ViewerRow& row : document.rows())
        ids.append(QString::number(row.id));
    return ids;
}

// WriteOnly truncates any earlier file at the path, so each case sees only its own bytes.
void WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

} // namespace

TEST(ViewerDocumentTest, RowsFollowTheLinesInOrderNumberedFromZero)
{
    // Mixes CRLF, LF and a lone CR as line ends, and keeps the blanks around "meio". So each kind
    // of break must split exactly once, and lines must not be trimmed.
    const ViewerDocument document
        = ViewerDocument::fromText(QStringLiteral("zeta\r\nalfa\n\r\n  meio  \rfim"));
    EXPECT_EQ(document.lines(), (QStringList { "zeta", "alfa", "", "  meio  ", "fim" }));
    EXPECT_EQ(Ids(document), (QStringList { "0", "1", "2", "3", "4" }));
    EXPECT_EQ(document.lastIndex(), 4);
}

TEST(ViewerDocumentTest, FinalLineBreakStartsNoRowButBlankLinesAreKept)
{
    struct Case {
        QString text;
        QStringList lines;
    };
    // A break only ends a line: "a\r\n" gives one row and no trailing empty one, while "\r\n"
    // alone still gives one blank row. lastIndex is the row count less one, and 0 for no rows.
    const Case cases[] = {
        { "", {} },
        { "\r\n", { "" } },
        { "a\r\n", { "a" } },
        { "a\r\n\r\n", { "a", "" } },
        { "a\r\nb\r\n", { "a", "b" } },
        { "a\nb", { "a", "b" } },
    };
    for (const Case& c : cases) {
        const ViewerDocument document = ViewerDocument::fromText(c.text);
        EXPECT_EQ(document.lines(), c.lines) << qPrintable(c.text);
        EXPECT_EQ(document.lastIndex(), c.lines.isEmpty() ? 0 : c.lines.size() - 1) << qPrintable(c.text);
    }
}

TEST(ViewerDocumentTest, LinesAreCutAt120CharactersOfTheCodePage)
{
    // Exactly 120 characters with an accented last one must stay whole, so the cut counts
    // characters, not the two UTF-8 bytes of "Ç".
    const QString exact = QString(119, QLatin1Char('x')) + QStringLiteral("Ç");
    // 5 + 130 = 135 characters, so 15 are cut off.
    const QString longer = QStringLiteral("AÇAÍ ") + QString(130, QLatin1Char('y'));
    const ViewerDocument document
        = ViewerDocument::fromText(exact + "\r\n" + longer + "\r\n" + QStringLiteral("Crème € 日本"));
    ASSERT_EQ(document.rowCount(), 3);
    EXPECT_EQ(document.rows()[0].linha, exact);
    EXPECT_EQ(document.rows()[1].linha.size(), 120);
    EXPECT_EQ(document.rows()[1].linha, longer.left(120));
    // The row holds 8-bit text: what the code page lacks becomes "?".
    EXPECT_EQ(document.rows()[2].linha, QStringLiteral("Crème € ??"));
}

TEST(ViewerDocumentTest, LayoutFollowsTheFontSettingsFile)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    struct Case {
        const char* name;
        std::optional<QByteArray> content; // none: the file does not exist
        int fontSize;
        int bandHeight;
        double pageLength; // for 30 lines (last index 29)
    };
    // The band height is the point size plus 4 pixels. The page grows 0.4 mm per point per line
    // after the first, rounded, so 12 points give 0.4 × 12 × 29 = 139.2, which becomes 139. Only
    // the first line is read, leading blanks dropped, and "$A" reads as hexadecimal 10. Anything
    // else gives 9 points with the no-size band of 14 pixels and 406 mm, not the 13 pixels and 104
    // mm of a real 9.
    const Case cases[] = {
        { "ten", QByteArray("10\r\n"), 10, 14, 116 }, { "nine", QByteArray("9"), 9, 13, 104 },
        { "missing", std::nullopt, 9, 14, 406 },
        { "blank before", QByteArray("  10\r\nignored\r\n"), 10, 14, 116 },
        { "hexadecimal", QByteArray("$A\r\n"), 10, 14, 116 },
        { "not a number", QByteArray("10pt\r\n"), 9, 14, 406 },
        { "decimal", QByteArray("9,5\r\n"), 9, 14, 406 }, { "empty file", QByteArray(""), 9, 14, 406 },
        { "empty first line", QByteArray("\r\n10\r\n"), 9, 14, 406 },
        { "twelve", QByteArray("12"), 12, 16, 139 }, // 139.2
        { "seven", QByteArray("7"), 7, 11, 81 }, // 81.2
    };
    for (const Case& c : cases) {
        // Each case uses its own file name, so a "missing" case never finds a file from an earlier
        // case.
        const QString path = dir.filePath(QString::fromLatin1(c.name) + ".INI");
        if (c.content)
            WriteFile(path, *c.content);
        const ViewerLayout layout = ViewerLayout::fromFontSettings(path, 29);
        EXPECT_EQ(layout.fontPointSize, c.fontSize) << c.name;
        EXPECT_EQ(layout.bandHeightPx, c.bandHeight) << c.name;
        EXPECT_DOUBLE_EQ(layout.pageLengthMm, c.pageLength) << c.name;
        // Width and margin do not depend on the font.
        EXPECT_DOUBLE_EQ(layout.pageWidthMm, 219.87) << c.name;
        EXPECT_DOUBLE_EQ(layout.marginMm, 3.0) << c.name;
    }
}

TEST(ViewerDocumentTest, PageLengthGrowsByLineAfterTheFirst)
{
    // 0.4 f mm per line after the first, rounded half away from zero.
    EXPECT_DOUBLE_EQ(ViewerLayout::forFontSize(10, 5).pageLengthMm, 20);
    EXPECT_DOUBLE_EQ(ViewerLayout::forFontSize(9, 5).pageLengthMm, 18); // 18.0
    // 21.6 rounds up here, while 13.2 below rounds down.
    EXPECT_DOUBLE_EQ(ViewerLayout::forFontSize(9, 6).pageLengthMm, 22); // 21.6
    EXPECT_DOUBLE_EQ(ViewerLayout::forFontSize(11, 3).pageLengthMm, 13); // 13.2
    // With no size the page grows 14 mm per line after the first: 2 × 14 = 28.
    EXPECT_DOUBLE_EQ(ViewerLayout::forFontSize(std::nullopt, 2).pageLengthMm, 28);
}

TEST(ViewerDocumentTest, PageTooShortForOneBandHoldsExactlyOneBand)
{
    // At 96 pixels per inch, the minimum page is 3 mm of margin at each end plus one band. At 9
    // points that is 6 + 13 × 0.2646 ≈ 9.44 mm.
    const double mmPerPixel = 25.4 / 96;
    // One line or none: the rule gives 0 mm.
    EXPECT_DOUBLE_EQ(ViewerLayout::forFontSize(9, 0).pageLengthMm, 6 + 13 * mmPerPixel);
    EXPECT_DOUBLE_EQ(ViewerLayout::forFontSize(std::nullopt, 0).pageLengthMm, 6 + 14 * mmPerPixel);
    // Two lines at 9 points: 4 mm would leave no room inside the margins.
    EXPECT_DOUBLE_EQ(ViewerLayout::forFontSize(9, 1).pageLengthMm, 6 + 13 * mmPerPixel);
    // A size of zero or less gives a band of no height; the page still holds a
    // band of one pixel.
    EXPECT_DOUBLE_EQ(ViewerLayout::forFontSize(-10, 29).pageLengthMm, 6 + mmPerPixel);
}

TEST(ViewerDocumentTest, LayoutReadsFonteIniOfTheSettingsFolder)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // A null result means the variable was unset, not empty, so the restore below needs to tell
    // the two apart.
    const QByteArray saved = qgetenv("KAVRIN_DIR");
    qputenv("KAVRIN_DIR", QFile::encodeName(dir.path()));

    // The folder holds no fonte.INI yet, so the layout falls back to 9 points.
    EXPECT_EQ(ViewerLayout::fromSettingsFolder(29).fontPointSize, 9);
    WriteFile(dir.filePath("fonte.INI"), "10\r\n");
    const ViewerLayout layout = ViewerLayout::fromSettingsFolder(29);
    EXPECT_EQ(layout.fontPointSize, 10);
    EXPECT_DOUBLE_EQ(layout.pageLengthMm, 116);

    // Restores the environment so that later tests do not read settings from this temporary
    // folder.
    if (saved.isNull())
        qunsetenv("KAVRIN_DIR");
    else
        qputenv("KAVRIN_DIR", saved);
}

TEST(ViewerDocumentTest, FontSizeOutOfRangeTakesTheViewerDefaultsAndIsTold)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("fonte.INI"));
    struct Case {
        const char* content;
        int fontSize;
        int bandHeight;
        double pageLength; // for 30 lines
        bool told;
    } cases[] = {
        { "4\r\n", 4, 8, 46, false }, // 46.4
        { "72\r\n", 72, 76, 835, false }, // 835.2
        { "3\r\n", 9, 14, 406, true },
        { "500\r\n", 9, 14, 406, true },
        { "2147483647\r\n", 9, 14, 406, true },
        { "-9\r\n", 9, 14, 406, true },
        { "nove\r\n", 9, 14, 406, false },
    };
    // 4 and 72 are used as read (72 gives band 76 and 0.4 × 72 × 29 = 835.2, so 835). Numbers
    // outside, up to the int limit, take the no-size defaults and send one notice. Text that is
    // not a number takes the same defaults with no notice.
    for (const Case& c : cases) {
        WriteFile(path, c.content);
        QStringList notices;
        const ViewerLayout layout
            = ViewerLayout::fromFontSettings(path, 29, [&](const QString& n) { notices.append(n); });
        EXPECT_EQ(layout.fontPointSize, c.fontSize) << c.content;
        EXPECT_EQ(layout.bandHeightPx, c.bandHeight) << c.content;
        EXPECT_DOUBLE_EQ(layout.pageLengthMm, c.pageLength) << c.content;
        // ASSERT stops the case before notices[0] is read when the count is wrong.
        ASSERT_EQ(notices.size(), c.told ? 1 : 0) << c.content;
        if (c.told) {
            EXPECT_TRUE(notices[0].startsWith(QStringLiteral("fonte.INI, linha 1: tamanho de fonte ")))
                << notices[0].toStdString();
            EXPECT_TRUE(notices[0].endsWith(QStringLiteral("; usado o tamanho 9")))
                << notices[0].toStdString();
        }
    }
}
