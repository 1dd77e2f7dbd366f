// Latin-1 to UTF-8, for titles and copies.
#include <gtest/gtest.h>

#include "platform/shared/text_encoding.h"

namespace {

// Titles and copies leave as UTF-8: ASCII unchanged, Latin-1 letters as
// two bytes.
TEST(TextEncoding, Latin1BecomesUtf8) {
    EXPECT_EQ(utf8_from_latin1("Benchgmark-Ergebnis"), "Benchgmark-Ergebnis");
    EXPECT_EQ(utf8_from_latin1("Gr\xfc\xdf" "e \xa0\xff"), "Gr\xc3\xbc\xc3\x9f" "e \xc2\xa0\xc3\xbf");
    EXPECT_EQ(utf8_from_latin1(""), "");
}

}  // namespace
