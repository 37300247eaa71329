// Film strips: a session's frames encoded into a video file by ffmpeg (Debian's package), fed raw RGBA8
// frames through a pipe at the session's frame rate. ffmpeg is started from an argument vector, never through
// a shell, and the output name reaches it as a "file:" URL, so that no file name is read as an option or as
// another protocol.
#pragma once

#include <sys/types.h>

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "stage/image.h"

namespace render_tool {

struct VideoDesc {
    std::string path;  // the video file (its extension picks the container, e.g. .mp4, .mkv)
    int width = 0;     // frame size in pixels
    int height = 0;
    int framesPerSecond = 60;
    std::string ffmpeg = "ffmpeg";  // the program, looked up on PATH
};

// "libx264" when ffmpeg's encoder listing (`ffmpeg -encoders`) has it, else "mpeg4" (always built in).
std::string chooseVideoCodec(const std::string& encoderListing);

// ffmpeg's arguments (without the program name) for raw RGBA frames on standard input. Frames with an odd
// side are padded by one black row or column, since yuv420p needs even sides.
std::vector<std::string> ffmpegArguments(const VideoDesc& desc, const std::string& codec);

class VideoEncoder {
  public:
    VideoEncoder() = default;
    ~VideoEncoder();
    VideoEncoder(const VideoEncoder&) = delete;
    VideoEncoder& operator=(const VideoEncoder&) = delete;

    // Picks the codec and starts ffmpeg. False, with a reason, when ffmpeg cannot be run.
    bool open(const VideoDesc& desc, std::string* error);
    // Queues one frame of the size given to open; a writer thread feeds ffmpeg, so that the session renders
    // the next frames while ffmpeg encodes (at most a few frames wait; then this blocks). False, with a
    // reason, when the size differs or ffmpeg no longer reads (it stopped: its own messages are on standard
    // error).
    bool write(const stage::Image& frame, std::string* error);
    // Ends the input and waits for ffmpeg. False, with a reason, when it did not finish cleanly.
    bool close(std::string* error);

    const std::string& codec() const { return codec_; }
    long framesWritten() const { return frames_; }

  private:
    void feed();

    VideoDesc desc_;
    std::string codec_;
    pid_t pid_ = -1;
    int input_ = -1;  // ffmpeg's standard input
    long frames_ = 0;

    // Frames handed from write() to the writer thread; spare buffers come back for reuse.
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::vector<uint8_t>> queued_;
    std::vector<std::vector<uint8_t>> spare_;
    bool ending_ = false;
    std::string failure_;  // set by the writer thread when ffmpeg stopped reading
    std::thread writer_;
};

}  // namespace render_tool
