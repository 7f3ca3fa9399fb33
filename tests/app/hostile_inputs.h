#pragma once

// Odd and hostile inputs for the two files the program reads on a user's word: a screenshot file
// and config.ini, each made at a path as a file, a FIFO, a folder or a link. The tests check what
// each does; the benchmark measures what each costs. Needs no test framework.

#include "app/app_constants.h"
#include "app/png_text_file.h"
#include "app/screenshot_settings.h"
#include "png_bytes.h"
#include "shared/shared_state.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QString>

#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

namespace apptest {

// The tag of row 0 in every screenshot input; the other rows are empty.
constexpr int kHostileTag = 42;

// The program's own screenshot file of a table with that tag.
inline QByteArray ownScreenshot()
{
    TableData table;
    table.tableData[0].DBID = kHostileTag;
    table.tableData[0].TagName = QStringLiteral("FT101");
    QImage image(4, 3, QImage::Format_ARGB32);
    image.fill(Qt::white);
    return pngtext::encode_png(image, screenshot::settings_map(table, 0));
}

inline bool writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.flush();
}

inline bool makeFifo(const QString& path)
{
    return mkfifo(QFile::encodeName(path).constData(), 0600) == 0;
}

inline bool makeFolder(const QString& path)
{
    return QDir().mkdir(path);
}

// `bytes`, then a hole of zeros up to `size` bytes in all.
inline bool writeSparse(const QString& path, const QByteArray& bytes, qint64 size)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() &&
           file.resize(size);
}

enum class Outcome { Refused, Loaded };

struct HostileInput {
    const char* name;
    std::function<bool(const QString& path)> make;
    Outcome outcome;
    const char* reasonWords;  // for a refused input: words the reason gives
    bool large;               // too large to make in every test run: the benchmark's only
};

// The own file with one entry stored compressed as `text`.
inline std::function<bool(const QString&)> withEntry(const QByteArray& key, const QByteArray& text)
{
    return [key, text](const QString& path) {
        return writeBytes(path,
                          withChunks(ownScreenshot(), key, {zTxtChunk(key, zlibStream(text))}));
    };
}

// Signature, IHDR and three good texts, a fourth text whose CRC is wrong, then 100 000 texts of
// 4 kB: 410 MB, of which the reading needs the first 100 bytes.
inline bool writeTextChunksBadAtTheFifth(const QString& path)
{
    const std::vector<PngChunk> own = pngChunks(ownScreenshot());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QByteArray head = pngFile({own.begin(), own.begin() + 4});
    QByteArray bad = chunkBytes(own[4]);
    bad[bad.size() - 1] = char(bad[bad.size() - 1] ^ 0x5A);
    bool written = file.write(head + bad) > 0;
    const QByteArray filler(4096 - 12, 'x');
    for (int i = 0; written && i < 100'000; ++i)
        written = file.write(chunkBytes({"tEXt", QByteArray("Comment\0", 8) + filler})) > 0;
    for (auto it = own.begin() + 5; written && it != own.end(); ++it)
        written = file.write(chunkBytes(*it)) > 0;
    return written && file.flush();
}

// A tEXt chunk before the image data that says it holds 20 MiB (a hole of zeros follows).
inline bool writeTextTooLargeToHold(const QString& path)
{
    const std::vector<PngChunk> own = pngChunks(ownScreenshot());
    const quint32 length = 20u << 20;
    const QByteArray head = pngFile({own.front()}) + bigEndian32(length) + "tEXt";
    return writeSparse(path, head, head.size() + qint64(length) + 4 + 12);
}

inline std::vector<HostileInput> hostileScreenshots()
{
    const int bound = int(app_const::MAX_INFLATED_TEXT_BYTES);
    const std::string boundChars = "(" + std::to_string(bound) + " characters)";
    static const std::string dbidWords = boundChars + " in 'DBID' is not an integer";
    static const std::string styleWords = "无法解析 PenStyle: xxx";
    return {
        {"OwnFile", [](const QString& p) { return writeBytes(p, ownScreenshot()); },
         Outcome::Loaded, nullptr, false},
        {"DbidInflatingToTheBound", withEntry("DBID", QByteArray(bound, '7')), Outcome::Refused,
         dbidWords.c_str(), false},
        {"LineStyleInflatingToTheBound", withEntry("LineStyle", QByteArray(bound, 'x')),
         Outcome::Refused, styleWords.c_str(), false},
        {"DbidOfTwoMillionLines", withEntry("DBID", QByteArray("1\n").repeated(2'000'000)),
         Outcome::Refused, "(4000000 characters) in 'DBID' is not an integer", false},
        {"DescriptionOfTheBound", withEntry("Description", QByteArray(bound, 'd')),
         Outcome::Loaded, nullptr, false},
        {"FifoWithoutWriter", makeFifo, Outcome::Refused, "not a regular file", false},
        {"Folder", makeFolder, Outcome::Refused, "not a regular file", false},
        {"LinkToDevZero",
         [](const QString& p) { return QFile::link(QStringLiteral("/dev/zero"), p); },
         Outcome::Refused, "not a regular file", false},
        {"SparseNonPngOf1900MB",
         [](const QString& p) { return writeSparse(p, QByteArray(), 1'900'000'000); },
         Outcome::Refused, "not a PNG image", false},
        {"TextTooLargeToHold", writeTextTooLargeToHold, Outcome::Refused, "too large", false},
        // 1.3 million empty chunks of an unknown kind before the image data: 15.6 MB, a valid
        // file just under the bound of what is held.
        {"ManyEmptyChunksBeforeTheImage",
         [](const QString& p) {
             const std::vector<PngChunk> empty(1'300'000, PngChunk{"teSt", QByteArray()});
             return writeBytes(p, withChunks(ownScreenshot(), "none", empty));
         },
         Outcome::Loaded, nullptr, false},
        {"TextChunksOf410MBBadAtTheFifth", writeTextChunksBadAtTheFifth, Outcome::Refused,
         "bad CRC in a tEXt chunk", true},
    };
}

enum class ConfigOutcome { DialogOpens, CountsAsMissing, TooLarge };

struct HostileConfig {
    const char* name;
    std::function<bool(const QString& path)> make;
    ConfigOutcome outcome;
    bool large;
};

// The connection section with a host the dialog shows, then `keys` further keys.
inline QByteArray configWithKeys(int keys)
{
    QByteArray text("[TSDBConnection]\nhost = 127.0.0.9\nport = 5432\n");
    for (int i = 0; i < keys; ++i)
        text += "k" + QByteArray::number(i) + " = v" + QByteArray::number(i) + '\n';
    return text;
}

// The connection section, then `sections` sections of ten keys each.
inline QByteArray configWithSections(int sections)
{
    QByteArray text = configWithKeys(0);
    for (int s = 0; s < sections; ++s) {
        text += "[section" + QByteArray::number(s) + "]\n";
        for (int k = 0; k < 10; ++k)
            text += "key" + QByteArray::number(k) + " = value of section " +
                    QByteArray::number(s) + '\n';
    }
    return text;
}

inline std::vector<HostileConfig> hostileConfigs()
{
    const auto keys = [](int n) {
        return [n](const QString& p) { return writeBytes(p, configWithKeys(n)); };
    };
    using O = ConfigOutcome;
    return {
        {"OrdinaryConfig", keys(0), O::DialogOpens, false},
        {"ConfigFifo", makeFifo, O::CountsAsMissing, false},
        {"ConfigFolder", makeFolder, O::CountsAsMissing, false},
        {"ConfigLinkToDevZero",
         [](const QString& p) { return QFile::link(QStringLiteral("/dev/zero"), p); },
         O::CountsAsMissing, false},
        {"Config20000Keys", keys(20'000), O::DialogOpens, true},
        {"Config40000Keys", keys(40'000), O::DialogOpens, true},
        {"Config100000Keys", keys(100'000), O::DialogOpens, false},
        {"Config200000Sections",
         [](const QString& p) { return writeBytes(p, configWithSections(200'000)); },
         O::DialogOpens, true},
        {"ConfigSparseOf1900MB",
         [](const QString& p) { return writeSparse(p, configWithKeys(0), 1'900'000'000); },
         O::TooLarge, false},
    };
}

}  // namespace apptest
