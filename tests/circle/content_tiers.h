// The app's three content-scale tiers: the factor its launch sets for a frame height up to 480, up to 1024
// and above (tier height over the design height of 1334 points). A 750 × 1334 or 1080 × 1920 frame is large.
#pragma once

namespace family::testing {

struct ContentTier {
    const char* name;
    float factor;  // Director::setContentScaleFactor
};

inline constexpr ContentTier kSmallTier{"small tier, 480/1334", 480.f / 1334.f};
inline constexpr ContentTier kMediumTier{"medium tier, 1024/1334", 1024.f / 1334.f};
inline constexpr ContentTier kLargeTier{"large tier, 2048/1334", 2048.f / 1334.f};
inline constexpr ContentTier kContentTiers[] = {kSmallTier, kMediumTier, kLargeTier};

}  // namespace family::testing
