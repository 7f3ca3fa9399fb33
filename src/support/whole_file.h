#pragma once

#include <QByteArray>
#include <QString>

#include <sys/types.h>

#include <optional>
#include <stdexcept>
#include <string>

// A whole-file write that failed; the text says what failed, names the file and gives the
// system's reason or what the file is ("cannot write PNG file /x.png: No space left on device").
class WholeFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct WholeFileOptions {
    // Permission bits of a file that replaces another; none: the replaced file's own. The new
    // file also keeps the old one's owner and group where the process may set them.
    std::optional<mode_t> mode;
    // Permission bits of a file where there was none; none: 0666 less the umask.
    std::optional<mode_t> newFileMode;
    // Where no temporary file may be made beside the file (a folder we may not write), write
    // the file in place instead, holding the lock an export takes; a failure then leaves what
    // was written so far.
    bool directWriteFallback = false;
};

// Puts `bytes` at `path` as a whole: they are written to a new file beside it, stored (fsync),
// and only then renamed over it, so a failure anywhere leaves an existing file exactly as it was
// and no temporary file behind; after the rename the folder is stored too, and a failure there
// is thrown as well, though the new file stands at the name. A symbolic link is followed, its
// target replaced. An existing path that is not a regular file (FIFO, device, socket, folder) is
// refused without waiting on it and is never replaced; so is a file the process may not write,
// and a file locked by another open of it (an export writing it). `what` names the kind of file
// in the error ("screen CSV file"). Throws WholeFileError.
void write_whole_file(const QString& path, const QByteArray& bytes, const std::string& what,
                      const WholeFileOptions& options = {});
