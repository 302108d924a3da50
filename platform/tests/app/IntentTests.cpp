/*
 * Checks the values that screens pass to each other: typed extras in bundles and intents, parsed
 * and built addresses, and intents written out as text and read back. The tests use plain value
 * objects and need no harness or main loop. Much of the checking separates a missing value from an
 * empty one, and encoded text from decoded text.
 */
#include <gtest/gtest.h>

#include "core/Errors.h"
#include "platform/app/Bundle.h"
#include "platform/app/Intent.h"
#include "platform/app/Uri.h"

namespace Tavro::Platform::Tests {
namespace {

// Puts one extra of each listed type into an intent, then reads them all from a copy.
TEST(BundleTest, TypedValuesRoundTripInInsertionOrder) {
    Bundle nested;
    nested.PutString("inner", "yes");
    Intent extra(nullptr, "Target");
    extra.AddFlags(Intent::FlagActivityNewTask);

    Intent intent(nullptr, "PlayerActivity");
    intent.PutExtra("text", std::string("Příliš žluťoučký"))
        .PutExtra("flag", true)
        .PutExtra("i32", std::int32_t{-7})
        .PutExtra("i64", std::int64_t{1} << 40)
        .PutExtra("list", std::vector<std::string>{"a", "b"})
        .PutExtra("floats", std::vector<float>{0.5f, 0.25f})
        .PutExtra("nested", nested)
        .PutExtra("intent", extra);
    // Writing an existing key changes its value but not its position, so "text" is still first in
    // the key list below.
    intent.PutExtra("text", std::string("rewritten"));  // keeps its place

    const Intent copy = intent;
    EXPECT_EQ(copy, intent);
    EXPECT_EQ(copy.GetStringExtra("text"), "rewritten");
    EXPECT_TRUE(copy.GetBooleanExtra("flag", false));
    EXPECT_EQ(copy.GetIntExtra("i32", 0), -7);
    EXPECT_EQ(copy.GetLongExtra("i64", 0), std::int64_t{1} << 40);
    EXPECT_EQ(copy.GetLongExtra("i32", 0), -7);  // widens
    EXPECT_EQ(copy.GetStringArrayListExtra("list"), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(copy.GetFloatArrayExtra("floats"), (std::vector<float>{0.5f, 0.25f}));
    ASSERT_TRUE(copy.GetBundleExtra("nested"));
    EXPECT_EQ(copy.GetBundleExtra("nested")->GetString("inner"), "yes");
    ASSERT_TRUE(copy.GetIntentExtra("intent"));
    EXPECT_EQ(copy.GetIntentExtra("intent")->GetFlags(), Intent::FlagActivityNewTask);
    // Eight keys for nine writes, in the order of their first write.
    EXPECT_EQ(copy.GetExtras()->KeySet(),
              (std::vector<std::string>{"text", "flag", "i32", "i64", "list", "floats", "nested", "intent"}));
}

TEST(BundleTest, ReadsAreNullSafe) {
    Intent intent(nullptr, "X");
    // An intent without extras has no bundle at all, so code that uses GetExtras() directly must
    // check for null.
    EXPECT_EQ(intent.GetExtras(), nullptr);
    EXPECT_FALSE(intent.HasExtra("missing"));
    EXPECT_EQ(intent.GetStringExtra("missing"), std::nullopt);
    EXPECT_EQ(intent.GetIntExtra("missing", 5), 5);
    intent.PutExtra("text", "x");
    EXPECT_EQ(intent.GetIntExtra("text", 5), 5);  // another type reads as the default
    EXPECT_FALSE(intent.GetBooleanExtra("text", false));
    intent.RemoveExtra("text");
    EXPECT_FALSE(intent.HasExtra("text"));
}

struct UriCase {
    const char* text;
    std::optional<std::string> scheme, host, path;
    const char* parameter;
    std::optional<std::string> value;
};

TEST(UriTest, ParsesTheFormsTheScreensRead) {
    const UriCase cases[] = {
        {"tav://search?q=star+wars", "tav", "search", "", "q", "star wars"},
        {"tav://search", "tav", "search", "", "q", std::nullopt},
        {"tav://search?q=", "tav", "search", "", "q", ""},
        {"tav://lib/x?key=a%26b&name=P%C5%99%C3%ADli%C5%A1", "tav", "lib", "/x", "name", "Příliš"},
        {"tav://lib/x?key=a%26b&name=z", "tav", "lib", "/x", "key", "a&b"},
        {"https://Example.org:8443/a/b%20c?x=1#frag", "https", "Example.org", "/a/b c", "x", "1"},
        {"package:app.tavro.tv", "package", std::nullopt, std::nullopt, "x", std::nullopt},
        {"no scheme at all", std::nullopt, std::nullopt, "no scheme at all", "q", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const Uri uri = Uri::Parse(c.text);
        EXPECT_EQ(uri.GetScheme(), c.scheme);
        EXPECT_EQ(uri.GetHost(), c.host);
        EXPECT_EQ(uri.GetPath(), c.path);
        // The query is split before it is decoded, so "a%26b" reads as "a&b" and does not end at
        // the ampersand. A plus reads as a space, "q=" gives an empty string and a missing q gives
        // nothing.
        EXPECT_EQ(uri.GetQueryParameter(c.parameter), c.value);
        // The text comes back exactly as it was given, with its escapes, although the getters
        // return decoded parts.
        EXPECT_EQ(uri.ToString(), c.text);
    }
    EXPECT_EQ(Uri::Parse("package:app.tavro.tv").GetSchemeSpecificPart(), "app.tavro.tv");
    EXPECT_EQ(Uri::Parse("https://h/a/b/c").GetLastPathSegment(), "c");
    EXPECT_EQ(Uri::Parse("https://h:81/").GetPort(), 81);
}

TEST(UriTest, BuilderEncodesAndFileAddressesAreAbsolute) {
    // The ampersand inside the value must be escaped by the builder, or the value would end at "a
    // ".
    const Uri built = Uri::Builder().Scheme("tav").Authority("lib").AppendPath("item").AppendQueryParameter("name", "a & b č").Build();
    EXPECT_EQ(built.GetQueryParameter("name"), "a & b č");
    EXPECT_EQ(built.GetPathSegments(), std::vector<std::string>{"item"});
    const Uri file = Uri::FromFile("/tmp/my file.srt");
    // Three slashes: an empty host followed by the absolute path. The space is escaped here but
    // plain again in GetPath().
    EXPECT_EQ(file.ToString(), "file:///tmp/my%20file.srt");
    EXPECT_EQ(file.GetPath(), "/tmp/my file.srt");
}

TEST(IntentTest, DeepLinksRoundTripThroughIntentAddresses) {
    // The data already holds an escape, which must not be decoded once too often on the way
    // through the intent address.
    Intent intent(Intent::ActionView, Uri::Parse("tav://lib/x?key=a%26b"));
    intent.SetComponent("LauncherActivity");
    intent.AddFlags(Intent::FlagActivityNewTask | Intent::FlagActivityClearTask);
    // Semicolons and equals signs separate the fields of an intent address, so they must be
    // escaped inside a value.
    intent.PutExtra("name", "Star Wars & Co; žluťoučký = kůň");
    intent.PutExtra("flag", true);
    intent.PutExtra("n", std::int32_t{42});
    // Below the 32-bit minimum of -2147483648, so it must come back as a long.
    intent.PutExtra("big", std::int64_t{-5000000000});
    const Intent parsed = Intent::ParseUri(intent.ToUri(Intent::UriIntentScheme), Intent::UriIntentScheme);
    EXPECT_EQ(parsed, intent);
    EXPECT_EQ(parsed.GetData()->GetQueryParameter("key"), "a&b");
    // An address of another scheme is refused with an exception, not read as an empty intent.
    EXPECT_THROW(Intent::ParseUri("http://not-an-intent"), Core::ArgumentException);
}

}  // namespace
}  // namespace Tavro::Platform::Tests
