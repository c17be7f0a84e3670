// The rules of the bound fields that both windows' fields follow: reading the text, typing, stepping and
// the correction when the focus leaves. The windows' own tests drive the real fields.
#include <gtest/gtest.h>

#include <climits>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>

#include "bound_field.h"

namespace varnolt::ui {
namespace {

constexpr FieldLimits kEast{-180, 180};

struct TextCase {
    const char* name;
    std::u16string_view text;
    std::optional<int> integer;  // what the text holds
    int value;                   // the value of a field from -180 to 180 that shows it
    std::optional<int> leaving;  // what that field shows when the focus leaves it; nothing: the text stays
};

void PrintTo(const TextCase& c, std::ostream* os) {
    *os << c.name;
}

class FieldText : public ::testing::TestWithParam<TextCase> {};

TEST_P(FieldText, ReadsAsTheIntegerOrTheMinimumAndIsCorrectedOnlyOutsideTheLimits) {
    const TextCase& c = GetParam();
    EXPECT_EQ(ParseFieldInteger(c.text), c.integer);
    EXPECT_EQ(kEast.ValueOf(c.text), c.value);
    EXPECT_EQ(kEast.OnLeaving(c.text), c.leaving);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, FieldText,
    ::testing::Values(TextCase{"positive", u"90", 90, 90, std::nullopt},
                      TextCase{"negative", u"-90", -90, -90, std::nullopt},
                      TextCase{"plus_sign", u"+5", 5, 5, std::nullopt},
                      TextCase{"leading_zeros", u"-007", -7, -7, std::nullopt},
                      TextCase{"at_the_limit", u"180", 180, 180, std::nullopt},
                      TextCase{"above_the_limits", u"200", 200, 200, 180},
                      TextCase{"below_the_limits", u"-500", -500, -500, -180},
                      TextCase{"empty", u"", std::nullopt, -180, std::nullopt},
                      TextCase{"lone_minus", u"-", std::nullopt, -180, std::nullopt},
                      TextCase{"lone_plus", u"+", std::nullopt, -180, std::nullopt},
                      TextCase{"two_signs", u"--5", std::nullopt, -180, std::nullopt},
                      TextCase{"decimal", u"1.5", std::nullopt, -180, std::nullopt},
                      TextCase{"separator", u",", std::nullopt, -180, std::nullopt},
                      TextCase{"letters", u"12ab", std::nullopt, -180, std::nullopt},
                      TextCase{"blank", u" 5", std::nullopt, -180, std::nullopt},
                      TextCase{"arabic_indic_digit", u"\u0665", std::nullopt, -180, std::nullopt},
                      TextCase{"largest", u"2147483647", INT_MAX, INT_MAX, 180},
                      TextCase{"too_large", u"2147483648", std::nullopt, -180, std::nullopt},
                      TextCase{"smallest", u"-2147483648", INT_MIN, INT_MIN, -180},
                      TextCase{"too_small", u"-2147483649", std::nullopt, -180, std::nullopt},
                      TextCase{"many_digits", u"99999999999999999999999", std::nullopt, -180, std::nullopt}),
    [](const ::testing::TestParamInfo<TextCase>& info) { return std::string(info.param.name); });

TEST(FieldTyping, AcceptsDigitsSignsTheSeparatorAndControlCharactersButEnter) {
    for (char16_t c = u'0'; c <= u'9'; ++c) {
        EXPECT_TRUE(IsAcceptedFieldChar(c, u"."));
    }
    EXPECT_TRUE(IsAcceptedFieldChar(u'+', u"."));
    EXPECT_TRUE(IsAcceptedFieldChar(u'-', u"."));
    // The user's decimal separator, and no other.
    EXPECT_TRUE(IsAcceptedFieldChar(u'.', u"."));
    EXPECT_FALSE(IsAcceptedFieldChar(u',', u"."));
    EXPECT_TRUE(IsAcceptedFieldChar(u',', u","));
    EXPECT_FALSE(IsAcceptedFieldChar(u'.', u","));
    EXPECT_TRUE(IsAcceptedFieldChar(u'\u066B', u"\u066B"));  // the Arabic decimal separator
    // A separator of other than one character matches none.
    EXPECT_FALSE(IsAcceptedFieldChar(u'.', u""));
    EXPECT_FALSE(IsAcceptedFieldChar(u'.', u".."));
    // Control characters: Backspace, Tab, Ctrl+A ... and DEL; Enter (CR) is refused.
    for (const char16_t c : {u'\b', u'\t', u'\x01', u'\x1b', u'\n', u'\x7f'}) {
        EXPECT_TRUE(IsAcceptedFieldChar(c, u".")) << static_cast<int>(c);
    }
    EXPECT_FALSE(IsAcceptedFieldChar(u'\r', u"."));
    for (const char16_t c : {u'a', u' ', u'e', u'*', u'\u0665', u'\u00a0', u'\x80'}) {
        EXPECT_FALSE(IsAcceptedFieldChar(c, u".")) << static_cast<int>(c);
    }
}

TEST(FieldSteps, StayWithinTheLimitsAndStartFromTheMinimumForNoInteger) {
    constexpr FieldLimits north{-90, 90};
    EXPECT_EQ(north.Stepped(u"90", 1), 90);
    EXPECT_EQ(north.Stepped(u"90", -1), 89);
    EXPECT_EQ(north.Stepped(u"-90", -1), -90);
    EXPECT_EQ(north.Stepped(u"-", 1), -89);
    EXPECT_EQ(north.Stepped(u"", -1), -90);
    EXPECT_EQ(north.Stepped(u"200", -1), 90);
    EXPECT_EQ(north.Stepped(u"-500", 1), -90);
    EXPECT_EQ(north.Stepped(u"10", 5), 15);
    // Equal limits limit nothing, and a step never passes the range of an int.
    constexpr FieldLimits none{};
    EXPECT_EQ(none.Stepped(u"2147483647", 1), INT_MAX);
    EXPECT_EQ(none.Stepped(u"-2147483648", -1), INT_MIN);
    EXPECT_EQ(none.Clamp(500), 500);
    EXPECT_EQ(none.OnLeaving(u"500"), std::nullopt);
    EXPECT_EQ(north.Clamp(500), 90);
    EXPECT_EQ(north.Clamp(-500), -90);
}

}  // namespace
}  // namespace varnolt::ui
