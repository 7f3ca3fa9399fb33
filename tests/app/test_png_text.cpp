/*
 * Tests the PNG text writer and reader. encode_png and write_png_file put the entries as text
 * chunks, in the given order, before the image data; read_png_text and decode_png_text read them
 * back, including compressed chunks written by Qt or produced by rewriting the file. Damaged,
 * oversized or bomb-like files must throw PngFileError, and inflation must keep peak memory low,
 * which is measured through /proc. check_png_chunks is driven through a counting ByteSource to
 * show that reading stops at the first refused chunk. The cases share only the constant image and
 * entries defined here.
 */
#include "app/png_chunk_check.h"
#include "app/png_text_file.h"
#include "app/screenshot_settings.h"
#include "app_test_support.h"
#include "crafted_png.h"

#include <QBuffer>
#include <QColor>
#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <string>

using apptest::chunkTypes;
using apptest::pngChunks;
using pngtext::TextEntry;

namespace {

QImage sampleImage()
{
    // One half-transparent pixel and one fully transparent pixel let the round trip show that
    // colour survives under partial alpha.
    QImage image(5, 3, QImage::Format_ARGB32);
    image.fill(QColor(10, 20, 30, 255));
    image.setPixelColor(1, 1, QColor(200, 100, 50, 128));  // half transparent
    image.setPixelColor(4, 2, QColor(0, 255, 0, 0));
    return image;
}

// Two ASCII values, a Description outside Latin-1 and a TagName with a Latin-1 degree sign, which
// gives the chunk order tEXt, tEXt, iTXt, tEXt checked below.
const std::vector<TextEntry> kEntries = {
    {"save_time", "2024-03-05 14:07:09"},
    {"end_time", "-1"},
    {"Description", QString::fromUtf8("流量|°C|")},
    {"TagName", QString::fromUtf8("FT101|Temp °C||")},
};

// One field of /proc/self/status, in kB.
long statusKb(const std::string& field)
{
    std::ifstream status("/proc/self/status");
    // Linux only. If the file cannot be opened or the field is absent, the result is -1. std::stol
    // skips the leading spaces and stops at the " kB" suffix.
    for (std::string line; std::getline(status, line);)
        if (line.rfind(field + ":", 0) == 0)
            return std::stol(line.substr(field.size() + 1));
    return -1;
}

// How far the process's resident memory rose above where it stood while `work` ran.
template <typename Work>
long peakGrowthKb(Work work)
{
    std::ofstream("/proc/self/clear_refs") << "5";  // the peak starts again from here
    const long before = statusKb("VmRSS");
    work();
    // VmHWM is the peak since the reset above, so the difference is how far resident memory
    // climbed above its level before `work`.
    return statusKb("VmHWM") - before;
}

// The file with every text chunk compressed, as an image editor may save it again.
QByteArray withTextsCompressed(const QByteArray& png)
{
    std::vector<apptest::PngChunk> chunks = pngChunks(png);
    for (apptest::PngChunk& c : chunks) {
        const int keyEnd = c.data.indexOf('\0');
        // The key keeps its terminating NUL, so everything after it is the original payload.
        const QByteArray key = c.data.left(keyEnd + 1);
        if (c.type == "tEXt") {
            // The extra '\0' is the zTXt compression-method byte. qCompress prefixes a 4-byte
            // length that is not part of a zlib stream, so mid(4) drops it.
            c = {"zTXt", key + '\0' + qCompress(c.data.mid(keyEnd + 1)).mid(4)};
        } else if (c.type == "iTXt") {
            // Flag, method, empty language and translated keyword, then the text.
            const QByteArray text = c.data.mid(keyEnd + 5);
            // Skipping keyEnd + 5 bytes assumes the encoder's layout of NUL, flag 0, method 0 and
            // two empty terminators, as checked in the iTXt test.
            c = {"iTXt", key + QByteArray("\x01\0\0\0", 4) + qCompress(text).mid(4)};
        }
    }
    return apptest::pngFile(chunks);
}

}  // namespace

TEST(PngText, TextChunksStandInGivenOrderBeforeTheImageData)
{
    const auto chunks = pngChunks(pngtext::encode_png(sampleImage(), kEntries));
    const auto types = chunkTypes(chunks);
    // IHDR, four text chunks, IDAT and IEND make at least seven chunks.
    ASSERT_GE(types.size(), 7u);
    EXPECT_EQ(types[0], "IHDR");
    EXPECT_EQ(std::vector<QByteArray>(types.begin() + 1, types.begin() + 5),
              (std::vector<QByteArray>{"tEXt", "tEXt", "iTXt", "tEXt"}));
    EXPECT_EQ(types[5], "IDAT");
    EXPECT_EQ(types.back(), "IEND");

    // Width 5, height 3, bit depth 8, colour type 6 (RGBA), no interlace.
    const QByteArray ihdr = chunks[0].data;
    // Width and height are big-endian 32-bit values: 5 and 3.
    EXPECT_EQ(ihdr.mid(0, 8), QByteArray("\0\0\0\x05\0\0\0\x03", 8));
    EXPECT_EQ(ihdr.mid(8), QByteArray("\x08\x06\0\0\0", 5));

    EXPECT_EQ(chunks[1].data, QByteArray("save_time") + '\0' + "2024-03-05 14:07:09");
    EXPECT_EQ(chunks[2].data, QByteArray("end_time") + '\0' + "-1");
    // Latin-1 text is stored in Latin-1, uncompressed.
    EXPECT_EQ(chunks[4].data, QByteArray("TagName") + '\0' + "FT101|Temp " + '\xB0' + "C||");
}

TEST(PngText, TextOutsideLatin1IsAnUncompressedUtf8ITxtChunk)
{
    const auto chunks = pngChunks(pngtext::encode_png(sampleImage(), kEntries));
    ASSERT_GE(chunks.size(), 4u);
    // Keyword, NUL, compression flag 0, method 0, empty language tag and translated keyword.
    const QByteArray expected =
        QByteArray("Description\0\0\0\0\0", 16) + QString::fromUtf8("流量|°C|").toUtf8();
    // "Description" is 11 bytes, followed by 5 NULs (terminator, flag, method and the two empty
    // fields), giving the 16-byte prefix.
    EXPECT_EQ(chunks[3].data, expected);
}

TEST(PngText, FileRoundTripKeepsTextsOrderAndPixels)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("shot.png");
    pngtext::write_png_file(path, sampleImage(), kEntries);

    const auto read = pngtext::read_png_text(path);
    ASSERT_EQ(read.size(), kEntries.size());
    for (std::size_t i = 0; i < read.size(); ++i) {
        EXPECT_EQ(read[i].key, kEntries[i].key);
        EXPECT_EQ(read[i].text, kEntries[i].text);
    }

    // Straight alpha: the half-transparent pixel keeps its colour.
    const QImage back = QImage(path).convertToFormat(QImage::Format_ARGB32);
    ASSERT_EQ(back.size(), QSize(5, 3));
    EXPECT_EQ(back.pixelColor(1, 1), QColor(200, 100, 50, 128));
    EXPECT_EQ(back.pixelColor(0, 0), QColor(10, 20, 30, 255));
    // Only alpha is asserted for the fully transparent pixel; its colour is not compared.
    EXPECT_EQ(back.pixelColor(4, 2).alpha(), 0);
}

TEST(PngText, WritingReplacesAnExistingFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("shot.png");
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("old content that is not a PNG");
    }
    // Reading "v" back shows that the old non-PNG bytes were replaced, not appended to.
    pngtext::write_png_file(path, sampleImage(), {{"k", "v"}});
    EXPECT_EQ(pngtext::read_png_text(path).at(0).text, "v");
}

TEST(PngText, ReadsCompressedChunksOfOtherWriters)
{
    // Qt's writer compresses long values (zTXt, or compressed iTXt outside Latin-1).
    QImage image = sampleImage();
    // 300 Latin-1 characters and 200 characters outside Latin-1 are long enough for Qt's writer to
    // compress them. Only the presence of a zTXt chunk is asserted.
    const QString longLatin1(300, QLatin1Char('x'));
    const QString longUnicode = QString(200, QChar(0x6D41));
    image.setText("long", longLatin1);
    image.setText("wide", longUnicode);
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(image.save(&buffer, "PNG"));

    const auto types = chunkTypes(pngChunks(buffer.data()));
    EXPECT_NE(std::find(types.begin(), types.end(), QByteArray("zTXt")), types.end());

    std::map<QString, QString> byKey;
    for (const TextEntry& e : pngtext::decode_png_text(buffer.data()))
        byKey[e.key] = e.text;
    EXPECT_EQ(byKey["long"], longLatin1);
    EXPECT_EQ(byKey["wide"], longUnicode);
}

TEST(PngText, FailuresAreReportedAsPngFileErrors)
{
    QTemporaryDir dir;
    const QString textFile = dir.filePath("notes.png");
    {
        QFile f(textFile);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("just some text, long enough to hold a signature");
    }
    const QByteArray png = pngtext::encode_png(sampleImage(), kEntries);
    const QString cut = dir.filePath("cut.png");
    {
        QFile f(cut);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The signature (8 bytes) and IHDR (12 + 13) end at byte 33, so 40 bytes stop 7 bytes into
        // the first text chunk.
        f.write(png.left(40));  // inside the first text chunk
    }

    EXPECT_THROW(pngtext::read_png_text(dir.filePath("missing.png")), pngtext::PngFileError);
    EXPECT_THROW(pngtext::read_png_text(textFile), pngtext::PngFileError);
    EXPECT_THROW(pngtext::read_png_text(cut), pngtext::PngFileError);
    EXPECT_THROW(
        pngtext::write_png_file(dir.filePath("no/such/folder/x.png"), sampleImage(), kEntries),
        pngtext::PngFileError);
    // A null image and a keyword outside Latin-1 are both refused by the encoder itself.
    EXPECT_THROW(pngtext::encode_png(QImage(), kEntries), pngtext::PngFileError);
    EXPECT_THROW(pngtext::encode_png(sampleImage(), {{QString::fromUtf8("键"), "v"}}),
                 pngtext::PngFileError);
}

class DamagedPng : public ::testing::TestWithParam<apptest::CraftedFile> {};

TEST_P(DamagedPng, IsRefusedSayingWhy)
{
    const auto entries = screenshot::settings_map(TableData(), 0);
    const QByteArray good = pngtext::encode_png(sampleImage(), entries);
    // Checking that the undamaged file reads fully means any error below comes from the crafted
    // damage.
    ASSERT_EQ(pngtext::decode_png_text(good).size(), entries.size());
    try {
        pngtext::decode_png_text(GetParam().make(good));
        ADD_FAILURE() << "read without error";
    } catch (const pngtext::PngFileError& e) {
        EXPECT_NE(std::string(e.what()).find(GetParam().errorWords), std::string::npos) << e.what();
    }
}

INSTANTIATE_TEST_SUITE_P(Files, DamagedPng, ::testing::ValuesIn(apptest::craftedFiles()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PngText, CompressedTextsAreInflatedOnlyUpToTheirLimits)
{
    const QByteArray good = pngtext::encode_png(sampleImage(), kEntries);
    for (const apptest::CraftedFile& f : apptest::inflationBombs()) {
        SCOPED_TRACE(f.name);
        const QByteArray file = f.make(good);
        const long growthKb = peakGrowthKb(
            [&] { EXPECT_THROW(pngtext::decode_png_text(file), pngtext::PngFileError); });
        // Each bomb must fail while peak memory stays under 100 MiB.
        EXPECT_LT(growthKb, 100 * 1024) << "peak memory grew by " << growthKb << " kB";
    }
}

TEST(PngText, TextsAtTheirLimitsStillLoad)
{
    // Four texts of 4 MiB each: each at the bound on one text, together at the file's.
    const QByteArray stream = apptest::letterStream(apptest::kOneTextLimit);
    // The file-wide limit divided by the per-text limit gives how many maximal texts fit exactly
    // at the file's bound.
    const int count = apptest::kFileTextLimit / apptest::kOneTextLimit;
    const QByteArray file = apptest::withChunks(pngtext::encode_png(sampleImage(), kEntries), "",
                                                apptest::unreadTexts(count, stream));
    const auto read = pngtext::decode_png_text(file);
    ASSERT_EQ(read.size(), kEntries.size() + std::size_t(count));
    for (const TextEntry& entry : read) {
        if (entry.key.startsWith("Comment")) {
            // Only the added texts are compared; the kEntries texts are covered by the count
            // above.
            EXPECT_EQ(entry.text, QString(apptest::kOneTextLimit, 'a'));
        }
    }
}

TEST(PngText, TheProgramsLongestTextsStillLoadWhenCompressed)
{
    // Sixteen rows with descriptions of 2000 characters outside Latin-1: the program's own
    // texts at their largest, written again with every text compressed.
    TableData table;
    for (int i = 0; i < MAXLINE; ++i) {
        table.tableData[std::size_t(i)].DBID = 1000 + i;
        table.tableData[std::size_t(i)].Description = QString(2000, QChar(0x6D41 + i));
    }
    const auto entries = screenshot::settings_map(table, 0);
    const QByteArray compressed = withTextsCompressed(pngtext::encode_png(sampleImage(), entries));
    // Index 1 is the first chunk after IHDR, which shows that the rewrite really compressed the
    // texts.
    ASSERT_EQ(chunkTypes(pngChunks(compressed)).at(1), "zTXt");

    const auto read = pngtext::decode_png_text(compressed);
    ASSERT_EQ(read.size(), entries.size());
    for (std::size_t i = 0; i < read.size(); ++i) {
        EXPECT_EQ(read[i].key, entries[i].key);
        EXPECT_EQ(read[i].text, entries[i].text);
    }
}

TEST(PngText, ThousandTextChunksAreStillRead)
{
    std::vector<TextEntry> many;
    for (int i = 0; i < 1000; ++i)
        many.push_back({"k" + QString::number(i), "v"});
    // 1000 is the most that is accepted; the 1001st text chunk is refused in
    // ReadingStopsAtTheFirstRefusedChunk.
    EXPECT_EQ(pngtext::decode_png_text(pngtext::encode_png(sampleImage(), many)).size(), 1000u);
}

TEST(PngText, ChunkCheckReadsNothingPastAFileShorterThanTheSignature)
{
    // A complete file in memory, of which only the first bytes are handed over.
    const QByteArray whole = apptest::pngFile({{"IEND", QByteArray()}});
    // fromRawData shares whole's buffer without copying, so the bytes after the first 4 really
    // exist. A reader that ignored the size would read them instead of throwing.
    const QByteArray cut = QByteArray::fromRawData(whole.constData(), 4);
    EXPECT_THROW(pngtext::check_png_chunks(cut), pngtext::PngFileError);
}

namespace {

// The bytes of a file, handed out as a reader asks for them; counts how far it got.
class CountingSource : public pngtext::ByteSource {
public:
    explicit CountingSource(QByteArray bytes) : bytes_(std::move(bytes)) {}
    std::size_t read(unsigned char* into, std::size_t n) override
    {
        // Clamping to remaining() makes a read past the end return 0 rather than overrun. pos_
        // then records exactly how many bytes were handed out.
        n = std::min<std::size_t>(n, remaining());
        std::memcpy(into, bytes_.constData() + pos_, n);
        pos_ += n;
        return n;
    }
    quint64 remaining() const override { return std::size_t(bytes_.size()) - pos_; }
    std::size_t bytesRead() const { return pos_; }

private:
    QByteArray bytes_;
    std::size_t pos_ = 0;
};

// Where the n-th chunk (from 1) that `counts` ends in `file`: the signature is 8 bytes, each chunk
// 12 and its data.
template <typename Counts>
std::size_t endOfNth(const QByteArray& file, int n, Counts counts)
{
    // For the encoded sample, the end of IHDR is 8 + 12 + 13 = 33. If fewer than n chunks match,
    // the end of the last chunk is returned.
    std::size_t end = 8;
    for (const apptest::PngChunk& c : pngChunks(file)) {
        end += 12 + std::size_t(c.data.size());
        if (counts(c) && --n == 0)
            return end;
    }
    return end;
}

}  // namespace

TEST(PngText, ReadingStopsAtTheFirstRefusedChunk)
{
    const QByteArray good = pngtext::encode_png(sampleImage(), kEntries);
    // A megabyte of texts after the image data that the reading never needs to see.
    const std::vector<apptest::PngChunk> tail(256, {"tEXt", QByteArray("Comment\0", 8) +
                                                           QByteArray(4096, 'x')});
    const auto withTail = [&](const QByteArray& file) {
        auto chunks = pngChunks(file);
        // Inserting before the last chunk (IEND) puts the tail after IDAT, where only a reader
        // that ignored a refusal would reach it.
        chunks.insert(chunks.end() - 1, tail.begin(), tail.end());
        return apptest::pngFile(chunks);
    };
    std::vector<apptest::PngChunk> thousandAndOne(1001, {"tEXt", QByteArray("k\0v", 3)});
    struct Case {
        const char* name;
        QByteArray file;
        std::size_t readAtMost;
        const char* errorWords;
    };
    const auto anyChunk = [](const apptest::PngChunk&) { return true; };
    const QByteArray badFourth = apptest::withBadCrc(withTail(good), "Description");
    const QByteArray manyTexts = withTail(apptest::withChunks(good, "", thousandAndOne));
    // After signature and IHDR (33 bytes), a declared length of 20 MiB plus the type makes 41
    // bytes. The refusal must come from this header, before the data is held.
    const QByteArray tooLarge = good.left(33) + apptest::bigEndian32(20u << 20) + "tEXt" +
                                QByteArray((20 << 20) + 16, 'x');
    const Case cases[] = {
        {"NotAPng", QByteArray(1 << 20, '\0'), 8, "not a PNG image"},
        {"BadCrcInTheFourthChunk", badFourth, endOfNth(badFourth, 4, anyChunk),
         "bad CRC in a iTXt chunk"},
        {"TheThousandAndFirstText", manyTexts, endOfNth(manyTexts, 1001, apptest::isText),
         "more than 1000 text chunks"},
        {"TextTooLargeToHold", tooLarge, 41, "too large to read"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CountingSource source(c.file);
        try {
            pngtext::check_png_chunks(source);
            ADD_FAILURE() << "read without error";
        } catch (const pngtext::PngFileError& e) {
            EXPECT_NE(std::string(e.what()).find(c.errorWords), std::string::npos) << e.what();
        }
        // The bound proves that nothing past the refused chunk, including the megabyte tail, was
        // read.
        EXPECT_LE(source.bytesRead(), c.readAtMost);
    }
}
