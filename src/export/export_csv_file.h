#pragma once

#include "support/writable_file.h"

#include <QByteArray>
#include <QString>

#include <optional>

// The export CSV file while an export writes it: created or truncated on open, byte-order mark
// and header first, then rows as they come. Every write is checked and goes straight to the
// file, so rows that a block reported as written are on disk even when a later block fails; a
// write that fails part-way is cut back, so the file ends at a whole row. One export writes a
// file at a time: a file that another export is writing is left as it is. A path that is not a
// regular file (a FIFO, device or folder) is refused at once, without waiting on it and without
// writing into it. Failures throw std::runtime_error naming the file and the reason.
class ExportCsvFile {
public:
    // Creates the file and writes the byte-order mark and `header` (already UTF-8).
    ExportCsvFile(const QString& path, const QByteArray& header);
    ExportCsvFile(const ExportCsvFile&) = delete;
    ExportCsvFile& operator=(const ExportCsvFile&) = delete;

    // Appends `rows` (UTF-8, line ends included).
    void append(const QByteArray& rows);
    // Stores what was written (fsync) and the folder that holds it, and closes the file; throws
    // when it could not be stored, or when the path no longer leads to the file (another
    // program saved over it by rename, or removed it), which stays as it now is.
    void close();

private:
    void write(const QByteArray& bytes);
    [[noreturn]] void fail(const char* what, const std::string& reason) const;

    QString path_;
    std::optional<WritableFile> file_;  // none once closed
    off_t wholeBytes_ = 0;              // up to the end of the last write that ended whole
};
