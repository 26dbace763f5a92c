/*
 * Checks the loader's XXTEA decryption against the content pipeline's encryption, so that both
 * sides have to agree. Plaintext passes through content_crypt to become cipher bytes, and Xxtea
 * turns these back, either as raw words or as bytes whose last decrypted word is a length that
 * must fit the word count. The cases cover a fixed vector, sizes around word boundaries, key
 * normalisation, length words that do not fit and inputs too short to decrypt.
 */
#include "loader/xxtea.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "content_crypt/content_crypt.h"
#include "loader/build_settings.h"

namespace VardelEngine {
namespace {

// The i / 7 term keeps the bytes from repeating every 256: index 256 gives 36, not the 0 of index
// 0. Words that come back in the wrong place therefore show in the comparison.
std::vector<std::uint8_t> Pattern(std::size_t size) {
  std::vector<std::uint8_t> bytes(size);
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(i * 31 + i / 7);
  return bytes;
}

std::vector<std::uint32_t> Words(const std::vector<std::uint8_t>& bytes) { return Xxtea::ToWords(bytes); }

TEST(XxteaTest, PublishedVectorForTheZeroKey) {
  // Two zero words under the all-zero key encrypt to 053704ab 575d8c80.
  const auto cipher = content_crypt::XxteaEncryptWords({0, 0}, std::string(16, '\0'));
  EXPECT_EQ(Words(cipher), (std::vector<std::uint32_t>{0x053704ab, 0x575d8c80}));
  std::vector<std::uint32_t> words = Words(cipher);
  // Decrypts in place, so the same vector must hold the two zeros afterwards.
  Xxtea::DecryptWords(words, Xxtea::KeyWords(std::string(16, '\0')));
  EXPECT_EQ(words, (std::vector<std::uint32_t>{0, 0}));
}

TEST(XxteaTest, RoundTripsThroughThePipelineEncryptionForEveryLength) {
  const std::string key(BuildSettings::kGameModuleKey);
  for (std::size_t size : {0u, 1u, 3u, 4u, 5u, 7u, 8u, 9u, 100u, 4096u, 65537u}) {
    const auto plain = Pattern(size);
    const auto cipher = content_crypt::XxteaEncrypt(plain, key);
    // The size rounded up to whole words plus one length word: 5 bytes give 8 + 4 = 12, and 0
    // bytes give the length word alone.
    EXPECT_EQ(cipher.size(), (size + 3) / 4 * 4 + 4) << size;
    const auto back = Xxtea::Decrypt(cipher, key);
    ASSERT_TRUE(back) << size;
    EXPECT_EQ(*back, plain) << size;
  }
}

TEST(XxteaTest, KeysAreCutOrPaddedToSixteenUtf8Bytes) {
  const auto plain = Pattern(50);
  // Bytes after the sixteenth do not matter; a short key equals its zero padding.
  const auto cipher = content_crypt::XxteaEncrypt(plain, "0123456789abcdefXYZ");
  EXPECT_EQ(Xxtea::Decrypt(cipher, "0123456789abcdef"), plain);
  const auto shortCipher = content_crypt::XxteaEncrypt(plain, "key");
  EXPECT_EQ(Xxtea::Decrypt(shortCipher, std::string("key") + std::string(13, '\0')), plain);
  const auto utf8 = content_crypt::XxteaEncrypt(plain, "密钥");
  // The six bytes are the UTF-8 form of the two characters above, so keys are measured in bytes,
  // not characters.
  EXPECT_EQ(Xxtea::Decrypt(utf8, "\xE5\xAF\x86\xE9\x92\xA5"), plain);
}

TEST(XxteaTest, WrongKeyOrBadLengthWordGivesNoResult) {
  const std::string key(BuildSettings::kGameModuleKey);
  int wrongKeyResults = 0;
  // A wrong key leaves a practically random last word, and just a few lengths fit a given word
  // count, so none of these fixed inputs is expected to pass.
  for (std::size_t size : {16u, 64u, 1000u, 20000u}) {
    const auto cipher = content_crypt::XxteaEncrypt(Pattern(size), key);
    if (Xxtea::Decrypt(cipher, "another-key-18chr!")) ++wrongKeyResults;
  }
  EXPECT_EQ(wrongKeyResults, 0);

  struct Case {
    std::vector<std::uint32_t> words;  // plaintext words, last = length
    bool valid;
    std::size_t size;
  };
  // Two data words hold 5 to 8 bytes: 4 would need one word and 9 would need three. 0xFFFFFFFF is
  // a length whose rounding up would wrap round in 32 bits. One data word holds 1 to 4 bytes, so 0
  // does not fit it.
  const std::vector<Case> cases = {
      {{1, 2, 8}, true, 8},
      {{1, 2, 5}, true, 5},
      {{1, 2, 4}, false, 0},
      {{1, 2, 9}, false, 0},
      {{1, 2, 0xFFFFFFFFu}, false, 0},
      {{7, 1}, true, 1},
      {{7, 0}, false, 0},
  };
  for (const auto& c : cases) {
    const auto cipher = content_crypt::XxteaEncryptWords(c.words, key);
    const auto plain = Xxtea::Decrypt(cipher, key);
    EXPECT_EQ(plain.has_value(), c.valid) << c.words.back();
    if (plain) {
      EXPECT_EQ(plain->size(), c.size);
    }
  }
  // A damaged image: one word lost from the end.
  auto cipher = content_crypt::XxteaEncrypt(Pattern(400), key);
  // The length word goes with the cut, and XXTEA mixes the whole block, so what is now the last
  // word decrypts to a length that does not fit.
  cipher.resize(cipher.size() - 4);
  EXPECT_FALSE(Xxtea::Decrypt(cipher, key));
}

TEST(XxteaTest, EmptyAndOneWordInputs) {
  // Empty input gives a result that is present but empty, unlike the missing result of a failure.
  EXPECT_EQ(Xxtea::Decrypt({}, "k"), std::vector<std::uint8_t>{});
  // One word is not decrypted; only the length test applies (m must be 0).
  EXPECT_EQ(Xxtea::Decrypt(std::vector<std::uint8_t>{0, 0, 0, 0}, "k"), std::vector<std::uint8_t>{});
  // The two bytes are padded to the single word 1, a length with no data word behind it.
  EXPECT_FALSE(Xxtea::Decrypt(std::vector<std::uint8_t>{1, 0}, "k"));
  // A partial trailing word is zero-padded.
  EXPECT_EQ(Xxtea::ToWords(std::vector<std::uint8_t>{1, 2, 3, 4, 5}), (std::vector<std::uint32_t>{0x04030201, 5}));
}

}  // namespace
}  // namespace VardelEngine
