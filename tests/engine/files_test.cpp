// Resource lookup on a directory tree that each test builds in a fresh temporary folder.
#include <gtest/gtest.h>
#include <stdlib.h>  // mkdtemp

#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "stage/files.h"
#include "stage/log.h"
#include "zip_writer.h"

namespace {
namespace fs = std::filesystem;
using ZipKind = stage::testing::ZipEntry::Kind;

// FileUtils is one instance for the whole process, so every test starts and ends with a reset. Log
// lines go to lines_ during a test, which lets tests check how often something is reported as well
// as what is found.
class Files : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "files_test.XXXXXX").string();
        // mkdtemp replaces the X's in place, so it needs the string's own writable buffer, and
        // `pattern` holds the real folder name afterwards.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        // Expected paths are compared as text, so symlinks in the temporary folder's own path are
        // resolved first. Otherwise a lookup through the current directory could spell the same
        // folder differently.
        dir_ = fs::canonical(pattern);
        files()->reset();
        // The sink captures this fixture, so TearDown must put the previous sink back before the
        // fixture goes. The lock is there because lookups, and so log calls, may come from several
        // threads.
        previousSink_ = stage::setLogSink([this](const std::string& line) {
            std::lock_guard<std::mutex> lock(linesMutex_);
            lines_.push_back(line);
        });
    }

    void TearDown() override {
        stage::setLogSink(previousSink_);
        files()->reset();
        std::error_code ec;
        // The error_code overload keeps a failed clean-up from throwing out of TearDown.
        fs::remove_all(dir_, ec);
    }

    static stage::FileUtils* files() { return stage::FileUtils::getInstance(); }

    // Writes a file (and its folders) at a path relative to `root`.
    static void write(const fs::path& root, const std::string& relative,
                      const std::string& contents = "png") {
        fs::path path = root / relative;
        fs::create_directories(path.parent_path());
        // The temporary stream is closed at the end of this statement, so the file is complete
        // when write() returns. Binary mode keeps the bytes as given.
        std::ofstream(path, std::ios::binary) << contents;
    }

    // A fresh resource root with the app's search paths and resolution order.
    fs::path appRoot(const std::string& name) {
        fs::path root = dir_ / name;
        fs::create_directories(root);
        files()->setResourceRoot(root.string());
        // With the resolution order below, each search path is tried as 3x, 2x and then itself
        // before the next path gets a turn: res/3x/a.png, res/2x/a.png, res/a.png,
        // res/common/3x/a.png and so on.
        files()->setSearchPaths({"res", "res/common", "assets"});
        files()->setSearchResolutionsOrder({"3x", "2x"});
        return root;
    }

    // A fresh zip file as the resource root (with the app's search paths); its path.
    std::string apkRoot(const std::string& name, const std::vector<stage::testing::ZipEntry>& entries,
                        const std::string& folder = "") {
        const std::string path = (dir_ / name).string();
        std::string error;
        // EXPECT rather than ASSERT, because a fatal assertion returns nothing and cannot be used
        // in a function that returns a string.
        EXPECT_TRUE(stage::testing::writeZip(path, entries, &error)) << error;
        // The archive is opened when the root is set, so it has to be written first. A bare path
        // stands for the archive's "assets" folder; "!/" and a name after it choose another
        // folder.
        files()->setResourceRoot(folder.empty() ? path : path + "!/" + folder);
        files()->setSearchPaths({"res", "res/common", "assets"});
        files()->setSearchResolutionsOrder({"3x", "2x"});
        return path;
    }

    // Returns a copy made under the lock, so the result can be inspected while other threads go on
    // logging.
    std::vector<std::string> lines() {
        std::lock_guard<std::mutex> lock(linesMutex_);
        return lines_;
    }

    fs::path dir_;

private:
    stage::LogSink previousSink_;
    std::mutex linesMutex_;
    std::vector<std::string> lines_;
};

// One lookup with the files it may choose from. Paths are relative to the root, so the same row
// serves a real folder and an archive.
struct LookupCase {
    const char* name;
    std::vector<std::string> existing;  // files under the root
    std::vector<std::string> folders;   // folders under the root
    std::string lookedUp;
    std::string expected;  // relative to the root; "" for not found
};

// The search order, the same for a folder and for an APK's asset folder.
std::vector<LookupCase> lookupCases() {
    // Most rows hold files that compete for the name, so a wrong order picks a visible loser. In
    // the ".." row no folder "family" exists: the name must be simplified as text, since asking
    // the file system for family/.. would fail.
    return {
        {"3x before 2x and the path",
         {"res/3x/a.png", "res/2x/a.png", "res/a.png"},
         {},
         "a.png",
         "res/3x/a.png"},
        {"2x before the path", {"res/2x/a.png", "res/a.png"}, {}, "a.png", "res/2x/a.png"},
        {"the path itself last", {"res/a.png"}, {}, "a.png", "res/a.png"},
        {"an earlier path beats a later path's 3x",
         {"res/a.png", "res/common/3x/a.png"},
         {},
         "a.png",
         "res/a.png"},
        {"only under res/common", {"res/common/a.png"}, {}, "a.png", "res/common/a.png"},
        {"res/common's 2x before assets' 3x",
         {"res/common/2x/a.png", "assets/3x/a.png"},
         {},
         "a.png",
         "res/common/2x/a.png"},
        {"only under assets", {"assets/a.png"}, {}, "a.png", "assets/a.png"},
        {"nowhere", {"res/b.png"}, {}, "a.png", ""},
        {"sub-folders in the name",
         {"res/family/b.png", "res/3x/family/b.png"},
         {},
         "family/b.png",
         "res/3x/family/b.png"},
        {"a folder of that name is no file", {"res/2x/a.png"}, {"res/3x/a.png"}, "a.png", "res/2x/a.png"},
        {"\"..\" that stays inside", {"res/2x/a.png"}, {}, "family/../a.png", "res/2x/a.png"},
        {"\".\" and doubled slashes", {"res/family/b.png"}, {}, "./family//b.png", "res/family/b.png"},
        {"non-ASCII name", {"res/2x/圆.png"}, {}, "圆.png", "res/2x/圆.png"},
    };
}

TEST_F(Files, ResolutionDirectoriesThenThePathThenLaterPaths) {
    int n = 0;
    for (const LookupCase& c : lookupCases()) {
        SCOPED_TRACE(c.name);
        // A new root for each row, so files from earlier rows cannot satisfy a later lookup.
        fs::path root = appRoot("case" + std::to_string(n++));
        for (const std::string& file : c.existing) write(root, file);
        for (const std::string& folder : c.folders) fs::create_directories(root / folder);
        // An expected miss must stay an empty string; joined to the root it would become the
        // root's own path.
        std::string expected = c.expected.empty() ? "" : (root / c.expected).string();
        EXPECT_EQ(files()->fullPathForFilename(c.lookedUp), expected);
        EXPECT_EQ(files()->isFileExist(c.lookedUp), !c.expected.empty());
    }
    // The message after << is evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(lines().empty()) << "a plain miss is not logged: " << lines().front();
}

// An APK as the root: its folder "assets" stands for the root, entries stored and deflated alike.
TEST_F(Files, InsideAnApkTheSameSearchOrder) {
    int n = 0;
    for (const LookupCase& c : lookupCases()) {
        SCOPED_TRACE(c.name);
        std::vector<stage::testing::ZipEntry> entries;
        // The contents name the entry, so reading the data back shows which one was chosen. The
        // parity of the list's size alternates the storage: the first file is deflated, the second
        // stored, the third deflated.
        for (const std::string& file : c.existing)
            entries.push_back({"assets/" + file, "png " + file,
                               entries.size() % 2 ? ZipKind::Stored : ZipKind::Deflated});
        for (const std::string& folder : c.folders) entries.push_back({"assets/" + folder, "", ZipKind::Directory});
        const std::string apk = apkRoot("case" + std::to_string(n++) + ".apk", entries);
        std::string expected = c.expected.empty() ? "" : apk + "!/assets/" + c.expected;
        EXPECT_EQ(files()->fullPathForFilename(c.lookedUp), expected);
        if (!c.expected.empty()) {
            // Finding an entry needs no unpacking, so the data is read too, which exercises both
            // storage kinds.
            std::optional<std::vector<uint8_t>> data = files()->getDataFromFile(c.lookedUp);
            ASSERT_TRUE(data.has_value());
            EXPECT_EQ(std::string(data->begin(), data->end()), "png " + c.expected);
        }
    }
    EXPECT_TRUE(lines().empty()) << "a plain miss is not logged: " << lines().front();
}

// Only entries inside the APK's asset folder are resources: names cannot climb out of it, search paths
// cannot either, and what lies beside it (the manifest, compiled resources), a directory entry and a symlink
// entry are not found.
TEST_F(Files, AnApkGivesNothingOutsideItsAssetFolder) {
    // Everything but a.png is bait: two files beside the asset folder, a directory entry, and a
    // symlink entry that points at the manifest.
    const std::string apk = apkRoot("app.apk", {{"assets/res/a.png", "a", ZipKind::Deflated},
                                                {"AndroidManifest.xml", "manifest", ZipKind::Stored},
                                                {"res/b.png", "beside", ZipKind::Stored},
                                                {"assets/res/dir", "", ZipKind::Directory},
                                                {"assets/res/link.png", "../../AndroidManifest.xml", ZipKind::Symlink}});
    struct Case {
        const char* name;
        bool refused;  // with one log line
    };
    // Names that climb or are absolute are refused with a log line. The others are well formed and
    // simply match no file entry, so they stay silent.
    const Case misses[] = {{"../AndroidManifest.xml", true}, {"../../AndroidManifest.xml", true},
                           {"/AndroidManifest.xml", true},   {"AndroidManifest.xml", false},
                           {"b.png", false},                 {"dir", false},
                           {"link.png", false}};
    size_t refused = 0;
    for (const Case& c : misses) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(files()->fullPathForFilename(c.name), "");
        refused += c.refused ? 1 : 0;
        // The running total shows that a refused name is reported once, not once for every search
        // path and resolution folder it might have been tried in.
        EXPECT_EQ(lines().size(), refused);
    }
    EXPECT_EQ(files()->fullPathForFilename("a.png"), apk + "!/assets/res/a.png");

    // The first two paths climb out of the asset folder and must give nothing; "." is the asset
    // folder itself and is what finds res/a.png below.
    files()->setSearchPaths({"..", "res/../..", "."});
    EXPECT_EQ(files()->fullPathForFilename("AndroidManifest.xml"), "") << "a search path stays in the folder";
    EXPECT_EQ(files()->fullPathForFilename("res/a.png"), apk + "!/assets/res/a.png");

    // "!/" names the folder inside: here the archive's top, where its compiled resources are.
    files()->setResourceRoot(apk + "!/");
    files()->setSearchPaths({"res"});
    EXPECT_EQ(files()->fullPathForFilename("b.png"), apk + "!/res/b.png");
    // Unchanged since the loop: search paths that climb out are passed over without a log line.
    EXPECT_EQ(lines().size(), refused);
}

// A root that is no zip file, or is missing, is said once and finds nothing; an entry whose data does not
// match its checksum is found but not read, with the reason.
TEST_F(Files, DamagedArchivesAreLoggedAndGiveNothing) {
    write(dir_, "notes.apk", "not a zip file");
    files()->setResourceRoot((dir_ / "notes.apk").string());
    // The complaint comes from setting the root, before any lookup.
    ASSERT_EQ(lines().size(), 1u);
    EXPECT_NE(lines()[0].find("cannot open the resource archive"), std::string::npos) << lines()[0];
    // A lookup without a usable archive adds no line of its own; the count of 2 after the next
    // root depends on that.
    EXPECT_EQ(files()->fullPathForFilename("a.png"), "");
    files()->setResourceRoot((dir_ / "missing.apk!/assets").string());
    ASSERT_EQ(lines().size(), 2u);
    EXPECT_NE(lines()[1].find("missing.apk"), std::string::npos) << lines()[1];

    const std::string contents = "picture bytes that the archive stores as they are";
    // Stored, not deflated, so the contents can be found byte for byte in the archive file.
    const std::string apk = apkRoot("damaged.apk", {{"assets/res/a.png", contents, ZipKind::Stored}});
    {
        std::string bytes(static_cast<size_t>(fs::file_size(apk)), '\0');
        // Opening for both input and output keeps the existing bytes; output alone would truncate
        // the archive.
        std::fstream file(apk, std::ios::in | std::ios::out | std::ios::binary);
        file.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        const size_t at = bytes.find(contents);
        ASSERT_NE(at, std::string::npos);
        // Changes "picture" to "picXure". The length stays the same, so the archive's offsets and
        // sizes still hold and the checksum is the one thing that fails. The seek is also what
        // allows writing after reading on the same stream.
        file.seekp(static_cast<std::streamoff>(at + 3));
        file.put('X');
    }
    files()->setResourceRoot(apk);  // opened anew, with the damaged bytes
    // The lookup goes by the entry's name and does not check its data, so the damage shows up when
    // the data is read.
    ASSERT_TRUE(files()->isFileExist("a.png"));
    EXPECT_FALSE(files()->getDataFromFile("a.png").has_value());
    ASSERT_EQ(lines().size(), 3u);
    EXPECT_NE(lines()[2].find("cannot read \"a.png\""), std::string::npos) << lines()[2];
    EXPECT_NE(lines()[2].find("CRC"), std::string::npos) << lines()[2];
}

TEST_F(Files, NamesThatCouldEscapeAreRefusedWithOneLine) {
    fs::path root = appRoot("app");
    // Placed right above the search path "res", so "../secret.png" would hit a real file if it
    // were not refused; a plain miss could not pass for a refusal.
    write(root, "secret.png");
    write(root, "res/a.png");
    write(root, "res/common/a.png");
    struct Case {
        const char* name;
        std::string lookedUp;
        std::string reason;
    };
    // The NUL row passes its length, 10, because a string built from the literal alone would end
    // after "a.png". The row with 3x steps out twice: once to res, once to the root.
    const Case cases[] = {
        {"empty", "", "empty name"},
        {"absolute", (root / "res/a.png").string(), "absolute"},
        {"parent", "../secret.png", "\"..\" leaves the search path"},
        {"parent after a folder", "family/../../secret.png", "\"..\" leaves the search path"},
        {"parent out of a resolution folder", "3x/../../secret.png", "\"..\" leaves the search path"},
        {"only parents", "..", "\"..\" leaves the search path"},
        {"nothing left", "family/..", "names no file"},
        {"NUL byte", std::string("a.png\0.txt", 10), "NUL"},
        {"backslash", "..\\secret.png", "backslash"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        size_t before = lines().size();
        EXPECT_EQ(files()->fullPathForFilename(c.lookedUp), "");
        std::vector<std::string> logged = lines();
        // Exactly one more line, although the name could have been tried under three search paths.
        // This is fatal on failure because the checks below use the last line.
        ASSERT_EQ(logged.size(), before + 1);
        // rfind from position 0 can match only at the start, so this is a prefix test.
        EXPECT_EQ(logged.back().rfind("FileUtils: refused \"", 0), 0u) << logged.back();
        EXPECT_NE(logged.back().find(c.reason), std::string::npos) << logged.back();
        // The name is quoted in the message, so a raw newline or NUL in it would split or cut the
        // log line.
        EXPECT_EQ(logged.back().find('\n'), std::string::npos);
        EXPECT_EQ(logged.back().find('\0'), std::string::npos);
    }
    // Reading data must go through the same refusal as looking up a path.
    EXPECT_FALSE(files()->getDataFromFile("../secret.png").has_value());
}

TEST_F(Files, SymlinksMayNotLeadOutOfTheSearchPath) {
    fs::path root = appRoot("app");
    fs::path outside = dir_ / "outside";
    write(outside, "secret.png");
    write(outside, "3x/c.png");
    write(root, "res/real.png");
    fs::create_symlink(outside / "secret.png", root / "res/link.png");
    fs::create_directories(root / "res/family");
    // A relative target is resolved from the link's own folder, so this leads to res/real.png and
    // stays inside.
    fs::create_symlink("../real.png", root / "res/family/alias.png");
    fs::create_symlink(outside, root / "res/elsewhere");
    // Makes a resolution folder itself the way out: the name "c.png" is harmless, yet res/3x/c.png
    // is a file in the outside folder.
    fs::create_symlink(outside / "3x", root / "res/3x");
    // Shows that a refused link does not end the search. For "link.png", res/3x and res/2x have no
    // such file, res/link.png is refused and logged, and this file is then found.
    write(root, "assets/link.png");

    struct Case {
        const char* name;
        std::string lookedUp;
        std::string expected;  // relative to the root; "" for not found
        bool refusalLogged;
    };
    const Case cases[] = {
        {"file link out of the path", "elsewhere/secret.png", "", true},
        {"folder link out of the path", "elsewhere/3x/c.png", "", true},
        {"resolution folder linked out of the path", "c.png", "", true},
        {"refused link, then found under a later path", "link.png", "assets/link.png", true},
        {"link that stays inside", "family/alias.png", "res/family/alias.png", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        size_t before = lines().size();
        // For the link that stays inside, the result is the link's own path, not that of the file
        // it points to.
        std::string expected = c.expected.empty() ? "" : (root / c.expected).string();
        EXPECT_EQ(files()->fullPathForFilename(c.lookedUp), expected);
        std::vector<std::string> logged = lines();
        ASSERT_EQ(logged.size(), before + (c.refusalLogged ? 1 : 0));
        if (c.refusalLogged) {
            EXPECT_NE(logged.back().find("leads outside the search path"), std::string::npos)
                << logged.back();
            EXPECT_NE(logged.back().find(c.lookedUp), std::string::npos) << logged.back();
        }
    }
}

TEST_F(Files, SearchPathReachedThroughASymlinkStillWorks) {
    write(dir_, "real-res/2x/a.png");
    fs::create_directories(dir_ / "app");
    // The search path itself is the link here. Whether a file is inside has to be judged against
    // the link's target, or everything under "res" would count as outside.
    fs::create_symlink(dir_ / "real-res", dir_ / "app/res");
    files()->setResourceRoot((dir_ / "app").string());
    files()->setSearchPaths({"res"});
    files()->setSearchResolutionsOrder({"3x", "2x"});
    // The result keeps the spelling of the root and search path that were set, not the resolved
    // real-res.
    EXPECT_EQ(files()->fullPathForFilename("a.png"), (dir_ / "app/res/2x/a.png").string());
    EXPECT_TRUE(lines().empty());
}

TEST_F(Files, ChangingTheSettingsForgetsEarlierHits) {
    struct Case {
        const char* name;
        std::function<void(const fs::path& root)> change;
        std::string expectedAfter;  // relative to the root; "" for not found
    };
    const Case cases[] = {
        {"search paths", [](const fs::path&) { files()->setSearchPaths({"assets"}); }, "assets/a.png"},
        {"resolution order", [](const fs::path&) { files()->setSearchResolutionsOrder({"2x"}); },
         "res/2x/a.png"},
        {"resource root", [](const fs::path& root) { files()->setResourceRoot((root / "other").string()); },
         "other/res/a.png"},
        {"reset", [](const fs::path&) { files()->reset(); }, ""},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // appRoot() sets the root, paths and order again, so the change made by one case does not
        // reach the next.
        fs::path root = appRoot("case" + std::to_string(n++));
        write(root, "res/3x/a.png");
        write(root, "res/2x/a.png");
        write(root, "assets/a.png");
        write(root, "other/res/a.png");
        // This lookup does more than check the start: it leaves a hit that may be remembered,
        // which the change must discard. Without it the test could not tell a stale answer from a
        // fresh one.
        ASSERT_EQ(files()->fullPathForFilename("a.png"), (root / "res/3x/a.png").string());
        c.change(root);
        EXPECT_EQ(files()->fullPathForFilename("a.png"),
                  c.expectedAfter.empty() ? "" : (root / c.expectedAfter).string());
    }
}

TEST_F(Files, RelativeRootAndEmptyPathListUseTheCurrentDirectory) {
    write(dir_, "res/a.png");
    write(dir_, "top.png");
    // The current directory belongs to the whole process, so it is put back before the checks; the
    // results are kept in strings until then.
    fs::path previous = fs::current_path();
    fs::current_path(dir_);
    // No root is set after the reset in SetUp, so "res" is taken relative to the current
    // directory.
    files()->setSearchPaths({"res"});
    std::string inRes = files()->fullPathForFilename("a.png");
    files()->setSearchPaths({});
    std::string atRoot = files()->fullPathForFilename("top.png");
    fs::current_path(previous);
    EXPECT_EQ(inRes, (dir_ / "res/a.png").string()) << "full paths are absolute";
    EXPECT_EQ(atRoot, (dir_ / "top.png").string()) << "no search paths means the resource root alone";
}

TEST_F(Files, AbsoluteSearchPathsIgnoreTheRoot) {
    write(dir_, "fixtures/disc.png");
    // This folder does not exist. The relative path "res" under it misses quietly, and the search
    // goes on to the absolute one.
    files()->setResourceRoot((dir_ / "elsewhere").string());
    files()->setSearchPaths({"res", (dir_ / "fixtures").string()});
    EXPECT_EQ(files()->fullPathForFilename("disc.png"), (dir_ / "fixtures/disc.png").string());
}

TEST_F(Files, DataOfFoundFiles) {
    fs::path root = appRoot("app");
    // The length is given because the bytes contain a NUL. The NUL, the line ending and the 0xFF
    // would show text-mode reading or C string handling.
    const std::string binary("\x89PNG\0\r\n\xff", 8);
    write(root, "res/2x/a.png", binary);
    write(root, "res/empty.json", "");
    std::string large(200000, 'x');
    // One odd byte in the middle, so chunks that were lost, repeated or swapped do not compare
    // equal as a run of identical characters might.
    large[123456] = 'y';
    write(root, "assets/large.bin", large);

    std::optional<std::vector<uint8_t>> a = files()->getDataFromFile("a.png");
    ASSERT_TRUE(a.has_value());
    EXPECT_EQ(std::string(a->begin(), a->end()), binary);
    // The optional keeps two outcomes apart: a value with no bytes for an empty file, no value for
    // a missing one.
    std::optional<std::vector<uint8_t>> empty = files()->getDataFromFile("empty.json");
    ASSERT_TRUE(empty.has_value()) << "an empty file is found, with no data";
    EXPECT_TRUE(empty->empty());
    std::optional<std::vector<uint8_t>> big = files()->getDataFromFile("large.bin");
    ASSERT_TRUE(big.has_value());
    EXPECT_EQ(std::string(big->begin(), big->end()), large);
    EXPECT_FALSE(files()->getDataFromFile("missing.png").has_value());
    // This covers missing.png as well: reading a file that was not found is as silent as the plain
    // lookup.
    EXPECT_TRUE(lines().empty());
}

TEST_F(Files, FileGoneAfterItWasFoundIsLoggedWhenRead) {
    fs::path root = appRoot("app");
    write(root, "res/gone.png");
    // The lookup remembers the path, so the read after the removal still gets one and fails at
    // opening the file. That is logged, unlike a plain miss.
    ASSERT_TRUE(files()->isFileExist("gone.png"));  // now cached
    fs::remove(root / "res/gone.png");
    EXPECT_FALSE(files()->getDataFromFile("gone.png").has_value());
    ASSERT_EQ(lines().size(), 1u);
    EXPECT_NE(lines()[0].find("cannot read \"gone.png\""), std::string::npos) << lines()[0];
}

TEST_F(Files, LookupsOnSeveralThreadsWhileThePathsChange) {
    fs::path root = appRoot("app");
    write(root, "res/a.png");
    write(root, "assets/a.png");
    const std::string inRes = (root / "res/a.png").string();
    const std::string inAssets = (root / "assets/a.png").string();
    // Read by the reader threads while this thread writes it, hence atomic; the same goes for the
    // count of wrong results.
    std::atomic<bool> done{false};
    std::atomic<int> wrong{0};
    std::vector<std::thread> readers;
    for (int t = 0; t < 4; ++t) {
        readers.emplace_back([&] {
            while (!done) {
                std::string found = files()->fullPathForFilename("a.png");
                // Both files exist throughout, so whichever setting a lookup sees, one of these
                // two paths is right. An empty result or a mixture would mean that a lookup saw
                // the settings half changed.
                if (found != inRes && found != inAssets)
                    ++wrong;
            }
        });
    }
    // The last round, i = 199, is odd and sets "res", which is why the final lookup expects inRes.
    for (int i = 0; i < 200; ++i)
        files()->setSearchPaths(i % 2 == 0 ? std::vector<std::string>{"assets"}
                                           : std::vector<std::string>{"res"});
    done = true;
    // The threads use this function's locals by reference, so they are joined before the count is
    // checked and before the locals go.
    for (std::thread& t : readers) t.join();
    EXPECT_EQ(wrong, 0);
    // The last change wins even if a lookup begun before it finished after it.
    EXPECT_EQ(files()->fullPathForFilename("a.png"), inRes);
}

}  // namespace
