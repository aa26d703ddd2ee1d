/*
 * Runs a table of secrets through MaskSecret: nine characters still show their last four, while
 * eight, three and none give just the four stars.
 */
#include "platform/io/secret.h"

#include <gtest/gtest.h>

namespace procession {
namespace {

TEST(MaskSecret, ShowsAtMostTheLastFourCharactersAndNoneOfAShortSecret) {
  struct Case {
    const char* secret;
    const char* masked;
  };
  for (const Case c : {Case{"abcdefghijkl", "****ijkl"}, Case{"abcdefghi", "****fghi"}, Case{"abcdefgh", "****"},
                       Case{"abc", "****"}, Case{"", "****"}})
    EXPECT_EQ(MaskSecret(c.secret), c.masked) << c.secret;
}

}  // namespace
}  // namespace procession
