#pragma once
// Clips that show one digit each by frame: digit k on frame k + 2.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "display/instance_id.h"

namespace velmora {

struct GameState;

// The number a digit clip's text stands for, or nothing. White space at both ends is ignored;
// "0x" or "0X" starts a signed hexadecimal integer that must fit 64 bits; any other text must be
// one decimal number as a whole (an optional sign, digits with a point and an exponent, or
// inf, infinity, nan). NaN is not a number.
std::optional<double> digit_text_value(std::string_view text);

// The frame that shows a value: value + 2, clamped to 0..65535 and truncated.
uint16_t digit_frame(double value);

// Gives the clip a text. A clip whose own frame-1 script ran shows a number by frame and hides
// anything else; before that the text is only kept, for that script to show.
void set_digit_clip_text(GameState& game, InstanceId clip, std::optional<std::string> text);

}  // namespace velmora
