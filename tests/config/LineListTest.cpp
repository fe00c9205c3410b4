/*
 * Tests LineList, which loads a settings file as a list of lines. It detects UTF-8 and UTF-16 byte
 * order marks and otherwise reads the file as 8-bit Ansi, and it returns an empty string for any
 * line index outside the list. Saving writes every line with CRLF in the list's encoding by
 * replacing the file, which keeps its permissions, never writes through a link and throws
 * FileError on failure. refresh rereads the file when asked even if its size and times are
 * unchanged. The same file also covers the helpers ReadWholeNumber, SettingsLineNotice,
 * QuotedSettingsValue and CutSettingsLine. The fixture works in a temporary folder, and its load
 * helper reuses the list it is given, so each case checks that a new load replaces the earlier
 * lines and encoding.
 */
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include "config/FileError.h"
#include "config/LineList.h"
#include "config/WholeNumber.h"

namespace {

class LineListTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }

    QString path(const QString& name) const { return m_dir.filePath(name); }

    // Uses EXPECT rather than ASSERT because gtest's ASSERT macros only work in functions that
    // return void.
    QString write(const QString& name, const QByteArray& bytes) const
    {
        const QString p = path(name);
        QFile f(p);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return p;
    }

    static QByteArray read(const QString& p)
    {
        QFile f(p);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        return f.readAll();
    }

    static QStringList load(const QByteArray& bytes, LineList& list, const QString& p)
    {
        QFile f(p);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        f.close();
        EXPECT_TRUE(list.load(p));
        return list.lines();
    }

    QTemporaryDir m_dir;
};

} // namespace

// Ten lines give indices 0 to 9. Indices 10 to 18 and -1 read as empty strings instead of failing.
TEST_F(LineListTest, PrinterFileOfTenLinesLeavesTheLaterLinesEmpty)
{
    QByteArray bytes;
    for (int i = 0; i < 10; ++i)
        bytes += "linha " + QByteArray::number(i) + "\r\n";
    const QString p = write("ImpPalm.INI", bytes);

    LineList list;
    ASSERT_TRUE(list.load(p));
    EXPECT_EQ(list.count(), 10);
    EXPECT_EQ(list.line(0), "linha 0");
    EXPECT_EQ(list.line(8), "linha 8");
    EXPECT_EQ(list.line(9), "linha 9");
    for (int i = 10; i <= 18; ++i)
        EXPECT_EQ(list.line(i), "") << i;
    EXPECT_EQ(list.line(-1), "");
}

// A lone CR ends a line, and so does a lone LF. "\n\r" is two line ends with an empty line between
// them. A final line end adds no empty line, an empty file has no lines, and blanks and tabs
// inside a line are kept.
TEST_F(LineListTest, LineEndingsAndBlanks)
{
    struct {
        QByteArray bytes;
        QStringList lines;
    } cases[] = {
        { "a\r\nb\r\n", { "a", "b" } },
        { "a\r\nb", { "a", "b" } },
        { "a\nb\n", { "a", "b" } },
        { "a\rb\r", { "a", "b" } },
        { "a\n\rb", { "a", "", "b" } },
        { "a\r\r\nb", { "a", "", "b" } },
        { "\r\n", { "" } },
        { "", {} },
        { "a\r\n\r\n", { "a", "" } },
        { " 12 \r\n\tx\t\r\n", { " 12 ", "\tx\t" } },
    };
    LineList list;
    for (const auto& c : cases)
        EXPECT_EQ(load(c.bytes, list, path("f.INI")), c.lines) << c.bytes.toStdString();
}

TEST_F(LineListTest, WholeNumberLines)
{
    LineList list;
    load("x\r\ny\r\n7\r\n007\r\n12 \r\ndoze\r\n", list, path("ImpPalm.INI"));
    EXPECT_EQ(ReadWholeNumber(list.line(3)), 7);
    EXPECT_FALSE(ReadWholeNumber(list.line(4)).has_value());
    EXPECT_FALSE(ReadWholeNumber(list.line(5)).has_value());
    EXPECT_FALSE(ReadWholeNumber(list.line(13)).has_value());
}

TEST_F(LineListTest, AnsiFileIsWindows1252AndIsSavedBackSo)
{
    LineList list;
    const QByteArray bytes("Cart\xE3o \x80\r\nA\xE7\x61\xED\r\n");
    load(bytes, list, path("setup.INI"));
    EXPECT_EQ(list.encoding(), LineList::Encoding::Ansi);
    EXPECT_EQ(list.lines(), QStringList({ QString::fromUtf8("Cartão €"), QString::fromUtf8("Açaí") }));

    // Characters the 8-bit encoding lacks are saved as '?', while the lines that were read are
    // written back unchanged.
    list.add(QString::fromUtf8("Łódź"));
    list.save(path("out.INI"));
    EXPECT_EQ(read(path("out.INI")), bytes + "?\xF3\x64?\r\n");
}

TEST_F(LineListTest, ByteOrderMarksChooseTheEncodingAndSaveKeepsIt)
{
    const QString text = QString::fromUtf8("Impressora ção\r\n€ 日本\r\n");
    const QStringList expected = { QString::fromUtf8("Impressora ção"), QString::fromUtf8("€ 日本") };

    // Each QChar is one UTF-16 code unit, split here into its low and high bytes and ordered by
    // endianness after the matching mark.
    auto utf16 = [&](bool littleEndian) {
        QByteArray out = littleEndian ? QByteArray("\xFF\xFE", 2) : QByteArray("\xFE\xFF", 2);
        for (QChar c : text) {
            const char lo = static_cast<char>(c.unicode() & 0xFF);
            const char hi = static_cast<char>(c.unicode() >> 8);
            out.append(littleEndian ? lo : hi);
            out.append(littleEndian ? hi : lo);
        }
        return out;
    };

    struct {
        QByteArray bytes;
        LineList::Encoding encoding;
    } cases[] = {
        { QByteArray("\xEF\xBB\xBF") + text.toUtf8(), LineList::Encoding::Utf8 },
        { utf16(true), LineList::Encoding::Utf16LE },
        { utf16(false), LineList::Encoding::Utf16BE },
    };
    for (const auto& c : cases) {
        LineList list;
        EXPECT_EQ(load(c.bytes, list, path("bom.INI")), expected);
        EXPECT_EQ(list.encoding(), c.encoding);

        // Saved unchanged, the file comes back byte for byte.
        list.save(path("saved.INI"));
        EXPECT_EQ(read(path("saved.INI")), c.bytes);

        // A list that was read with a mark and then from a plain file saves plain.
        load("x\r\n", list, path("plain.INI"));
        list.save(path("saved.INI"));
        EXPECT_EQ(read(path("saved.INI")), QByteArray("x\r\n"));
    }
}

// A failed load returns false and leaves the held lines alone, whether the path is missing or is a
// folder.
TEST_F(LineListTest, MissingFileKeepsTheLinesHeld)
{
    LineList list;
    load("a\r\nb\r\n", list, path("setup.INI"));
    EXPECT_FALSE(list.load(path("nothere.INI")));
    EXPECT_EQ(list.lines(), QStringList({ "a", "b" }));

    // A folder of that name is no file either.
    ASSERT_TRUE(QDir(m_dir.path()).mkdir("folder.INI"));
    EXPECT_FALSE(list.load(path("folder.INI")));
    EXPECT_EQ(list.lines(), QStringList({ "a", "b" }));

    LineList empty;
    EXPECT_FALSE(empty.load(path("nothere.INI")));
    EXPECT_EQ(empty.count(), 0);
}

TEST_F(LineListTest, SaveWritesEveryLineWithCrLfReplacingTheFile)
{
    // The 500-byte file is there to show that save replaces the whole file rather than writing
    // over its start.
    const QString p = write("ImpPalm.INI", QByteArray(500, 'z'));
    LineList list;
    for (int i = 0; i < 19; ++i)
        list.add(i == 2 || i == 3 ? "7" : QString());
    list.add("");
    list.save(p);
    QByteArray expected;
    // All 20 lines are written, the trailing empty one included, and they load back as the same 20
    // lines.
    for (int i = 0; i < 20; ++i)
        expected += (i == 2 || i == 3 ? "7" : "") + QByteArray("\r\n");
    EXPECT_EQ(read(p), expected);

    LineList back;
    ASSERT_TRUE(back.load(p));
    EXPECT_EQ(back.lines(), list.lines());

    LineList none;
    // An empty list writes a file of zero bytes.
    none.save(p);
    EXPECT_EQ(read(p), QByteArray());
}

TEST_F(LineListTest, UnwritablePathsThrow)
{
    LineList list;
    list.add("a");
    const QString missingFolder = path("nao/existe/ImpPalm.INI");
    try {
        list.save(missingFolder);
        FAIL() << "save to a missing folder succeeded";
    } catch (const FileError& e) {
        // The FileError message must name the path that failed.
        EXPECT_NE(std::string(e.what()).find(missingFolder.toStdString()), std::string::npos) << e.what();
    }

    ASSERT_TRUE(QDir(m_dir.path()).mkdir("folder.INI"));
    EXPECT_THROW(list.save(path("folder.INI")), FileError);
}

// A settings file is replaced whole by a file written beside it: a link at its
// path is replaced too, and what it pointed to is left as it was.
TEST_F(LineListTest, SaveReplacesALinkInsteadOfWritingThroughIt)
{
    QTemporaryDir elsewhere;
    ASSERT_TRUE(elsewhere.isValid());
    const QString target = elsewhere.filePath("alvo.txt");
    {
        QFile f(target);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("do not touch\n");
    }
    const QString p = path("ImpPalm.INI");
    // The settings path is a symbolic link to a file in another folder.
    ASSERT_TRUE(QFile::link(target, p));

    LineList list;
    list.add("Cozinha");
    list.save(p);

    EXPECT_EQ(read(target), QByteArray("do not touch\n"));
    const QFileInfo saved(p);
    EXPECT_FALSE(saved.isSymLink());
    EXPECT_TRUE(saved.isFile());
    EXPECT_EQ(read(p), QByteArray("Cozinha\r\n"));

    // A dangling link, as one to a file yet to be made, is replaced the same.
    const QString dangling = path("setup.INI");
    ASSERT_TRUE(QFile::link(elsewhere.filePath("novo.txt"), dangling));
    list.save(dangling);
    // A dangling link is replaced as well, and its target is never created.
    EXPECT_FALSE(QFile::exists(elsewhere.filePath("novo.txt")));
    EXPECT_FALSE(QFileInfo(dangling).isSymLink());
    EXPECT_EQ(read(dangling), QByteArray("Cozinha\r\n"));
}

TEST_F(LineListTest, SaveKeepsTheFilesPermissionsAndLeavesNoTemporaryFile)
{
    const QString p = write("ImpPalm.INI", "old\r\n");
    const QFileDevice::Permissions restricted = QFileDevice::ReadOwner | QFileDevice::WriteOwner
        | QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ReadGroup;
    ASSERT_TRUE(QFile::setPermissions(p, restricted));

    LineList list;
    list.add("new");
    list.save(p);
    EXPECT_EQ(read(p), QByteArray("new\r\n"));
    EXPECT_EQ(QFile::permissions(p), restricted);

    // A save that fails (a folder in the file's place) leaves the folder as
    // it was and no file of its own behind.
    ASSERT_TRUE(QDir(m_dir.path()).mkdir("folder.INI"));
    EXPECT_THROW(list.save(path("folder.INI")), FileError);
    // Hidden entries are listed too, so a leftover temporary file of any name would make this
    // comparison fail.
    QStringList left = QDir(m_dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    left.sort();
    EXPECT_EQ(left, QStringList({ "ImpPalm.INI", "folder.INI" }));
}

TEST_F(LineListTest, FileThatCannotBeReadThrows)
{
    // Reading this kernel file fails at the first byte even for root.
    const QString p = QStringLiteral("/proc/self/mem");
    // Systems without /proc skip this test.
    if (!QFile::exists(p))
        GTEST_SKIP() << "no /proc";
    LineList list;
    list.add("kept");
    // An unreadable file throws, unlike a missing one, which returns false; either way the held
    // lines stay.
    EXPECT_THROW(list.load(p), FileError);
    EXPECT_EQ(list.lines(), QStringList({ "kept" }));
}

namespace {

// Writes the bytes to the path, replacing the file.
void Overwrite(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // Asserts that every byte was written, so later reads see the whole text.
    ASSERT_EQ(f.write(bytes), bytes.size());
}

} // namespace

TEST_F(LineListTest, RefreshReadsEveryChangeEvenOfTheSameSizeAtOnce)
{
    // Changes follow each other within the same few milliseconds, each of the
    // same size: the file times alone could not tell them apart.
    const QString p = path(QStringLiteral("ImpPalm.INI"));
    LineList list;
    for (const char* text : { "9\r\n", "7\r\n", "8\r\n", "7\r\n" }) {
        Overwrite(p, text);
        EXPECT_TRUE(list.refresh(p));
        // fromLatin1 with length 1 keeps only the digit, without the line end.
        EXPECT_EQ(list.lines(), QStringList { QString::fromLatin1(text, 1) }) << text;
    }

    // A missing file keeps the lines, as load does.
    ASSERT_TRUE(QFile::remove(p));
    EXPECT_FALSE(list.refresh(p));
    EXPECT_EQ(list.lines(), QStringList { QStringLiteral("7") });

    // Lines changed here are replaced by the file's on the next refresh.
    Overwrite(p, "5\r\n");
    ASSERT_TRUE(list.refresh(p));
    list.clear();
    list.add(QStringLiteral("outra"));
    // The lines added here are not kept: refresh returns true and holds the file's lines again,
    // though the file has not changed.
    EXPECT_TRUE(list.refresh(p));
    EXPECT_EQ(list.lines(), QStringList { QStringLiteral("5") });

    // Another file is read, whatever its size and times.
    const QString other = path(QStringLiteral("other.INI"));
    Overwrite(other, "6\r\n");
    EXPECT_TRUE(list.refresh(other));
    EXPECT_EQ(list.lines(), QStringList { QStringLiteral("6") });
}

TEST_F(LineListTest, RefreshOfASettledFileSeesAChangeThatKeepsSizeAndModificationTime)
{
    const QString p = path(QStringLiteral("setup.INI"));
    Overwrite(p, "10\r\n");
    QFile file(p);
    // The modification time is taken now, to be put back after the rewrite below.
    const QDateTime modified = QFileInfo(p).lastModified();
    // Settled: last changed more than two seconds before it is read.
    QThread::msleep(2100);
    LineList list;
    ASSERT_TRUE(list.refresh(p));
    EXPECT_EQ(list.lines(), QStringList { QStringLiteral("10") });
    EXPECT_TRUE(list.refresh(p));
    EXPECT_EQ(list.lines(), QStringList { QStringLiteral("10") });

    // Rewritten with the same size and its old modification time put back,
    // and settled again: its status change time still tells.
    Overwrite(p, "20\r\n");
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    // Putting back the modification time itself changes the status change time, which user code
    // cannot set, so refresh still sees the change.
    ASSERT_TRUE(file.setFileTime(modified, QFileDevice::FileModificationTime));
    file.close();
    ASSERT_EQ(QFileInfo(p).lastModified(), modified);
    QThread::msleep(2100);
    EXPECT_TRUE(list.refresh(p));
    EXPECT_EQ(list.lines(), QStringList { QStringLiteral("20") });
}

TEST(SettingsLineNotices, NameFileAndLineCountedFromOne)
{
    // The index is counted from zero and shown from one, so index 1 becomes "linha 2". The "%1" in
    // the text passes through as written, with nothing substituted.
    EXPECT_EQ(SettingsLineNotice(QStringLiteral("setup.INI"), 1, QStringLiteral("%1 texto")),
        QStringLiteral("setup.INI, linha 2: %1 texto"));
    // Values of up to 20 characters are quoted whole; a 21-character value is cut to 20 and
    // followed by "...".
    EXPECT_EQ(
        QuotedSettingsValue(QStringLiteral("12345678901234567890")), QStringLiteral("12345678901234567890"));
    EXPECT_EQ(QuotedSettingsValue(QStringLiteral("123456789012345678901")),
        QStringLiteral("12345678901234567890..."));

    QStringList notices;
    const SettingsNotice notice = [&](const QString& n) { notices.append(n); };
    // A text within the limit is returned unchanged, and no notice is given.
    EXPECT_EQ(CutSettingsLine(
                  QStringLiteral("curto"), 5, QStringLiteral("a.INI"), 0, QStringLiteral("nome"), notice),
        QStringLiteral("curto"));
    EXPECT_TRUE(notices.isEmpty());
    EXPECT_EQ(CutSettingsLine(
                  QStringLiteral("comprido"), 5, QStringLiteral("a.INI"), 3, QStringLiteral("nome"), notice),
        QStringLiteral("compr"));
    EXPECT_EQ(notices,
        QStringList { QStringLiteral("a.INI, linha 4: nome com 8 caracteres; impressos só os primeiros 5") });
    // Without a notice the text is cut all the same.
    EXPECT_EQ(CutSettingsLine(
                  QStringLiteral("comprido"), 5, QStringLiteral("a.INI"), 3, QStringLiteral("nome"), {}),
        QStringLiteral("compr"));
}
