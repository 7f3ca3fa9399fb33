/*
 * Reads UTF-8 INI text into an IniDocument of ordered sections, each holding entries looked up by
 * lower-cased key, and writes the document back out as text. parse first checks the whole byte
 * array: it strips a BOM, then checks for valid UTF-8 and for NUL. Then readLines passes each
 * header and entry to callbacks that fill sections through sectionForWriting and putEntry.
 * addSection and setValue refuse names and values that readLines would read back differently.
 * toText writes each key in lower case, and save hands that text to write_whole_file after
 * refusing a read-only target.
 */
#include "support/ini_document.h"

#include "support/regular_file.h"
#include "support/text_format.h"
#include "support/whole_file.h"

#include <QByteArray>
#include <QFileInfo>

#include <sys/stat.h>

#include <algorithm>
#include <limits>
#include <string>

namespace {

[[noreturn]] void fail(const QString& text)
{
    // Every parse, read, validation and save failure in this file reaches callers as IniError.
    throw IniError(text.toStdString());
}

bool isBlank(char c)
{
    // Only space and tab count as blanks here; other white space stays part of names and values.
    return c == ' ' || c == '\t';
}

bool isBlank(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t');
}

bool isNewline(char c)
{
    return c == '\n' || c == '\r';
}

// Index of the first byte that is not part of well-formed UTF-8 (overlong forms, surrogates
// and code points above U+10FFFF included), or -1.
int firstInvalidUtf8(const QByteArray& bytes)
{
    // Each lead byte fixes the sequence length, and the second byte's allowed range refuses
    // special cases: after E0 it must be A0..BF (no overlong forms), after ED 80..9F (no
    // surrogates), after F0 90..BF, and after F4 80..8F (nothing above U+10FFFF). C0, C1, F5..FF
    // and stray continuation bytes leave len at 0.
    const int n = bytes.size();
    const auto at = [&](int i) { return static_cast<unsigned char>(bytes[i]); };
    const auto cont = [&](int i, unsigned lo = 0x80, unsigned hi = 0xBF) {
        return i < n && at(i) >= lo && at(i) <= hi;
    };
    int i = 0;
    while (i < n) {
        const unsigned c = at(i);
        int len = 0;
        if (c < 0x80)
            len = 1;
        else if (c >= 0xC2 && c <= 0xDF)
            len = cont(i + 1) ? 2 : 0;
        else if (c == 0xE0)
            len = cont(i + 1, 0xA0) && cont(i + 2) ? 3 : 0;
        else if (c == 0xED)
            len = cont(i + 1, 0x80, 0x9F) && cont(i + 2) ? 3 : 0;
        else if (c >= 0xE1 && c <= 0xEF)
            len = cont(i + 1) && cont(i + 2) ? 3 : 0;
        else if (c == 0xF0)
            len = cont(i + 1, 0x90) && cont(i + 2) && cont(i + 3) ? 4 : 0;
        else if (c >= 0xF1 && c <= 0xF3)
            len = cont(i + 1) && cont(i + 2) && cont(i + 3) ? 4 : 0;
        else if (c == 0xF4)
            len = cont(i + 1, 0x80, 0x8F) && cont(i + 2) && cont(i + 3) ? 4 : 0;
        // Reports the start of the broken sequence. For example, C3 28 gives index 0, and a
        // sequence cut off by the end of the bytes gives its lead byte's index, since cont stops
        // at n.
        if (len == 0)
            return i;
        i += len;
    }
    return -1;
}

int lineOf(const QByteArray& bytes, int offset)
{
    // Only '\n' bytes before offset are counted, plus one, so an offset in the first line gives 1.
    return static_cast<int>(std::count(bytes.begin(), bytes.begin() + offset, '\n')) + 1;
}

// Part of a line, trimmed of blanks; made text only where it is kept.
struct Span {
    const char* begin;
    const char* end;

    Span(const char* b, const char* e) : begin(b), end(e)
    {
        while (begin < end && isBlank(*begin))
            ++begin;
        while (end > begin && isBlank(end[-1]))
            --end;
    }
    // Decoding cannot fail here, because parse has checked the whole text as UTF-8 before any Span
    // is made.
    QString text() const { return QString::fromUtf8(begin, static_cast<int>(end - begin)); }
};

// One pass over the lines of UTF-8 text: `onSection(name)` for each section header and
// `onEntry(key, value)` for each "key = value" line; blank lines and full-line comments are
// passed over. '\n', '\r' and "\r\n" end lines. A line that is none of these is an error with
// its number, never skipped.
template <typename OnSection, typename OnEntry>
void readLines(const QByteArray& text, const QString& origin, OnSection onSection, OnEntry onEntry)
{
    const char* p = text.constData();
    const char* const end = p + text.size();
    int line = 0;
    while (p < end) {
        ++line;
        const char* eol = p;
        while (eol < end && !isNewline(*eol))
            ++eol;
        const char* b = p;
        const char* e = eol;
        if (eol + 1 < end && eol[0] == '\r' && eol[1] == '\n')
            ++eol;
        p = eol + 1;

        while (b < e && isBlank(*b))
            ++b;
        while (e > b && isBlank(e[-1]))
            --e;
        // A comment is recognized only at the start of a line. In "k = v ; note", the value is "v
        // ; note".
        if (b == e || *b == ';' || *b == '#')
            continue;

        const auto bad = [&](const char* what) {
            fail(QStringLiteral("%1: line %2: %3").arg(origin).arg(line).arg(QLatin1String(what)));
        };
        if (*b == '[') {
            // The first ']' ends the name, and after the header only blanks or a comment may
            // follow.
            const char* close = std::find(b, e, ']');
            if (close == e)
                bad("section header without ']'");
            const bool empty = std::all_of(b + 1, close, [](char c) { return isBlank(c); });
            if (empty)
                bad("empty section name");
            const char* rest = close + 1;
            while (rest < e && isBlank(*rest))
                ++rest;
            if (rest < e && *rest != ';' && *rest != '#')
                bad("text after the section header");
            onSection(Span(b + 1, close));
            continue;
        }
        // The key ends at the first '=', so a value may itself hold '='; "a = b = c" gives key a
        // and value "b = c".
        const char* eq = std::find(b, e, '=');
        if (eq == e)
            bad("expected \"key = value\"");
        // Leading blanks are already skipped, so a key made only of blanks also lands here.
        if (eq == b)
            bad("empty key");
        onEntry(Span(b, eq), Span(eq + 1, e));
    }
}

// A name or value the written form would not give back unchanged is refused.
void checkWritable(const QString& text, const char* what, bool allowEmpty, const QString& forbidden)
{
    const auto bad = [&](const QString& why) {
        fail(QStringLiteral("INI %1 %2").arg(QLatin1String(what), why));
    };
    if (text.isEmpty()) {
        if (!allowEmpty)
            bad(QStringLiteral("is empty"));
        return;
    }
    for (const QChar c : text) {
        if (c == QLatin1Char('\n') || c == QLatin1Char('\r') || c.isNull())
            bad(QStringLiteral("contains a line break or NUL character"));
        if (forbidden.contains(c))
            bad(QStringLiteral("contains '%1'").arg(c));
    }
    // Reading trims blanks from both ends, so " a" would come back as "a"; refusing it keeps what
    // is written and what is read the same.
    if (isBlank(text.front()) || isBlank(text.back()))
        bad(QStringLiteral("starts or ends with white space"));
}

QString trimmedBlanks(const QString& text)
{
    int b = 0;
    int e = text.size();
    while (b < e && isBlank(text[b]))
        ++b;
    while (e > b && isBlank(text[e - 1]))
        --e;
    return text.mid(b, e - b);
}

QString describe(const QString& section, const QString& key)
{
    return QStringLiteral("[%1] %2").arg(section, key);
}

}  // namespace

std::optional<int> parseIniInt(const QString& text)
{
    const std::optional<qint64> value = textfmt::parseInteger(text);
    // Out-of-range values are refused rather than truncated; "3000000000" gives nullopt.
    if (!value || *value < std::numeric_limits<int>::min() ||
        *value > std::numeric_limits<int>::max())
        return std::nullopt;
    return static_cast<int>(*value);
}

std::optional<bool> parseIniBool(const QString& text)
{
    // Case and surrounding blanks are ignored: " Yes" gives true, while an empty or unknown text
    // gives nullopt.
    const QString t = trimmedBlanks(text).toLower();
    for (const char* yes : {"yes", "true", "on", "1"}) {
        if (t == QLatin1String(yes))
            return true;
    }
    for (const char* no : {"no", "false", "off", "0"}) {
        if (t == QLatin1String(no))
            return false;
    }
    return std::nullopt;
}

IniDocument IniDocument::load(const QString& path)
{
    return parse(readFile(path), path, nullptr);
}

IniDocument IniDocument::loadSection(const QString& path, const QString& section)
{
    // Only the named section is kept, compared exactly, and the keys before the first header are
    // dropped.
    return parse(readFile(path), path, &section);
}

IniDocument IniDocument::fromUtf8(const QByteArray& text, const QString& origin)
{
    return parse(text, origin, nullptr);
}

QByteArray IniDocument::readFile(const QString& path)
{
    try {
        RegularFile file(path);
        return file.readAll(MAX_INI_FILE_BYTES);
    } catch (const RegularFileError& e) {
        // fail never returns, so no return is needed after the catch.
        fail(QStringLiteral("%1: cannot read: %2").arg(path, QString::fromUtf8(e.what())));
    }
}

IniDocument IniDocument::parse(const QByteArray& raw, const QString& origin,
                               const QString* onlySection)
{
    QByteArray text = raw;
    // The BOM is removed before the checks, so the byte numbers in error messages count from the
    // first byte after it, starting at 1.
    if (text.startsWith("\xEF\xBB\xBF"))
        text.remove(0, 3);
    if (const int bad = firstInvalidUtf8(text); bad >= 0) {
        fail(QStringLiteral("%1: not valid UTF-8 text (line %2, byte %3)")
                 .arg(origin)
                 .arg(lineOf(text, bad))
                 .arg(bad + 1));
    }
    // A NUL is no text: a value holding one could not be written back.
    if (const int nul = text.indexOf('\0'); nul >= 0)
        fail(QStringLiteral("%1: line %2: NUL character").arg(origin).arg(lineOf(text, nul)));

    IniDocument doc;
    // Before the first header: the keys that stand there, kept unless one section is wanted.
    // Later none while a section is not kept.
    Section* current = onlySection ? nullptr : &doc.leading_;
    readLines(
        text, origin,
        [&](const Span& name) {
            const QString section = name.text();
            // Section names are compared exactly. A repeated header continues the existing section
            // instead of starting a new one.
            current = !onlySection || section == *onlySection ? &doc.sectionForWriting(section)
                                                               : nullptr;
        },
        [&](const Span& key, const Span& value) {
            if (!current)
                return;
            const QString k = key.text();
            putEntry(*current, k, k.toLower(), value.text());
        });
    return doc;
}

const IniDocument::Section* IniDocument::findSection(const QString& name) const
{
    const auto at = sectionAt_.constFind(name);
    // sectionAt_ holds indexes into sections_. Sections are only ever appended, so a stored index
    // stays valid.
    return at == sectionAt_.constEnd() ? nullptr : &sections_[at.value()];
}

IniDocument::Section* IniDocument::findSection(const QString& name)
{
    return const_cast<Section*>(std::as_const(*this).findSection(name));
}

IniDocument::Section& IniDocument::sectionForWriting(const QString& name)
{
    if (Section* s = findSection(name))
        return *s;
    // The index is taken before push_back, so it equals the new section's position.
    sectionAt_.insert(name, sections_.size());
    sections_.push_back({name, {}, {}});
    return sections_.back();
}

void IniDocument::putEntry(Section& section, const QString& key, const QString& folded,
                           const QString& value)
{
    const auto at = section.entryAt.constFind(folded);
    if (at != section.entryAt.constEnd()) {
        // For a repeated key the later value wins, while the first spelling and position of the
        // key are kept.
        section.entries[at.value()].value = value;
        return;
    }
    section.entryAt.insert(folded, section.entries.size());
    section.entries.push_back({key, folded, value});
}

bool IniDocument::hasSection(const QString& section) const
{
    return findSection(section) != nullptr;
}

QStringList IniDocument::sections() const
{
    QStringList names;
    for (const Section& s : sections_)
        names << s.name;
    return names;
}

QStringList IniDocument::keys(const QString& section) const
{
    QStringList names;
    if (const Section* s = findSection(section)) {
        for (const Entry& e : s->entries)
            names << e.key;
    }
    return names;
}

std::optional<QString> IniDocument::value(const QString& section, const QString& key) const
{
    const Section* s = findSection(section);
    if (!s)
        return std::nullopt;
    // Keys match whatever their case, while the section name must match exactly.
    const auto at = s->entryAt.constFind(key.toLower());
    if (at == s->entryAt.constEnd())
        return std::nullopt;
    return s->entries[at.value()].value;
}

void IniDocument::addSection(const QString& section)
{
    // Creates an empty section that toText still writes as a header followed by a blank line.
    checkWritable(section, "section name", false, QStringLiteral("]"));
    sectionForWriting(section);
}

void IniDocument::setValue(const QString& section, const QString& key, const QString& value)
{
    checkWritable(section, "section name", false, QStringLiteral("]"));
    checkWritable(key, "key", false, QStringLiteral("="));
    // checkWritable has refused an empty key, so front() is valid here.
    if (key.front() == QLatin1Char(';') || key.front() == QLatin1Char('#') || key.front() == QLatin1Char('['))
        fail(QStringLiteral("INI key %1 would read back as a comment or section header").arg(key));
    // A value may be empty and may hold '=', ';' or ']', since reading takes everything after the
    // first '='.
    checkWritable(value, "value", true, QString());

    putEntry(sectionForWriting(section), key, key.toLower(), value);
}

std::optional<int> IniDocument::intValue(const QString& section, const QString& key) const
{
    const std::optional<QString> text = value(section, key);
    if (!text)
        return std::nullopt;
    const std::optional<int> result = parseIniInt(*text);
    // A key that is missing gives nullopt, but a present value that is no integer throws, naming
    // "[section] key" and the quoted text.
    if (!result)
        fail(QStringLiteral("%1: %2 is not an integer")
                 .arg(describe(section, key), textfmt::quotedFileText(*text, QLatin1Char('"'))));
    return result;
}

std::optional<bool> IniDocument::boolValue(const QString& section, const QString& key) const
{
    const std::optional<QString> text = value(section, key);
    if (!text)
        return std::nullopt;
    const std::optional<bool> result = parseIniBool(*text);
    if (!result) {
        fail(QStringLiteral("%1: %2 is not a yes/no value (yes, true, on, 1, no, false, off, 0)")
                 .arg(describe(section, key), textfmt::quotedFileText(*text, QLatin1Char('"'))));
    }
    return result;
}

QString IniDocument::toText() const
{
    QString out;
    const auto writeEntries = [&out](const Section& s) {
        for (const Entry& e : s.entries)
            out += e.folded + QLatin1String(" = ") + e.value + QLatin1Char('\n');
        out += QLatin1Char('\n');
    };
    // Keys found before the first header come first, and without a header; nothing is written for
    // them when there are none.
    if (!leading_.entries.isEmpty())
        writeEntries(leading_);
    for (const Section& s : sections_) {
        out += QLatin1Char('[') + s.name + QLatin1String("]\n");
        writeEntries(s);
    }
    return out;
}

void IniDocument::save(const QString& path, FileMode mode) const
{
    constexpr mode_t ownerOnly = S_IRUSR | S_IWUSR;
    constexpr QFileDevice::Permissions anyWrite =
        QFileDevice::WriteOwner | QFileDevice::WriteGroup | QFileDevice::WriteOther;
    // A file marked read-only must stay as it is, so ask first: replacing it needs only a
    // writable folder, and the system lets root write it whatever its mode.
    const QFileInfo existing(path);
    if (existing.isFile() && !(existing.permissions() & anyWrite))
        fail(QStringLiteral("%1: cannot save: the file is read-only").arg(path));

    WholeFileOptions options;
    // Set on the new file before it takes the name, so the password is never readable by others.
    options.newFileMode = ownerOnly;
    // The owner-only mode is applied to an existing file only in OwnerOnly mode; otherwise
    // options.mode keeps its default.
    if (mode == FileMode::OwnerOnly)
        options.mode = ownerOnly;
    try {
        write_whole_file(path, toText().toUtf8(), "INI file", options);
    } catch (const WholeFileError& e) {
        // Save failures reach callers as IniError, like every other failure here.
        throw IniError(e.what());
    }
}
