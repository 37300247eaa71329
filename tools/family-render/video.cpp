/*
 * Encodes a session by piping raw RGBA frames into an ffmpeg child process. open checks the
 * encoders, starts ffmpeg and then a writer thread; write copies a frame into a short queue, feed
 * moves frames from the queue to the pipe on that thread, and close lets the queue drain, ends the
 * input and collects the exit status. While the thread runs, mutex_ guards the queue, the spare
 * buffers, failure_ and ending_, and changed_ wakes both sides. An error met by the thread waits
 * in failure_ until write or close reports it.
 */
#include "video.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

extern char** environ;

namespace render_tool {
namespace {

std::string errnoText(int code) {
    return std::strerror(code);
}

// Starts `program args...` with its standard input (when stdinFd >= 0) and output (when stdoutFd >= 0)
// taken from those descriptors; the others are inherited. Returns the pid, or -1 with errno set.
pid_t spawn(const std::string& program, const std::vector<std::string>& args, int stdinFd, int stdoutFd) {
    // Holds bare pointers into `program` and `args`, which must therefore stay unchanged until
    // posix_spawnp returns.
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The copy that dup2 makes is not close-on-exec, so the child keeps its standard stream while
    // the O_CLOEXEC original closes by itself.
    if (stdinFd >= 0)
        posix_spawn_file_actions_adddup2(&actions, stdinFd, STDIN_FILENO);
    if (stdoutFd >= 0)
        posix_spawn_file_actions_adddup2(&actions, stdoutFd, STDOUT_FILENO);
    pid_t pid = -1;
    const int result = posix_spawnp(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (result != 0) {
        // posix_spawnp returns its error code instead of setting errno, so it is put there for the
        // callers.
        errno = result;
        return -1;
    }
    return pid;
}

// Waits for the child; its exit code, or -1 when it was killed by a signal.
int waitFor(pid_t pid) {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR)
            return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A signal can cut a blocking write short after some bytes, so the loop goes on from where the
// last call stopped. On failure errno is still that of the write, which feed reads.
bool writeAll(int fd, const uint8_t* data, size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

// What `ffmpeg -encoders` prints, or "" when it cannot be run.
std::string encoderListing(const std::string& ffmpeg) {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0)
        return "";
    const pid_t pid = spawn(ffmpeg, {"-hide_banner", "-loglevel", "error", "-encoders"}, -1, fds[1]);
    ::close(fds[1]);
    std::string out;
    if (pid > 0) {
        char buf[4096];
        // A read of 0 marks the end, which comes once no write end is left open; that is why the
        // parent closes its own before this loop.
        for (ssize_t n; (n = ::read(fds[0], buf, sizeof buf)) != 0;) {
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                break;
            out.append(buf, static_cast<size_t>(n));
        }
        // Reaped after the reading, not before: a child blocked on a full pipe would never exit.
        waitFor(pid);
    }
    ::close(fds[0]);
    return out;
}

}  // namespace

std::string chooseVideoCodec(const std::string& listing) {
    // Lines look like " V....D libx264              libx264 H.264 / AVC ...".
    size_t at = 0;
    // The blanks on both sides keep longer names such as libx264rgb from matching. The name may
    // also turn up in a description, so the line must start with " V" as well, the mark of a video
    // encoder.
    while ((at = listing.find(" libx264 ", at)) != std::string::npos) {
        const size_t lineStart = listing.rfind('\n', at);
        const size_t flags = lineStart == std::string::npos ? 0 : lineStart + 1;
        if (listing.compare(flags, 2, " V") == 0)
            return "libx264";
        // Steps past this match; otherwise find would return the same place for ever.
        ++at;
    }
    return "mpeg4";
}

std::vector<std::string> ffmpegArguments(const VideoDesc& desc, const std::string& codec) {
    // Options before "-i" describe the input, those after it the output. Raw video has no header,
    // so the pixel format, size and rate have to be given here.
    std::vector<std::string> args = {
        "-hide_banner", "-loglevel",
        "error",        "-y",
        "-f",           "rawvideo",
        "-pix_fmt",     "rgba",
        "-s",           std::to_string(desc.width) + "x" + std::to_string(desc.height),
        "-r",           std::to_string(desc.framesPerSecond),
        "-i",           "pipe:0"};
    // yuv420p stores colour at half the width and height, so odd sizes are padded to even ones: a
    // width of 751 becomes ceil(751/2)*2 = 752.
    if (desc.width % 2 != 0 || desc.height % 2 != 0) {
        args.insert(args.end(), {"-vf", "pad=ceil(iw/2)*2:ceil(ih/2)*2"});
    }
    args.insert(args.end(), {"-c:v", codec});
    if (codec == "libx264")
        args.insert(args.end(), {"-preset", "veryfast", "-crf", "18"});
    else
        args.insert(args.end(), {"-q:v", "3"});
    // The "file:" prefix makes ffmpeg take the rest as a file name even if it contains a colon.
    args.insert(args.end(), {"-pix_fmt", "yuv420p", "file:" + desc.path});
    return args;
}

// Closes an encoder still open, because destroying a joinable std::thread ends the program. After
// an explicit close this does nothing.
VideoEncoder::~VideoEncoder() {
    std::string ignored;
    close(&ignored);
}

bool VideoEncoder::open(const VideoDesc& desc, std::string* error) {
    if (pid_ > 0) {
        *error = "the video is already being written";
        return false;
    }
    if (desc.width < 1 || desc.height < 1 || desc.framesPerSecond < 1 || desc.path.empty()) {
        *error = "the video needs a file name, a frame size and a frame rate";
        return false;
    }
    const std::string listing = encoderListing(desc.ffmpeg);
    if (listing.empty()) {
        *error = desc.ffmpeg + " cannot be run (scripts/setup installs Debian's ffmpeg package)";
        return false;
    }
    desc_ = desc;
    codec_ = chooseVideoCodec(listing);

    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) {
        *error = "no pipe for ffmpeg: " + errnoText(errno);
        return false;
    }
    // ffmpeg's own output goes nowhere; its messages (errors only) go to our standard error.
    const int devNull = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    pid_ = spawn(desc.ffmpeg, ffmpegArguments(desc, codec_), fds[0], devNull);
    // Saved at once, because the close calls below may change errno.
    const int spawnError = errno;
    // The child has its own copies by now. If the read end stayed open here, writing after
    // ffmpeg's death would block on a full pipe instead of failing.
    if (devNull >= 0)
        ::close(devNull);
    ::close(fds[0]);
    if (pid_ < 0) {
        ::close(fds[1]);
        *error = desc.ffmpeg + " cannot be started: " + errnoText(spawnError);
        return false;
    }
    input_ = fds[1];
    // A larger pipe lets ffmpeg read whole rows of frames at a time (best effort: the system may cap it).
    fcntl(input_, F_SETPIPE_SZ, 1 << 20);
    // A stopped ffmpeg must show up as a failed write, not end this process.
    signal(SIGPIPE, SIG_IGN);
    // Reset before the thread starts, so no lock is needed; the thread comes last because feed
    // uses all of this.
    frames_ = 0;
    ending_ = false;
    failure_.clear();
    writer_ = std::thread([this] { feed(); });
    return true;
}

void VideoEncoder::feed() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        changed_.wait(lock, [this] { return ending_ || !queued_.empty(); });
        if (queued_.empty())
            return;  // ending, and every frame written
        // Frames are taken out even after a failure, so the queue still empties and the thread can
        // end.
        std::vector<uint8_t> frame = std::move(queued_.front());
        queued_.pop_front();
        const bool failed = !failure_.empty();  // once ffmpeg stopped, the rest is dropped
        // The frame now belongs to this thread alone, so the slow write runs unlocked and write
        // can queue more meanwhile.
        lock.unlock();
        const bool written = !failed && writeAll(input_, frame.data(), frame.size());
        const int code = errno;
        lock.lock();
        if (!written && failure_.empty())
            failure_ = "ffmpeg stopped reading frames (" + errnoText(code) + ")";
        spare_.push_back(std::move(frame));
        changed_.notify_all();
    }
}

bool VideoEncoder::write(const stage::Image& frame, std::string* error) {
    if (input_ < 0) {
        *error = "the video is not open";
        return false;
    }
    // The pipe carries no frame marks, so a single frame of the wrong size would shift every later
    // picture.
    if (frame.width != desc_.width || frame.height != desc_.height ||
        frame.pixels.size() != static_cast<size_t>(frame.width) * static_cast<size_t>(frame.height) * 4) {
        *error = "a frame of " + std::to_string(frame.width) + "x" + std::to_string(frame.height) +
                 " does not fit the video's " + std::to_string(desc_.width) + "x" +
                 std::to_string(desc_.height);
        return false;
    }
    // Bounds the memory when ffmpeg is slower than the session: four frames of 750x1334 at 4 bytes
    // a pixel are about 16 MB.
    constexpr size_t kMostWaiting = 4;
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [this] { return queued_.size() < kMostWaiting || !failure_.empty(); });
    if (!failure_.empty()) {
        *error = failure_;
        return false;
    }
    std::vector<uint8_t> buffer;
    if (!spare_.empty()) {
        buffer = std::move(spare_.back());
        spare_.pop_back();
    }
    // Copied, so the caller may reuse its image at once; a spare buffer already has the capacity.
    // Returning true means queued, not yet written.
    buffer.assign(frame.pixels.begin(), frame.pixels.end());
    queued_.push_back(std::move(buffer));
    changed_.notify_all();
    ++frames_;
    return true;
}

bool VideoEncoder::close(std::string* error) {
    if (pid_ <= 0)
        return true;
    if (writer_.joinable()) {
        {
            // Set under the lock, so the thread cannot miss it between testing its condition and
            // going to sleep.
            std::lock_guard<std::mutex> lock(mutex_);
            ending_ = true;
        }
        changed_.notify_all();
        // The thread writes out the remaining frames first, so the pipe must stay open until it
        // has ended.
        writer_.join();
    }
    if (input_ >= 0)
        ::close(input_);
    input_ = -1;
    // ffmpeg finishes the file when its input ends, so waiting before the pipe is closed would
    // never return.
    const int code = waitFor(pid_);
    pid_ = -1;
    queued_.clear();
    spare_.clear();
    // A failed write is reported ahead of the exit status.
    if (!failure_.empty()) {
        *error = failure_;
        return false;
    }
    if (code != 0) {
        *error = code < 0 ? "ffmpeg was stopped by a signal"
                          : "ffmpeg failed with exit status " + std::to_string(code);
        return false;
    }
    return true;
}

}  // namespace render_tool
