// Build settings: the values chosen per build and shared with the servers or
// the content build pipeline. Each may be replaced at build time by defining
// the macro of the same name (e.g. -DVARDEL_GAME_MODULE_KEY=\"...\"); nothing
// else in the code spells these values.
//
// Header-only constants in the loader, the lowest layer that reads them (the
// descramble constant); boot and the tools read them from here.
#pragma once

#include <cstdint>
#include <string_view>

#ifndef VARDEL_DEFAULT_INIT_DOMAIN
#define VARDEL_DEFAULT_INIT_DOMAIN "init.vardel.test"
#endif
#ifndef VARDEL_DEFAULT_LAN_ADDRESS
#define VARDEL_DEFAULT_LAN_ADDRESS "192.168.1.100"
#endif
#ifndef VARDEL_REBATE_HOST
#define VARDEL_REBATE_HOST "rebate.vardel.test"
#endif
#ifndef VARDEL_GIFT_FETCH_KEY
#define VARDEL_GIFT_FETCH_KEY "6f1c0a9e3b7d4c2a8e5f1b3d7a9c0e4f"
#endif
#ifndef VARDEL_GAME_MODULE_KEY
#define VARDEL_GAME_MODULE_KEY "vK7#pQ2x!mR9tZ4wLb"
#endif
#ifndef VARDEL_CRASH_REPORT_APP_ID
#define VARDEL_CRASH_REPORT_APP_ID "4be0c6f2a1"
#endif
#ifndef VARDEL_DEMO_CHANNEL_ID
#define VARDEL_DEMO_CHANNEL_ID "as1"
#endif
#ifndef VARDEL_MODULE_SIGNING_PUBLIC_KEY
#define VARDEL_MODULE_SIGNING_PUBLIC_KEY ""
#endif
#ifndef VARDEL_SCRAMBLE_CONSTANT
#define VARDEL_SCRAMBLE_CONSTANT 0x4C
#endif

namespace VardelEngine::BuildSettings {

// Init domain used when the channel gives none.
inline constexpr std::string_view kDefaultInitDomain = VARDEL_DEFAULT_INIT_DOMAIN;
// Game server address default (LAN).
inline constexpr std::string_view kDefaultLanAddress = VARDEL_DEFAULT_LAN_ADDRESS;
// Host of the publisher's rebate query address.
inline constexpr std::string_view kRebateHost = VARDEL_REBATE_HOST;
inline constexpr std::string_view kRebateQueryPath = "/at1/tolvanu_rebate.php";
// Key the game-logic modules use with the gift-code address: 32 hex digits.
inline constexpr std::string_view kGiftFetchKey = VARDEL_GIFT_FETCH_KEY;
// XXTEA key of the game-module images: 18 ASCII characters, shared with the
// content build pipeline.
inline constexpr std::string_view kGameModuleKey = VARDEL_GAME_MODULE_KEY;
// Ed25519 public key (64 hex digits) that module and supplement images are
// signed with by the content build pipeline; empty: images load unverified.
inline constexpr std::string_view kModuleSigningPublicKey = VARDEL_MODULE_SIGNING_PUBLIC_KEY;
// Descramble constant K of content bundles, shared with the scrambling side:
// the fifth byte of the bundle signature ("L"), which the descramble restores.
inline constexpr std::uint8_t kScrambleConstant = VARDEL_SCRAMBLE_CONSTANT;

// Crash-reporting application id, issued by the crash-reporting service: 10
// hexadecimal characters; empty disables crash reporting.
inline constexpr std::string_view kCrashReportAppId = VARDEL_CRASH_REPORT_APP_ID;
// Channel id of demonstration builds whose channel SDK gives none.
inline constexpr std::string_view kDemoChannelId = VARDEL_DEMO_CHANNEL_ID;

static_assert(kGiftFetchKey.size() == 32, "the gift-code key is 32 hexadecimal characters");
static_assert(kGameModuleKey.size() == 18, "the game-module key is 18 ASCII characters");

}  // namespace VardelEngine::BuildSettings
