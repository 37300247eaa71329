// res-gen: draws every picture of the home screen and writes it under a resource directory:
//   <res>/3x/family/<name> and <res>/2x/family/<name> at 3 and 2 pixels per design point, and the pictures
//   that need one size only once, at 3x, under <res>/common/family/.
// Usage: res-gen [res-directory]   (default: res, relative to the current directory)
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

#include "canvas.h"
#include "pictures.h"
#include "stage/sanitizers.h"

namespace {

constexpr int kJpegQuality = 88;

bool writePicture(const resgen::Picture& picture, double scale, const std::filesystem::path& dir) {
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (ec) {
        std::fprintf(stderr, "res-gen: cannot create %s: %s\n", dir.c_str(), ec.message().c_str());
        return false;
    }
    resgen::Canvas canvas(picture.width, picture.height, scale);
    picture.draw(canvas);
    const std::string path = (dir / picture.name).string();
    const bool ok =
        picture.format == resgen::Format::Png ? canvas.writePng(path) : canvas.writeJpeg(path, kJpegQuality);
    if (ok) {
        std::printf("%-40s %4.0f x %4.0f px  %7ju bytes\n", path.c_str(), picture.width * scale,
                    picture.height * scale, static_cast<uintmax_t>(std::filesystem::file_size(path, ec)));
    }
    return ok;
}

}  // namespace

// fontconfig, under Pango, keeps its caches until the process ends; that is not a leak of ours.
#if STAGE_ADDRESS_SANITIZER
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n";
}
#endif

int main(int argc, char** argv) {
    if (argc > 2) {
        std::fprintf(stderr, "usage: res-gen [res-directory]\n");
        return 2;
    }
    const std::filesystem::path root = argc == 2 ? argv[1] : "res";
    bool ok = true;
    for (const resgen::Picture& picture : resgen::pictures()) {
        if (picture.placement == resgen::Placement::Common) {
            ok = writePicture(picture, 3, root / "common" / "family") && ok;
        } else {
            ok = writePicture(picture, 3, root / "3x" / "family") && ok;
            ok = writePicture(picture, 2, root / "2x" / "family") && ok;
        }
    }
    return ok ? 0 : 1;
}
