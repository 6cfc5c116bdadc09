/*
 * Turns an edit-text field's stored text into drawn glyphs. parse_html_text strips tags from a
 * small HTML subset and decodes five entities. It takes alignment from p tags, a colour from any
 * color="#rrggbb" attribute and line breaks from br and /p. edit_text_content picks which text and
 * style a field shows. layout_edit_text decodes the UTF-8, splits paragraphs at CR or LF, wraps
 * them at spaces when word wrap is on, and places each glyph on a baseline that steps down by line
 * height plus leading. draw_edit_text runs these steps in order and draws each glyph scaled from
 * font units.
 */
#include "draw/edit_text.h"

#include <cfloat>
#include <cstdint>
#include <optional>

#include "base/geometry.h"
#include "render/draw_character.h"

namespace velmora {

namespace {

// Only A to Z are folded, byte by byte, so tag matching ignores ASCII case while UTF-8 bytes pass
// through unchanged.
std::string ascii_lower(std::string_view s) {
  std::string out(s);
  for (char& ch : out) {
    if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
  }
  return out;
}

// -1 marks a byte that is not a hex digit; hex_color then rejects the whole colour.
int hex_value(char ch) {
  if (ch >= '0' && ch <= '9') return ch - '0';
  if (ch >= 'a' && ch <= 'f') return ch - 'a' + 10;
  if (ch >= 'A' && ch <= 'F') return ch - 'A' + 10;
  return -1;
}

// Six hex digits as an opaque colour, or nothing.
std::optional<Rgba> hex_color(std::string_view digits) {
  // Each digit pair gives one channel in 0..1: "ff8000" gives 255/255 = 1, then 128/255 ≈ 0.502,
  // then 0. The caller makes sure six characters are present.
  float parts[3];
  for (int i = 0; i < 3; ++i) {
    const int hi = hex_value(digits[static_cast<size_t>(i) * 2]);
    const int lo = hex_value(digits[static_cast<size_t>(i) * 2 + 1]);
    if (hi < 0 || lo < 0) return std::nullopt;
    parts[i] = static_cast<float>(hi * 16 + lo) / 255.0f;
  }
  return Rgba{parts[0], parts[1], parts[2], 1};
}

void apply_tag(std::string_view tag, HtmlText& out) {
  // Alignment is read only from p tags. If several align values appear, left is checked last and
  // so wins, and center wins over right.
  if (tag == "p" || tag.starts_with("p ")) {
    if (tag.find("align=\"right\"") != std::string_view::npos) out.align = 1;
    if (tag.find("align=\"center\"") != std::string_view::npos) out.align = 2;
    if (tag.find("align=\"left\"") != std::string_view::npos) out.align = 0;
  }
  // A closing p adds a newline just as br does, so paragraphs land on separate lines;
  // parse_html_text trims any trailing newlines.
  if (tag == "br" || tag == "/p") out.text += '\n';
  constexpr std::string_view COLOR = "color=\"#";
  // The colour attribute counts in any tag, not just p. If fewer than six characters follow the
  // "#", or one is not a hex digit, the colour stays as it was.
  if (const size_t at = tag.find(COLOR); at != std::string_view::npos) {
    const size_t digits = at + COLOR.size();
    if (tag.size() - digits >= 6) {
      if (const auto color = hex_color(tag.substr(digits, 6))) out.color = *color;
    }
  }
}

void replace_all(std::string& text, std::string_view from, std::string_view to) {
  std::string out;
  out.reserve(text.size());
  size_t pos = 0;
  // Each search starts just past the previous match, so replaced text is never scanned again:
  // "&amp;lt;" becomes "&lt;" once and stays that way within one call.
  for (size_t at; (at = text.find(from, pos)) != std::string::npos; pos = at + from.size()) {
    out.append(text, pos, at - pos);
    out.append(to);
  }
  out.append(text, pos, std::string::npos);
  text = std::move(out);
}

// UTF-8 to code points; a byte that starts no valid sequence stands for U+FFFD.
std::vector<uint32_t> code_points(std::string_view text) {
  std::vector<uint32_t> out;
  out.reserve(text.size());
  size_t i = 0;
  while (i < text.size()) {
    const auto lead = static_cast<uint8_t>(text[i]);
    size_t length = 1;
    uint32_t cp = lead;
    // The lead byte sets the sequence length and its payload bits. Leads F8..FF take the E0 branch
    // with length 1, so they fail validation below, as a lone continuation byte 80..BF does.
    if (lead >= 0xF0 && lead < 0xF8) {
      length = 4;
      cp = lead & 0x07u;
    } else if (lead >= 0xE0) {
      length = lead < 0xF0 ? 3 : 1;
      cp = lead & 0x0Fu;
    } else if (lead >= 0xC0) {
      length = 2;
      cp = lead & 0x1Fu;
    } else if (lead >= 0x80) {
      length = 1;
    }
    // A multi-byte sequence is valid only if it fits in the input and every following byte has the
    // 10xxxxxx form; e.g. C3 A9 gives (0x03 << 6) | 0x29 = 0xE9.
    bool valid = lead < 0x80 || (length > 1 && i + length <= text.size());
    for (size_t k = 1; valid && k < length; ++k) {
      const auto next = static_cast<uint8_t>(text[i + k]);
      if ((next & 0xC0u) != 0x80u) valid = false;
      cp = (cp << 6) | (next & 0x3Fu);
    }
    // On failure only the lead byte is consumed, so a truncated sequence gives one U+FFFD and
    // decoding resumes at the next byte.
    if (!valid) {
      out.push_back(0xFFFD);
      ++i;
      continue;
    }
    out.push_back(cp);
    i += length;
  }
  return out;
}

// The glyph the font shows for a code point.
std::optional<size_t> glyph_of(const Font& font, uint32_t cp) {
  // The code map is keyed by 16-bit codes, so anything above U+FFFF has no glyph; an index past
  // the glyph table also counts as missing.
  if (cp > 0xFFFF) return std::nullopt;
  const auto it = font.code_map.find(static_cast<uint16_t>(cp));
  if (it == font.code_map.end() || it->second >= font.glyphs.size()) return std::nullopt;
  return it->second;
}

// A missing glyph measures 0, which matches layout_edit_text, where it takes no room and draws
// nothing.
float char_width(const Font& font, uint32_t cp, float k) {
  const auto glyph = glyph_of(font, cp);
  return glyph ? font.glyphs[*glyph].advance * k : 0.0f;
}

// Breaks at the last space once the line grows past the limit; a line without a usable space
// stays whole.
std::vector<std::pair<size_t, size_t>> wrap_paragraph(const Font& font,
                                                      const std::vector<uint32_t>& cps,
                                                      size_t begin, size_t end, float k,
                                                      float limit) {
  std::vector<std::pair<size_t, size_t>> lines;
  size_t s = begin;
  constexpr size_t NO_SPACE = SIZE_MAX;
  size_t last_space = NO_SPACE;
  float width = 0;  // of s..i, summed from s in order
  for (size_t i = begin; i < end; ++i) {
    // Code 32, the space, is the only break opportunity.
    if (cps[i] == 32) last_space = i;
    width += char_width(font, cps[i], k);
    // last_space > s keeps a line from ending at its own first character, which would leave it
    // empty. The breaking space itself belongs to neither line.
    if (width > limit && last_space != NO_SPACE && last_space > s) {
      lines.emplace_back(s, last_space);
      s = last_space + 1;
      last_space = NO_SPACE;
      width = 0;
      // The characters carried past the break are measured again, so the next line starts with
      // their true width.
      for (size_t j = s; j <= i; ++j) width += char_width(font, cps[j], k);
    }
  }
  // The remainder always becomes a line, so an empty paragraph still yields one empty line and
  // takes one line's height.
  lines.emplace_back(s, end);
  return lines;
}

}  // namespace

HtmlText parse_html_text(std::string_view source, const EditText& definition) {
  HtmlText out;
  // Defaults come from the definition and tags only override them, so text with no p tag or colour
  // keeps the field's own style.
  out.align = definition.align;
  out.color = definition.color;
  size_t pos = 0;
  while (pos < source.size()) {
    const size_t open = source.find('<', pos);
    if (open == std::string_view::npos) {
      out.text.append(source.substr(pos));
      break;
    }
    out.text.append(source.substr(pos, open - pos));
    const size_t close = source.find('>', open + 1);
    if (close == std::string_view::npos) {
      // A '<' with no later '>' is kept, together with the rest of the source, as literal text.
      out.text.append(source.substr(open));
      break;
    }
    // Tag contents are lowercased before matching, so <P ALIGN="RIGHT"> counts the same as its
    // lowercase form.
    apply_tag(ascii_lower(source.substr(open + 1, close - open - 1)), out);
    pos = close + 1;
  }
  while (!out.text.empty() && out.text.back() == '\n') out.text.pop_back();
  // &amp; last, so that an escaped entity stays an entity.
  replace_all(out.text, "&lt;", "<");
  replace_all(out.text, "&gt;", ">");
  replace_all(out.text, "&quot;", "\"");
  replace_all(out.text, "&apos;", "'");
  replace_all(out.text, "&amp;", "&");
  return out;
}

HtmlText edit_text_content(const EditText& definition, std::string_view current_text,
                           bool right_align) {
  HtmlText chosen;
  // A non-HTML field shows its text unparsed, entities included, in the definition's own alignment
  // and colour.
  if (!definition.html) {
    chosen = HtmlText{std::string(current_text), definition.align, definition.color};
  } else if (current_text.find('<') != std::string_view::npos) {
    // Any '<' is taken as markup, so the whole current text is parsed and its entities are
    // decoded.
    chosen = parse_html_text(current_text, definition);
  } else {
    // A value set by a script: shown as it is, styled like the field's initial HTML.
    chosen = parse_html_text(definition.initial_text, definition);
    chosen.text = std::string(current_text);
  }
  // The forced alignment overrides whatever the markup chose.
  if (right_align) chosen.align = 1;
  return chosen;
}

TextLayout layout_edit_text(const EditText& definition, const Font& font, std::string_view text,
                            uint8_t align) {
  TextLayout layout;
  // k maps font units to field units: a field 20 high with a 1024-unit em gives k ≈ 0.0195, which
  // scales advances and metrics alike.
  const float k = definition.height / font.em_size;
  layout.scale = k;
  const Rect& bounds = definition.bounds;
  const float x0 = bounds.xmin + TEXT_GUTTER + definition.left_margin;
  const float available =
      (bounds.xmax - bounds.xmin) - 4.0f - definition.left_margin - definition.right_margin;
  const float step = (font.ascent + font.descent) * k + definition.leading;
  // Without word wrap the limit is never exceeded, so each paragraph stays on one line however
  // wide it is.
  const float limit = definition.word_wrap ? available : FLT_MAX;
  // The first baseline sits one scaled ascent below the top gutter.
  float baseline = bounds.ymin + TEXT_GUTTER + font.ascent * k;

  const std::vector<uint32_t> cps = code_points(text);
  size_t begin = 0;
  while (true) {
    // Each CR or LF code point ends a paragraph on its own.
    size_t end = begin;
    while (end < cps.size() && cps[end] != 13 && cps[end] != 10) ++end;
    for (const auto& [first, last] : wrap_paragraph(font, cps, begin, end, k, limit)) {
      LaidOutLine line;
      line.baseline = baseline;
      std::vector<std::pair<size_t, float>> shown;
      // Glyphs are gathered first because the line's width must be known before its start x can be
      // aligned.
      for (size_t i = first; i < last; ++i) {
        if (const auto glyph = glyph_of(font, cps[i])) {
          const float w = font.glyphs[*glyph].advance * k;
          shown.emplace_back(*glyph, w);
          line.width += w;
        }
      }
      line.x = x0;
      // Right and centre alignment use the room left over: with available 100 and width 60, right
      // starts at x0 + 40 and centre at x0 + 20. A line wider than available starts left of x0.
      if (align == 1) line.x = x0 + (available - line.width);
      if (align == 2) line.x = x0 + (available - line.width) * 0.5f;
      float pen = line.x;
      for (const auto& [glyph, w] : shown) {
        line.glyphs.push_back(LaidOutGlyph{glyph, pen, baseline});
        pen += w;
      }
      layout.lines.push_back(std::move(line));
      baseline += step;
    }
    // Empty text still yields one empty line, and a trailing break yields a final empty paragraph,
    // because the loop runs once more with begin equal to the size.
    if (end >= cps.size()) break;
    begin = end + 1;
  }
  return layout;
}

void draw_edit_text(Renderer& renderer, const Movie& movie, const EditText& definition,
                    std::string_view current_text, bool right_align, const Matrix& world,
                    const ColorTransform& cxform) {
  // Without a font id, or with an id the movie has no font for, the field draws nothing.
  if (!definition.font_id) return;
  const auto* font = find_character<Font>(movie, *definition.font_id);
  if (!font) return;

  const HtmlText chosen = edit_text_content(definition, current_text, right_align);

  const TextLayout layout = layout_edit_text(definition, *font, chosen.text, chosen.align);
  const Matrix scale = scale_matrix(layout.scale, layout.scale);
  for (const LaidOutLine& line : layout.lines) {
    for (const LaidOutGlyph& glyph : line.glyphs) {
      // Each glyph outline is scaled by k about its pen position, then the world matrix applies;
      // every glyph is drawn in the chosen colour.
      const Matrix m =
          concat_matrix(world, concat_matrix(translation_matrix(glyph.x, glyph.y), scale));
      draw_character(renderer, movie, glyph_key(*definition.font_id, glyph.glyph_index), m, cxform,
                     chosen.color);
    }
  }
}

}  // namespace velmora
