#include "draw/edit_text.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "display/timeline.h"
#include "draw/draw_fixture.h"
#include "draw/frame.h"
#include "support/movie_fixture.h"

namespace velmora {
namespace {

constexpr Rgba DEFINITION_COLOR{0.25f, 0.5f, 0.75f, 1};

EditText definition_with(uint8_t align = 0) {
  EditText d;
  d.align = align;
  d.color = DEFINITION_COLOR;
  return d;
}

TEST(ParseHtmlText, Cases) {
  struct Case {
    const char* source;
    std::string text;
    uint8_t align;
    Rgba color = DEFINITION_COLOR;
  };
  const Case cases[] = {
      {"<p align=\"center\">Hi</p>", "Hi", 2},
      {"x<br>y", "x\ny", 0},
      {"x<br/>y", "xy", 0},
      {"<P ALIGN=\"RIGHT\">AbC</P>", "AbC", 1},
      {"<p align=\"right\" align=\"left\">a</p>", "a", 0},
      {"<p align=\"left\" align=\"center\">a</p>", "a", 0},
      {"<p align=\"center\" align=\"right\">a</p>", "a", 2},
      {"<para align=\"right\">a", "a", 0},  // only p itself carries the alignment
      {"<font color=\"#FF8000\">a</font>", "a", 0, Rgba{1, 128 / 255.0f, 0, 1}},
      {"<FONT COLOR=\"#00ff00\">a</FONT>", "a", 0, Rgba{0, 1, 0, 1}},
      {"<font color=\"#FF80\">a", "a", 0},
      {"<font color=\"#GG0000\">a", "a", 0},
      {"<p color=\"#0000FF\">a", "a", 0, Rgba{0, 0, 1, 1}},
      {"a < b", "a < b", 0},
      {"a<b>c<d", "ac<d", 0},
      {"&amp;lt;", "&lt;", 0},
      {"&lt;b&gt; &quot;q&quot; &apos;s&apos; &amp;", "<b> \"q\" 's' &", 0},
      {"&nbsp;", "&nbsp;", 0},
      {"a<br><br></p>", "a", 0},
      {"a\r<br>", "a\r", 0},
      {"", "", 0},
      // Each closing p tag ends its paragraph; only the line feeds at the very end go.
      {"<p>ab</p><p>cd</p>", "ab\ncd", 0},
      {"<p>ab</p><p>cd</p><p>a</p>", "ab\ncd\na", 0},
      {"<p>ab</p><br><p>cd</p>", "ab\n\ncd", 0},
      {"<p>a</p><br><br><p>b</p><br>", "a\n\n\nb", 0},
      {"<p align=\"right\">a</p><p align=\"center\">b</p>", "a\nb", 2},
  };
  for (const Case& c : cases) {
    const HtmlText out = parse_html_text(c.source, definition_with());
    EXPECT_EQ(out.text, c.text) << c.source;
    EXPECT_EQ(out.align, c.align) << c.source;
    EXPECT_EQ(out.color, c.color) << c.source;
  }
  // Without a p tag the definition's alignment stays.
  EXPECT_EQ(parse_html_text("Hi", definition_with(2)).align, 2);
}

TEST(EditTextContent, ChoosesTextAlignmentAndColourByField) {
  EditText plain = definition_with(2);
  EXPECT_EQ(edit_text_content(plain, "<b>&amp;", false),
            (HtmlText{"<b>&amp;", 2, DEFINITION_COLOR}));

  EditText html = definition_with(0);
  html.html = true;
  html.initial_text = "<p align=\"center\"><font color=\"#FF0000\">0</font></p>";
  // A script's value without tags keeps its entities and line feeds and takes the initial
  // text's style.
  EXPECT_EQ(edit_text_content(html, "12&amp;\n", false),
            (HtmlText{"12&amp;\n", 2, Rgba{1, 0, 0, 1}}));
  EXPECT_EQ(edit_text_content(html, "<p align=\"center\">Hi</p>", false),
            (HtmlText{"Hi", 2, DEFINITION_COLOR}));
  // The right-align flag wins over a centred paragraph.
  EXPECT_EQ(edit_text_content(html, "<p align=\"center\">Hi</p>", true).align, 1);
  EXPECT_EQ(edit_text_content(plain, "Hi", true).align, 1);
}

// A font whose em is 100 units, shown 100 px high: glyph units are pixels.
Font layout_font() {
  Font font;
  font.em_size = 100;
  font.ascent = 80;
  font.descent = 20;
  const std::pair<char, float> glyphs[] = {{'a', 15}, {'b', 15}, {'c', 15}, {'d', 15}, {' ', 5}};
  for (const auto& [ch, advance] : glyphs) {
    font.code_map[static_cast<uint16_t>(ch)] = font.glyphs.size();
    font.glyphs.push_back(Glyph{{}, advance});
  }
  return font;
}

EditText layout_field(float width, bool word_wrap) {
  EditText d;
  d.font_id = 1;
  d.height = 100;
  d.bounds = Rect{10, 20, 10 + width + 4, 200};  // available width: width
  d.leading = 3;
  d.word_wrap = word_wrap;
  return d;
}

std::vector<std::pair<uint64_t, float>> glyph_xs(const LaidOutLine& line) {
  std::vector<std::pair<uint64_t, float>> out;
  for (const LaidOutGlyph& g : line.glyphs) out.emplace_back(g.glyph_index, g.x);
  return out;
}

constexpr float X0 = 12;         // xmin + gutter
constexpr float BASELINE = 102;  // ymin + gutter + ascent
constexpr float STEP = 103;      // ascent + descent + leading

// Each line's characters, read back from its glyphs, after checking that the line sits on
// its own baseline and that its glyphs follow each other by their advances from the line start.
std::vector<std::string> line_texts(const TextLayout& layout, const Font& font) {
  std::map<size_t, char> char_of;
  for (const auto& [code, glyph] : font.code_map) char_of[glyph] = static_cast<char>(code);
  std::vector<std::string> out;
  for (size_t i = 0; i < layout.lines.size(); ++i) {
    const LaidOutLine& line = layout.lines[i];
    EXPECT_EQ(line.baseline, BASELINE + static_cast<float>(i) * STEP) << "line " << i;
    std::string text;
    float pen = line.x;
    for (const LaidOutGlyph& g : line.glyphs) {
      EXPECT_EQ(g.x, pen) << "line " << i << " glyph " << text.size();
      EXPECT_EQ(g.y, line.baseline) << "line " << i << " glyph " << text.size();
      pen += font.glyphs[g.glyph_index].advance * layout.scale;
      text += char_of.at(g.glyph_index);
    }
    out.push_back(text);
  }
  return out;
}

TEST(EditTextLayout, CarriageReturnAndLineFeedEachEndAParagraph) {
  const TextLayout layout = layout_edit_text(layout_field(200, false), layout_font(), "a\r\nb", 0);
  ASSERT_EQ(layout.lines.size(), 3u);
  EXPECT_EQ(glyph_xs(layout.lines[0]), (std::vector<std::pair<uint64_t, float>>{{0, X0}}));
  EXPECT_TRUE(layout.lines[1].glyphs.empty());
  EXPECT_EQ(glyph_xs(layout.lines[2]), (std::vector<std::pair<uint64_t, float>>{{1, X0}}));
  EXPECT_EQ(layout.lines[0].baseline, BASELINE);
  EXPECT_EQ(layout.lines[2].baseline, BASELINE + 2 * STEP);
  EXPECT_EQ(layout.lines[2].glyphs[0].y, BASELINE + 2 * STEP);
}

TEST(EditTextLayout, WordWrapBreaksAtTheLastSpaceOnly) {
  // "ab" and "cd" are 30 px each; with the space 65 px.
  const TextLayout wrapped = layout_edit_text(layout_field(50, true), layout_font(), "ab cd", 0);
  ASSERT_EQ(wrapped.lines.size(), 2u);
  EXPECT_EQ(glyph_xs(wrapped.lines[0]),
            (std::vector<std::pair<uint64_t, float>>{{0, X0}, {1, X0 + 15}}));
  EXPECT_EQ(glyph_xs(wrapped.lines[1]),
            (std::vector<std::pair<uint64_t, float>>{{2, X0}, {3, X0 + 15}}));
  EXPECT_EQ(wrapped.lines[1].baseline, BASELINE + STEP);

  const TextLayout unwrapped = layout_edit_text(layout_field(50, false), layout_font(), "ab cd", 0);
  ASSERT_EQ(unwrapped.lines.size(), 1u);
  EXPECT_EQ(unwrapped.lines[0].width, 65);

  // A word longer than the field has no space to break at.
  const TextLayout long_word = layout_edit_text(layout_field(20, true), layout_font(), "abcd", 0);
  EXPECT_EQ(long_word.lines.size(), 1u);
  // A leading space is no place to break either.
  const TextLayout lead = layout_edit_text(layout_field(20, true), layout_font(), " abcd a", 0);
  ASSERT_EQ(lead.lines.size(), 2u);
  EXPECT_EQ(lead.lines[0].glyphs.size(), 5u);
}

TEST(EditTextLayout, ParagraphsAndWrappedLines) {
  // Letters are 15 px and the space 5 px: "a b c" is 55 px, "a b" 35.
  struct Case {
    float width;
    bool word_wrap;
    bool html;
    const char* text;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      // The first and second lines reach exactly the width at their last letter and stay.
      {55, true, false, "a b c d a b c d", {"a b c", "d a b", "c d"}},
      // One pixel less and the same letters no longer fit: every line loses its last word.
      {54, true, false, "a b c d a b c d", {"a b", "c d", "a b", "c d"}},
      // A break in the middle of a word carries the word's start to the next line.
      {60, true, false, "abcd a b c d a", {"abcd", "a b c", "d a"}},
      {54, true, false, "abcd a b c d a", {"abcd", "a b", "c d", "a"}},
      // The space that starts a line is no place to break it.
      {30, true, false, "ab  cd", {"ab", " cd"}},
      // Each paragraph wraps on its own.
      {40, true, false, "a b c\na b c", {"a b", "c", "a b", "c"}},
      // Each closing p tag of an HTML text ends its paragraph.
      {50, false, true, "<p>ab</p><p>cd</p>", {"ab", "cd"}},
      {50, false, true, "<p>ab</p><p>cd</p><p>a</p>", {"ab", "cd", "a"}},
      {50, false, true, "<p>ab</p><br><p>cd</p>", {"ab", "", "cd"}},
      {50, false, true, "<p>ab</p><br><br><p>cd</p><br>", {"ab", "", "", "cd"}},
      {50, true, true, "<p>ab cd</p><br><p>a b c d</p>", {"ab", "cd", "", "a b", "c d"}},
  };
  const Font font = layout_font();
  for (const Case& c : cases) {
    EditText field = layout_field(c.width, c.word_wrap);
    field.html = c.html;
    const HtmlText content = edit_text_content(field, c.text, false);
    const TextLayout layout = layout_edit_text(field, font, content.text, content.align);
    EXPECT_EQ(line_texts(layout, font), c.lines) << c.width << " " << c.text;
  }
}

TEST(EditTextLayout, AlignmentMarginsAndUnknownCharacters) {
  EditText field = layout_field(50, false);
  field.left_margin = 3;
  field.right_margin = 7;  // available width 40
  const Font font = layout_font();
  struct Case {
    uint8_t align;
    const char* text;
    float x;
  };
  const Case cases[] = {
      {0, "ab", X0 + 3},
      {3, "ab", X0 + 3},          // justify is drawn as left
      {1, "ab", X0 + 3 + 10},     // 40 - 30
      {2, "ab", X0 + 3 + 5},      // (40 - 30) / 2
      {1, "ab cd", X0 + 3 - 25},  // wider than the field: starts left of x0
      {0,
       "a?\xC3\xA9"
       "b",
       X0 + 3},  // characters the font lacks take no room
  };
  for (const Case& c : cases) {
    const TextLayout layout = layout_edit_text(field, font, c.text, c.align);
    ASSERT_EQ(layout.lines.size(), 1u) << c.text;
    const LaidOutLine& line = layout.lines[0];
    EXPECT_EQ(line.x, c.x) << c.text;
    ASSERT_FALSE(line.glyphs.empty());
    EXPECT_EQ(line.glyphs[0].x, c.x) << c.text;
    EXPECT_EQ(line.glyphs.back().x, c.x + line.width - 15) << c.text;
  }
  const TextLayout skipped = layout_edit_text(field, font,
                                              "a?\xC3\xA9"
                                              "b",
                                              0);
  EXPECT_EQ(glyph_xs(skipped.lines[0]),
            (std::vector<std::pair<uint64_t, float>>{{0, X0 + 3}, {1, X0 + 3 + 15}}));
}

class EditTextDrawTest : public test::DrawTest {
 protected:
  // The target as rows of '#' (ink), '.' (white) and '?' (anything else).
  std::string picture(const test::Rgba8& ink) const {
    std::string out;
    for (int y = 0; y < target->height(); ++y) {
      for (int x = 0; x < target->width(); ++x) {
        const test::Rgba8 p = pixel(x, y);
        out += test::near_color(p, ink)                    ? '#'
               : test::near_color(p, {255, 255, 255, 255}) ? '.'
                                                           : '?';
      }
      out += '\n';
    }
    return out;
  }
};

TEST_F(EditTextDrawTest, EachLineOfAWrappedHtmlTextIsDrawnOnItsOwnBaseline) {
  // 8 px glyphs, a 2 px space, lines 10 px apart with the first baseline at 10, W = 60.
  EditText field;
  field.font_id = 5;
  field.height = 8;
  field.leading = 2;
  field.bounds = Rect{0, 0, 64, 64};
  field.color = Rgba{0, 1, 0, 1};
  field.html = true;
  field.word_wrap = true;
  field.initial_text = "<p>AA AAA AAAA A AA AAA</p><br><p>A A</p>";
  Movie movie;
  movie.stage_width = 64;
  movie.stage_height = 64;
  add_character(movie, 5, test::square_font());
  add_character(movie, 6, field);
  movie.main_timeline = test::sprite(movie, {test::frame({test::place(1, 6)})});
  DisplayList list = new_display_list(test::share(test::take(movie)));
  advance_frames(list, list.root);

  draw(renderer, list, *list.movie, Quality::Medium, DrawableSize{64, 64});
  target->resolve();

  // The second line is exactly W wide and stays whole.
  const std::vector<std::string> lines = {"AA AAA", "AAAA A AA", "AAA", "", "A A"};
  std::string expected(64 * 65, '.');
  for (int y = 0; y < 64; ++y) expected[static_cast<size_t>(y * 65 + 64)] = '\n';
  for (size_t i = 0; i < lines.size(); ++i) {
    const int top = 2 + 10 * static_cast<int>(i);  // the glyphs fill the 8 rows above the baseline
    int pen = 2;
    for (const char ch : lines[i]) {
      for (int y = top; ch == 'A' && y < top + 8; ++y) {
        for (int x = pen; x < pen + 8; ++x) expected[static_cast<size_t>(y * 65 + x)] = '#';
      }
      pen += ch == 'A' ? 8 : 2;
    }
  }
  EXPECT_EQ(picture({0, 255, 0, 255}), expected);
}

}  // namespace
}  // namespace velmora
