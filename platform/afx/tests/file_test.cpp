// Files: open modes, reading and writing, text-mode line ends, failures.
#include "afxcore.h"
#include "test_util.h"

namespace {

// Writes through the file classes and compares the raw bytes on disk, read back by TempFile after
// the file is closed. The CFile tests cover open flags, the position shared by reads and writes,
// and errors; the CStdioFile tests contrast text and binary line ends. Open reports failure by its
// result and the exception object passed in, while the constructor and a read on a closed file
// throw a pointer that the catcher must free with Delete.
TEST(CFile, OpenModes)
{
    TempFile tmp;
    CFileException e;
    CFile f;
    // The folder exists but data.bin does not yet, so the cause is a missing file.
    EXPECT_FALSE(f.Open(tmp.path(), CFile::modeRead, &e));
    EXPECT_EQ(e.m_cause, CFileException::fileNotFound);
    EXPECT_STREQ(e.m_strFileName, tmp.path());

    ASSERT_TRUE(f.Open(tmp.path(), CFile::modeCreate | CFile::modeWrite));
    f.Write("hello", 5);
    f.Close();
    EXPECT_EQ(tmp.Read(), (Bytes{'h', 'e', 'l', 'l', 'o'}));

    // modeNoTruncate keeps the content; writing at the end appends.
    ASSERT_TRUE(f.Open(tmp.path(), CFile::modeCreate | CFile::modeNoTruncate | CFile::modeReadWrite));
    EXPECT_EQ(f.GetLength(), 5u);
    f.SeekToEnd();
    f.Write("!", 1);
    f.SeekToBegin();
    char buf[16] = {};
    // Asks for 16 bytes and gets the 6 there are; the zeroed buffer supplies the terminator for
    // the comparison.
    EXPECT_EQ(f.Read(buf, sizeof buf), 6u);
    EXPECT_STREQ(buf, "hello!");
    EXPECT_EQ(f.GetPosition(), 6u);
    // Two back from the end of six bytes is 4, so the next write replaces the o and leaves the
    // exclamation mark.
    EXPECT_EQ(f.Seek(-2, CFile::end), 4u);
    f.Write("?", 1);  // a write straight after a read is allowed
    f.Close();
    EXPECT_EQ(tmp.Read(), (Bytes{'h', 'e', 'l', 'l', '?', '!'}));

    // modeCreate alone truncates.
    ASSERT_TRUE(f.Open(tmp.path(), CFile::modeCreate | CFile::modeReadWrite));
    EXPECT_EQ(f.GetLength(), 0u);
    EXPECT_STREQ(f.GetFileName(), "data.bin");
}

TEST(CFile, ConstructorThrowsWhenItCannotOpen)
{
    TempFile tmp;
    std::string missing = (tmp.dir() / "no" / "such.dat").string();
    try {
        CFile f(missing.c_str(), CFile::modeRead);
        FAIL();
    } catch (CFileException *e) {
        EXPECT_NE(e->m_cause, CFileException::none);
        e->Delete();
    }
    CFile closed;
    char b;
    try {
        closed.Read(&b, 1);
        FAIL();
    } catch (CFileException *e) {
        EXPECT_EQ(e->m_cause, CFileException::invalidFile);
        e->Delete();
    }
}

TEST(CStdioFile, TextModeTranslatesLineEnds)
{
    TempFile tmp;
    {
        CStdioFile f(tmp.path(), CFile::modeCreate | CFile::modeWrite | CFile::typeText);
        f.WriteString("a,b,\r\n");  // a line that already ends in CR LF gains another CR
        f.WriteString("second\nthird");
        f.Close();
    }
    EXPECT_EQ(tmp.Read(), (Bytes{'a', ',', 'b', ',', '\r', '\r', '\n', 's', 'e', 'c', 'o', 'n', 'd',
                                 '\r', '\n', 't', 'h', 'i', 'r', 'd'}));
    CStdioFile f(tmp.path(), CFile::modeRead | CFile::typeText);
    CString line;
    ASSERT_TRUE(f.ReadString(line));
    // Reading turns CR LF into LF and then drops the LF, so only the extra CR remains.
    EXPECT_STREQ(line, "a,b,\r");
    ASSERT_TRUE(f.ReadString(line));
    EXPECT_STREQ(line, "second");
    // A last line without a line end still counts as read; only the call after it fails and
    // empties line.
    ASSERT_TRUE(f.ReadString(line));
    EXPECT_STREQ(line, "third");
    EXPECT_FALSE(f.ReadString(line));
    EXPECT_TRUE(line.IsEmpty());
}

TEST(CStdioFile, BinaryModeKeepsBytes)
{
    TempFile tmp;
    {
        // Without a Close call, the destructor at the end of the block closes the file before its
        // bytes are compared.
        CStdioFile f(tmp.path(), CFile::modeCreate | CFile::modeWrite | CFile::typeBinary);
        f.WriteString("x\r\ny\n");
    }
    EXPECT_EQ(tmp.Read(), (Bytes{'x', '\r', '\n', 'y', '\n'}));
    CStdioFile f(tmp.path(), CFile::modeRead | CFile::typeBinary);
    CString line;
    ASSERT_TRUE(f.ReadString(line));
    EXPECT_STREQ(line, "x\r");
    ASSERT_TRUE(f.ReadString(line));
    EXPECT_STREQ(line, "y");
    // The LF that ends the text does not start another, empty line.
    EXPECT_FALSE(f.ReadString(line));
}

}  // namespace
