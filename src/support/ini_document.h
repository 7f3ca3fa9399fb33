#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVector>

#include <optional>
#include <stdexcept>

class QByteArray;

// A failed load, save, edit or typed read of an INI document. The text names the file (or the
// section and key) and what failed. Load errors give line numbers, never a line's text, so a
// password cannot end up in a log.
class IniError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// How save() sets the permissions of the file it writes.
enum class FileMode {
    KeepExisting,  // an existing file keeps its permissions; a new one gets owner read/write only
    OwnerOnly,     // always owner read/write only (the file holds a password)
};

// An INI file as an ordered document ("config.ini"). QSettings is not used on purpose: it
// reorders keys, drops comments, splits values at commas and may double-encode UTF-8.
//
// Reading rules:
// - UTF-8 text (a leading BOM is skipped); "\n", "\r\n" and "\r" end lines.
// - Sections and keys keep file order. Section names match exactly; keys match without
//   regard to letter case (Unicode lower case), so "Level" and "level" are one key.
// - White space around section names, keys and values is ignored; everything else in a value
//   is literal, including ';', ',', '%', '#', '\', '=' and quotes (no inline comments).
// - Full-line comments (';' or '#') are dropped, blank lines too.
// - A key given twice in a section: the last value wins, at the place of the first.
// - A section given twice: merged into the first, its keys following on in file order.
// - Keys before the first section header are kept in their order and written back before the
//   first header; they belong to no section, so no section name reads or sets them.
// - A line that is neither a section header, a comment nor "key = value" (a missing '=',
//   an empty key, an unclosed or empty "[...]", text after "]") is an error rather than being
//   skipped: a typo such as "[database" would otherwise put the next keys into the wrong
//   section without anyone noticing.
// A settings file larger than this is refused unread: far beyond any real one, and a file that
// size (a sparse file, say) would otherwise be held whole before its first fault is found.
constexpr quint64 MAX_INI_FILE_BYTES = quint64(64) << 20;

class IniDocument {
public:
    IniDocument() = default;

    // Reads and parses a file; throws IniError when it is not a regular file (a FIFO, device or
    // folder is refused without waiting on it), is larger than MAX_INI_FILE_BYTES, cannot be
    // read, is not valid UTF-8 or has a malformed line. Time and memory grow linearly with the
    // file's size.
    static IniDocument load(const QString& path);
    // The same reading and checks of the whole file, keeping only `section`: a reader that needs
    // one section of a large file holds no more than the file's bytes.
    static IniDocument loadSection(const QString& path, const QString& section);
    // Parses UTF-8 text; `origin` names the source in error texts.
    static IniDocument fromUtf8(const QByteArray& text, const QString& origin);

    bool hasSection(const QString& section) const;
    QStringList sections() const;
    // Keys of a section in order, spelled as first given (empty for a missing section).
    QStringList keys(const QString& section) const;

    std::optional<QString> value(const QString& section, const QString& key) const;
    // An existing key keeps its place (and spelling); a new key is appended to its section, a
    // missing section is appended last. Throws IniError for a name or value the written form
    // cannot carry back unchanged (empty names, line breaks, '=' in a key, ']' in a section
    // name, white space at either end).
    void setValue(const QString& section, const QString& key, const QString& value);
    // Appends an empty section unless it exists already.
    void addSection(const QString& section);

    // Strict typed reads: nullopt when the section or key is missing, IniError when the value
    // is malformed (see parseIniInt / parseIniBool).
    std::optional<int> intValue(const QString& section, const QString& key) const;
    std::optional<bool> boolValue(const QString& section, const QString& key) const;

    // The written form: the keys before the first header, then each section as "[name]"; one
    // "key = value" line per entry with the key in lower case, then an empty line; "\n" line
    // ends; no comments.
    QString toText() const;

    // Writes toText() as UTF-8 without BOM, replacing the file as a whole (write_whole_file): a
    // failure leaves the old file exactly as it was, an existing file keeps its owner and group
    // where the process may set them. Throws IniError with the system's reason when the folder
    // or file is not writable, the disk is full, or the path is not a regular file; a file
    // without any write permission bit is never replaced, not even by root.
    void save(const QString& path, FileMode mode) const;

private:
    struct Entry {
        QString key;     // as first given
        QString folded;  // lower case, what keys match by
        QString value;
    };
    struct Section {
        QString name;
        QVector<Entry> entries;
        QHash<QString, int> entryAt;  // folded key -> index in entries
    };

    static QByteArray readFile(const QString& path);
    // `onlySection`: keep that section alone; null: keep every section.
    static IniDocument parse(const QByteArray& raw, const QString& origin,
                             const QString* onlySection);
    const Section* findSection(const QString& name) const;
    Section* findSection(const QString& name);
    Section& sectionForWriting(const QString& name);
    // The new value of a key (folded already), or a new entry at the section's end.
    static void putEntry(Section& section, const QString& key, const QString& folded,
                         const QString& value);

    Section leading_;  // the keys before the first section header; its name is empty
    QVector<Section> sections_;
    QHash<QString, int> sectionAt_;  // name -> index in sections_
};

// Strict integer: optional blanks around, optional '+' or '-', ASCII decimal digits only, and
// within int's range. nullopt when the text is anything else.
std::optional<int> parseIniInt(const QString& text);
// yes/true/on/1 and no/false/off/0 in any letter case, optional blanks around; nullopt else.
std::optional<bool> parseIniBool(const QString& text);
