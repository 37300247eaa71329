/*
 * Turns repeated stat results into change reports for one file, and finds which texts differ
 * between two versions of a texts file. poll() compares a fresh stamp with the previous look's and
 * with the one last taken, and acts when the stamp has held still and is new. readNow() skips that
 * wait but records the same state, so a later poll() does not report the same save again.
 */
#include "watch.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <utility>

namespace preview_tool {

namespace {

bool sameTime(const timespec& a, const timespec& b) {
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

}  // namespace

bool WatchedFile::Stamp::operator==(const Stamp& o) const {
    return exists == o.exists && inode == o.inode && size == o.size && sameTime(modified, o.modified) &&
           sameTime(changed, o.changed);
}

WatchedFile::Stamp WatchedFile::look() const {
    Stamp stamp;
    struct stat st {};
    if (::stat(path_.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
        stamp.exists = true;
        stamp.inode = st.st_ino;
        stamp.size = st.st_size;
        stamp.modified = st.st_mtim;
        stamp.changed = st.st_ctim;
    }
    return stamp;
}

bool WatchedFile::readContent() {
    errno = 0;
    std::ifstream in(path_, std::ios::binary);
    if (!in) {
        error_ = errno ? std::strerror(errno) : "cannot be opened";
        return false;
    }
    std::ostringstream all;
    all << in.rdbuf();
    if (in.bad()) {
        error_ = "read error";
        return false;
    }
    content_ = all.str();
    error_.clear();
    return true;
}

bool WatchedFile::readNow() {
    // The stamp is taken before the read: a write that lands during the read then shows as a newer
    // stamp, and poll() reads again.
    const Stamp now = look();
    looked_ = true;
    lastLook_ = now;
    taken_ = true;
    takenStamp_ = now;
    readable_ = now.exists && readContent();
    if (!now.exists)
        error_ = "no such file";
    reportedUnreadable_ = !readable_;
    return readable_;
}

WatchedFile::Change WatchedFile::poll() {
    const Stamp now = look();
    const bool steady = looked_ && now == lastLook_;
    looked_ = true;
    lastLook_ = now;
    // A save first seen at look 5 is read at look 6 if the stamp has not moved; from look 7 on it
    // equals takenStamp_.
    if (!steady || (taken_ && now == takenStamp_))
        return Change::None;
    taken_ = true;
    takenStamp_ = now;

    const std::string before = content_;
    const bool wasReadable = readable_;
    readable_ = now.exists && readContent();
    if (!readable_) {
        if (!now.exists)
            error_ = "no such file";
        if (reportedUnreadable_)
            return Change::None;
        reportedUnreadable_ = true;
        return Change::Unreadable;
    }
    reportedUnreadable_ = false;
    // A file that comes back with its old content still counts as Changed, because its loss was
    // reported.
    return wasReadable && content_ == before ? Change::None : Change::Changed;
}

std::vector<TextLine> changedTexts(const std::vector<TextLine>& before, const std::vector<TextLine>& after) {
    std::map<std::string, std::string> was;
    // Assigning, not inserting, lets a key's last line win.
    for (const TextLine& line : before) was[line.key] = line.value;
    std::vector<TextLine> changes;
    for (const TextLine& line : host_side::latestTexts(after)) {
        auto it = was.find(line.key);
        if (it == was.end() || it->second != line.value)
            changes.push_back(line);
    }
    return changes;
}

}  // namespace preview_tool
