// Watching the files a designer edits: each frame the preview looks at a file's modification time and size,
// and reads it again once they have changed and then held still for one look (an editor that writes in
// place is not caught half-way). A save that leaves the content as it was is no change.
#pragma once

#include <sys/types.h>

#include <ctime>
#include <string>
#include <vector>

#include "texts.h"

namespace preview_tool {

class WatchedFile {
  public:
    enum class Change {
        None,        // nothing new
        Changed,     // content() holds the new content (the first readable look counts as a change)
        Unreadable,  // the file went missing or cannot be read (said once, until it is readable again)
    };

    explicit WatchedFile(std::string path) : path_(std::move(path)) {}

    // One look at the file.
    Change poll();
    // Reads the file now, whatever its times say (content() afterwards); false when it cannot be read.
    bool readNow();

    const std::string& path() const { return path_; }
    const std::string& content() const { return content_; }
    const std::string& error() const { return error_; }

  private:
    // What a look sees: a save in place changes the times and often the size, a save by renaming a new
    // file over the old one also the inode.
    struct Stamp {
        bool exists = false;
        ino_t inode = 0;
        off_t size = 0;
        timespec modified{};
        timespec changed{};
        bool operator==(const Stamp& o) const;
        bool operator!=(const Stamp& o) const { return !(*this == o); }
    };

    Stamp look() const;
    bool readContent();

    std::string path_;
    bool looked_ = false;  // lastLook_ holds a look
    Stamp lastLook_;
    bool taken_ = false;  // takenStamp_ is the stamp of the content last read (or found unreadable)
    Stamp takenStamp_;
    bool readable_ = false;
    bool reportedUnreadable_ = false;
    std::string content_;
    std::string error_;
};

// One line of a texts file: the text change the host sends for it.
using TextLine = host_side::TextChange;

// The text changes to send when a texts file goes from `before` to `after` (their lines in file order):
// every key whose last value in `after` differs from its last value in `before`, or that `before` lacks,
// with that last value, in the order of those last lines. Empty keys are never sent.
std::vector<TextLine> changedTexts(const std::vector<TextLine>& before, const std::vector<TextLine>& after);

}  // namespace preview_tool
