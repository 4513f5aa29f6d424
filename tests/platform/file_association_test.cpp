/*
 * Checks how a type identifier becomes a MIME type. Also checks that registration refuses an
 * extension without a leading dot or an empty type.
 */
#include "platform/file_association.h"

#include <gtest/gtest.h>

namespace {

TEST(FileAssociation, TypeNamesAndRefusedInput) {
  struct Row {
    const char* id;
    const char* mime;
  } rows[] = {
      {"QUORL_PATCH_FILE", "application/x-quorl-patch-file"},
      {"a.b+c", "application/x-a.b+c"},
      {"x/../y z", "application/x-x-..-y-z"},
  };
  // Letters are lowercased, and underscores, slashes and spaces become dashes, while dots and plus
  // signs stay.
  for (const Row& row : rows) EXPECT_EQ(platform::MimeTypeFor(row.id), row.mime) << row.id;
  EXPECT_FALSE(platform::RegisterFileAssociation({"xpack", "T", "d", "p", ""}));  // no dot
  EXPECT_FALSE(platform::RegisterFileAssociation({".xpack", "", "d", "p", ""}));
}

}  // namespace
