// Soak: documents replacing each other on the real home scene (headless EGL, 750 x 1334), with text changes
// and taps in between and every tenth document the sample one, while the resident memory is sampled from
// /proc/self/statm (under a sanitizer: the memory allocated and not freed). After a warm-up the memory must
// stay flat (growth under 1 MB); the address-sanitizer build's leak checker then finds nothing at exit.
// FAMILY_SOAK_VIEW=null runs it without GL (seconds instead of minutes). Long: it runs only when
// FAMILY_SOAK_DOCUMENTS is set (the number of documents, e.g. 1000) and is skipped otherwise, in CI too.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "allocated_bytes.h"
#include "bridge/notifications.h"
#include "circle/circle.h"
#include "family_fixture.h"
#include "recording_host.h"
#include "signals/global.h"
#include "stage/log.h"
#include "stage/sanitizers.h"

namespace {

using family::testing::allocated_bytes;
using family::testing::LaunchedApp;

// Under a sanitizer the resident memory holds the allocator's quarantine of freed blocks (hundreds of MB):
// there the memory in use is what must stay flat.
#if STAGE_ADDRESS_SANITIZER || STAGE_THREAD_SANITIZER
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif

// Resident memory of this process, in bytes, as the system counts it (what a phone's low-memory killer
// weighs): the test gives nothing back to the system itself, the home screen must.
long resident_bytes() {
    std::ifstream statm("/proc/self/statm");
    long size = 0;
    long resident = 0;
    statm >> size >> resident;
    return resident * sysconf(_SC_PAGESIZE);
}

// Document n: 1 to 12 circles, some with a label keyed "k<circle>", some with pictures, colours and
// positions varying with n.
std::string document(int n) {
    const int count = 1 + n % 12;
    std::string members;
    for (int c = 0; c < count; ++c) {
        const int x = 80 + (n * 37 + c * 113) % 590;
        const int y = 120 + (n * 53 + c * 211) % 1090;
        std::string extra;
        if (c % 2 == 0)
            extra += ", \"attachments\": {\"text\": {\"name\": \"k" + std::to_string(c) +
                     "\", \"font\": {\"size\": " + std::to_string(18 + n % 10) + "}}}";
        if (c % 3 == 1)
            extra += ", \"shadow\": {\"file\": \"family/shadow.png\"}";
        extra += ", \"background\": {\"color\": {\"r\": " + std::to_string((n * 7 + c) % 256) +
                 ", \"g\": 120, \"b\": " + std::to_string((n * 3) % 256) + ", \"a\": 255}}";
        members += std::string(members.empty() ? "" : ", ") +
                   "\"circle\": {\"size\": {\"width\": " + std::to_string(80 + (n + c) % 60) +
                   ", \"height\": " + std::to_string(80 + (n + c) % 60) +
                   "}, \"position\": {\"born\": {\"x\": " + std::to_string(x) +
                   ", \"y\": " + std::to_string(y) + "}, \"seat\": {\"x\": " + std::to_string(x) +
                   ", \"y\": " + std::to_string(y) + "}}, \"config\": {\"with\": {\"id\": \"d" +
                   std::to_string(n) + "-" + std::to_string(c) + "\", \"url\": \"https://example.org/" +
                   std::to_string(c) + "\", \"idle\": " + (c % 2 ? "true" : "false") + "}}" + extra + "}";
    }
    return "{\"canvas\": {\"size\": {\"width\": 750, \"height\": 1334}}, \"circles\": {" + members + "}}";
}

bool showing(LaunchedApp& app, const char* name) {
    stage::Scene* scene = app.engine.director().getRunningScene();
    return scene && !scene->isTransition() && scene->getName() == name;
}

// Taps the first circle of document n at its seat; when the focus scene comes, the host comes back.
// Whether it opened.
bool open_and_come_back(LaunchedApp& app) {
    const std::vector<family::Circle*> circles = app.circles();
    if (circles.empty())
        return false;
    const stage::Size& size = circles.front()->getContentSize();
    const stage::Vec2 centre = circles.front()->convertToWorldSpace({size.width / 2.f, size.height / 2.f});
    const stage::Vec2 pixel = {centre.x, 1334.f - centre.y};
    app.engine.touch(stage::TouchPhase::Began, 0, pixel);
    app.engine.step(6);
    app.engine.touch(stage::TouchPhase::Ended, 0, pixel);
    int frames = 0;
    while (!showing(app, "FocusScene") && frames++ < 300) app.engine.step(1);
    if (!showing(app, "FocusScene"))
        return false;
    notify_stage_backFromFocusScene();
    while (!showing(app, "FamilyScene") && frames++ < 400) app.engine.step(1);
    return showing(app, "FamilyScene");
}

TEST(DocumentSoak, ResidentMemoryStaysFlatWhileDocumentsReplaceEachOther) {
    const char* requested = std::getenv("FAMILY_SOAK_DOCUMENTS");
    if (!requested)
        GTEST_SKIP() << "long: set FAMILY_SOAK_DOCUMENTS (e.g. 1000) to run it";
    const int documents = std::max(200, std::atoi(requested) / 100 * 100);
    const int warm_up = 100;

    g_global.subject_scene_json_changed.get_subscriber().on_next({"", ""});
    g_global.subject_scene_text_changed.get_subscriber().on_next({"", "", ""});
    // Lines are counted, not kept: a kept log would itself grow with every document.
    long refused = 0;
    stage::LogSink previous = stage::setLogSink([&refused](const std::string& line) {
        if (line.find("the document is refused") != std::string::npos)
            ++refused;
    });
    family::testing::RecordingHost host;
    std::ostringstream printed;
    std::streambuf* standard_output = std::cout.rdbuf(printed.rdbuf());
    const char* view = std::getenv("FAMILY_SOAK_VIEW");
    const bool null_view = view && std::string(view) == "null";
    LaunchedApp app({750, 1334}, null_view ? stage::ViewBackend::Null : stage::ViewBackend::Headless);
    std::cout.rdbuf(standard_output);
    ASSERT_TRUE(app.launched);
    app.engine.step(2);
    const std::string sample = printed.str();
    ASSERT_FALSE(sample.empty());

    std::vector<long> samples;  // resident, after every 100 documents
    std::vector<long> in_use;   // allocated and not freed, after every 100 documents
    long at_warm_up = 0;
    long highest = 0;
    long opened = 0;
    for (int n = 0; n < documents; ++n) {
        const bool is_sample = n % 10 == 9;
        notify_stage_sceneJSONChanged("FamilyScene", is_sample ? sample : document(n));
        app.engine.step(3);
        ASSERT_FALSE(app.circles().empty()) << "document " << n << " was not loaded";
        for (int c = 0; c < 12; c += 2)
            notify_stage_setTextChanged("FamilyScene", "k" + std::to_string(c), "n" + std::to_string(n));
        notify_stage_setTextChanged("FamilyScene", "Orvane", "label " + std::to_string(n));
        app.engine.advance(0.25);
        if (n % 10 == 4) {
            std::cout.rdbuf(printed.rdbuf());  // the focus lines
            opened += open_and_come_back(app) ? 1 : 0;
            std::cout.rdbuf(standard_output);
            printed.str("");
        }
        host.clear();
        // Sampled at the same point of the cycle each time (after a sample document and its text changes),
        // so that what one document holds while it is shown does not pass for growth.
        if ((n + 1) % 100 == 0) {
            samples.push_back(resident_bytes());
            in_use.push_back(static_cast<long>(allocated_bytes()));
            const long now = kSanitized ? in_use.back() : samples.back();
            if (n + 1 == warm_up)
                at_warm_up = now;
            if (n + 1 > warm_up)
                highest = std::max(highest, now);
        }
    }
    const long last = kSanitized ? static_cast<long>(allocated_bytes()) : resident_bytes();
    stage::setLogSink(std::move(previous));

    const double growth_mb = static_cast<double>(highest - at_warm_up) / (1024.0 * 1024.0);
    std::printf(
        "soak: %d documents, %ld opened and closed; %s %.1f MB after %d, highest %.1f MB after, "
        "%.1f MB at the end: growth %.3f MB\n",
        documents, opened, kSanitized ? "allocated" : "resident", static_cast<double>(at_warm_up) / 1048576.0,
        warm_up, static_cast<double>(highest) / 1048576.0, static_cast<double>(last) / 1048576.0, growth_mb);
    std::printf("soak: resident MB after each 100 documents:");
    for (long bytes : samples) std::printf(" %.2f", static_cast<double>(bytes) / 1048576.0);
    std::printf("\nsoak: allocated MB after each 100 documents:");
    for (long bytes : in_use) std::printf(" %.2f", static_cast<double>(bytes) / 1048576.0);
    std::printf("\n");
    RecordProperty("growth_kb", static_cast<int>((highest - at_warm_up) / 1024));
    EXPECT_EQ(refused, 0);
    EXPECT_GT(opened, documents / 20) << "most taps open their circle";
    EXPECT_LT(growth_mb, 1.0) << "memory grows after the warm-up";
}

}  // namespace
