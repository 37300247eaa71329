// rand() and srand() of the web build. The native builds get glibc's generator; the C library that the web
// build links (musl) has another one, so the same seed would give other fly-in delays and idle moves in the
// browser than on the desktop. These two functions take the place of musl's and give glibc's sequence: an
// additive feedback generator over 31 words, r[i] = r[i - 31] + r[i - 3], whose words are seeded by the
// minimal standard generator (16807 x mod 2^31 - 1); the first 310 outputs are dropped, and each result is
// the new word shifted right by one. Unseeded, it runs as if seeded with 1. Single-threaded, as the web build
// is.
#include <cstdint>
#include <cstdlib>

namespace {

constexpr int kWords = 31;
constexpr int kSeparation = 3;

struct AdditiveFeedback {
    int32_t words[kWords];
    int front = kSeparation;  // the word that receives the sum
    int rear = 0;             // the word added to it

    void seed(unsigned int value) {
        // A seed of 2^31 or more starts as a negative word, as it does in glibc.
        int32_t word = static_cast<int32_t>(value == 0 ? 1 : value);
        words[0] = word;
        for (int i = 1; i < kWords; ++i) {
            const int64_t hi = word / 127773;
            const int64_t lo = word % 127773;
            word = static_cast<int32_t>(16807 * lo - 2836 * hi);
            if (word < 0)
                word += 2147483647;
            words[i] = word;
        }
        front = kSeparation;
        rear = 0;
        for (int i = 0; i < 10 * kWords; ++i) next();
    }

    int next() {
        const uint32_t sum = static_cast<uint32_t>(words[front]) + static_cast<uint32_t>(words[rear]);
        words[front] = static_cast<int32_t>(sum);
        front = (front + 1) % kWords;
        rear = (rear + 1) % kWords;
        return static_cast<int>(sum >> 1);
    }
};

AdditiveFeedback& generator() {
    static AdditiveFeedback g = [] {
        AdditiveFeedback seeded{};
        seeded.seed(1);
        return seeded;
    }();
    return g;
}

}  // namespace

extern "C" {

void srand(unsigned int seed) {
    generator().seed(seed);
}

int rand(void) {
    return generator().next();
}

}  // extern "C"
