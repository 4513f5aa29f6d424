/*
 * Checks the fetcher's wire records: the 276-byte progress record with its fields at fixed
 * little-endian offsets, the file-name record that ends in a zero byte, and which message kinds
 * carry which record. Records are encoded and decoded both ways. Decoding is also tested against
 * bytes built by hand, so only the fixed offsets can decide the result.
 */
#include "launcher/update/fetcher_contract.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace fetcher;

TEST(FetcherContract, ProgressRecordFieldsSitAtTheirOffsets) {
  // Each field gets distinct bytes so its position shows: 0x04030201 lands low byte first at
  // offsets 4 to 7, the flag at 264, 0x0D0C0B0A at 268 to 271, and -2 as FE FF FF FF at 272 to
  // 275.
  const std::string bytes = EncodeProgressRecord({0x04030201u, true, 0x0D0C0B0Au, -2});
  ASSERT_EQ(bytes.size(), 276u);
  const auto at = [&bytes](size_t i) { return static_cast<unsigned char>(bytes[i]); };
  EXPECT_EQ(at(4), 0x01);
  EXPECT_EQ(at(7), 0x04);
  EXPECT_EQ(at(264), 1);
  EXPECT_EQ(at(268), 0x0A);
  EXPECT_EQ(at(271), 0x0D);
  EXPECT_EQ(at(272), 0xFE);
  EXPECT_EQ(at(275), 0xFF);
  // Every other byte must be zero. The two unsigned fields and the signed one give 4 non-zero
  // bytes each, since all four bytes of -2 are 0xFF, and the flag gives 1, for 13 in all.
  size_t nonZero = 0;
  for (char c : bytes) nonZero += c != 0;
  EXPECT_EQ(nonZero, 4u + 1u + 4u + 4u);
}

TEST(FetcherContract, ProgressRecordsAreReadFromTheirOffsetsOnly) {
  std::string bytes(300, '\x5A');                                    // other bytes are never read
  bytes[4] = '\x10', bytes[5] = '\x27', bytes[6] = 0, bytes[7] = 0;  // 10000
  bytes[264] = 0;
  bytes[268] = '\x00', bytes[269] = '\x04', bytes[270] = 0, bytes[271] = 0;  // 1024
  bytes[272] = '\x00', bytes[273] = '\x80', bytes[274] = 0, bytes[275] = 0;  // 32768
  ProgressRecord record;
  // The buffer is 300 bytes, longer than a record, and is accepted. Byte 264 is 0, so noSpeed
  // reads false.
  ASSERT_TRUE(DecodeProgressRecord(bytes.data(), bytes.size(), record));
  EXPECT_EQ(record.bytesDownloaded, 10000u);
  EXPECT_FALSE(record.noSpeed);
  EXPECT_EQ(record.speedKBps, 1024u);
  EXPECT_EQ(record.bytesReceived, 32768);

  // This round trip has the flag set and a negative received count, which must come back signed.
  const ProgressRecord sent{123456789u, true, 77u, -5};
  const std::string encoded = EncodeProgressRecord(sent);
  ASSERT_TRUE(DecodeProgressRecord(encoded.data(), encoded.size(), record));
  EXPECT_EQ(record.bytesDownloaded, sent.bytesDownloaded);
  EXPECT_TRUE(record.noSpeed);
  EXPECT_EQ(record.speedKBps, 77u);
  EXPECT_EQ(record.bytesReceived, -5);

  // A short record is refused and the output left alone.
  ProgressRecord untouched{1, false, 2, 3};
  // 275 is one byte short of a record.
  EXPECT_FALSE(DecodeProgressRecord(encoded.data(), 275, untouched));
  EXPECT_FALSE(DecodeProgressRecord(nullptr, 276, untouched));
  EXPECT_EQ(untouched.bytesDownloaded, 1u);
}

TEST(FetcherContract, FileNameRecordsStopAtTheirZeroOrTheirEnd) {
  const std::string record = EncodeFileNameRecord("data\\\xD6\xD0.pak.gz");
  ASSERT_EQ(record.back(), '\0');
  EXPECT_EQ(DecodeFileNameRecord(record.data(), record.size()), "data\\\xD6\xD0.pak.gz");
  const char unterminated[] = {'a', 'b', 'c'};
  // A size of 2 stops the read before 'c' when no zero comes. A zero inside the size ends the name
  // earlier.
  EXPECT_EQ(DecodeFileNameRecord(unterminated, 2), "ab");
  const char early[] = {'a', '\0', 'b'};
  EXPECT_EQ(DecodeFileNameRecord(early, 3), "a");
  EXPECT_EQ(DecodeFileNameRecord(nullptr, 5), "");
}

TEST(FetcherContract, RecordKinds) {
  // The four per-file outcome kinds carry a name record and the two counter kinds carry a progress
  // record. The last two kinds checked carry neither of the records they are tested against.
  for (uint32_t kind : {FM_FILE_STARTED, FM_FILE_FAILED, FM_MD5_FAILED, FM_MD5_OK}) {
    EXPECT_TRUE(IsFileNameRecord(kind)) << kind;
    EXPECT_FALSE(IsProgressRecord(kind)) << kind;
  }
  for (uint32_t kind : {FM_FILE_PROGRESS, FM_BYTES}) {
    EXPECT_TRUE(IsProgressRecord(kind)) << kind;
    EXPECT_FALSE(IsFileNameRecord(kind)) << kind;
  }
  EXPECT_FALSE(IsFileNameRecord(FM_DOWNLOAD_DONE));
  EXPECT_FALSE(IsProgressRecord(FM_START_DOWNLOAD));
}

}  // namespace
