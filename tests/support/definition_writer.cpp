/*
 * Builds the bodies of SWF definition tags for tests. Each function fills a BitWriter field by
 * field in tag order, starting with the character id, and returns the finished bytes. Morph shapes
 * and fonts compute offsets from pieces they build first. Lossless bitmaps pass their pixels
 * through zlib_compress, and encode_jpeg makes JPEG data with libjpeg-turbo for the JPEG3 body.
 * Each presence flag is computed from the same optional that decides whether its field is written.
 */
#include "support/definition_writer.h"

#include <turbojpeg.h>
#include <zlib.h>

#include <stdexcept>

namespace velmora::test {

Bytes define_sound_body(uint16_t id, uint8_t format_code, uint8_t rate_code, bool is_16bit,
                        bool stereo, uint32_t sample_count, const Bytes& data) {
  BitWriter w;
  // The four bit fields take 4, 2, 1 and 1 bits, exactly one byte, so the sample count that
  // follows starts on a byte boundary.
  w.u16(id).ub(4, format_code).ub(2, rate_code).ub(1, is_16bit).ub(1, stereo);
  return w.u32(sample_count).raw(data).finish();
}

Bytes define_button2_body(uint16_t id, const std::vector<ButtonRecordFields>& records) {
  BitWriter w;
  // A zero byte and a zero ActionOffset come before the records, so the body carries no condition
  // actions.
  w.u16(id).u8(0).u16(0);
  for (const auto& r : records) {
    w.u8(r.flags).u16(r.character_id).u16(r.depth);
    // Neither scale nor rotation is written, only the translation in twips.
    w.matrix(std::nullopt, std::nullopt, r.tx, r.ty);
    w.cxform(r.mult, r.add);
  }
  // A zero byte after the last record ends the record list; an empty records vector yields just
  // this terminator after the header.
  return w.u8(0).finish();
}

Bytes define_bits_jpeg3_body(uint16_t id, const Bytes& jpeg, const Bytes& alpha) {
  BitWriter w;
  // The JPEG length lets a reader split the JPEG data from the alpha bytes, which run to the end
  // of the body.
  w.u16(id).u32(static_cast<uint32_t>(jpeg.size())).raw(jpeg).raw(alpha);
  return w.finish();
}

Bytes define_bits_lossless2_body(uint16_t id, uint8_t format, uint16_t width, uint16_t height,
                                 uint8_t last_palette_index, const Bytes& pixels) {
  BitWriter w;
  w.u16(id).u8(format).u16(width).u16(height);
  if (format == 3) w.u8(last_palette_index);
  return w.raw(zlib_compress(pixels)).finish();
}

Bytes encode_jpeg(JpegKind kind, int width, int height, const Bytes& pixels, int quality) {
  tjhandle tj = tjInitCompress();
  if (!tj) throw std::runtime_error("tjInitCompress failed");
  // The defaults are RGB input, 4:4:4 sampling and accurate DCT. Grey changes both the format and
  // the sampling, Cmyk changes only the input format, and Progressive only adds a flag.
  int format = TJPF_RGB;
  int subsampling = TJSAMP_444;
  int flags = TJFLAG_ACCURATEDCT;
  if (kind == JpegKind::Grey) {
    format = TJPF_GRAY;
    subsampling = TJSAMP_GRAY;
  } else if (kind == JpegKind::Cmyk) {
    format = TJPF_CMYK;
  } else if (kind == JpegKind::Progressive) {
    flags |= TJFLAG_PROGRESSIVE;
  }
  unsigned char* out = nullptr;
  unsigned long size = 0;
  // A pitch of 0 tells turbojpeg the rows are packed at width times the pixel size, so pixels must
  // hold width*height pixels of the chosen format; turbojpeg allocates out itself.
  const int status = tjCompress2(tj, pixels.data(), width, 0, height, format, &out, &size,
                                 subsampling, quality, flags);
  Bytes jpeg;
  // The output is copied before tjFree, and both the buffer and the handle are released before a
  // failure throws, so the same cleanup runs on both paths.
  if (status == 0) jpeg.assign(out, out + size);
  tjFree(out);
  tjDestroy(tj);
  if (status != 0) throw std::runtime_error("tjCompress2 failed");
  return jpeg;
}

Bytes define_text_body(uint16_t id, int version, std::array<int32_t, 4> bounds, unsigned glyph_bits,
                       unsigned advance_bits, const std::vector<TextRecordFields>& records) {
  BitWriter w;
  w.u16(id).rect(bounds[0], bounds[1], bounds[2], bounds[3]);
  w.matrix(std::nullopt, std::nullopt, 0, 0);
  // Both widths are written as bytes and then reused below to pack every glyph entry.
  w.u8(static_cast<uint8_t>(glyph_bits)).u8(static_cast<uint8_t>(advance_bits));
  for (const auto& r : records) {
    // Each record opens with a flag byte whose top bit is set and whose low bits mark which of
    // font, colour, y and x follow; because the top bit is always set, the final zero byte cannot
    // be read as a record.
    const uint8_t flags = static_cast<uint8_t>(0x80 | (r.font ? 0x08 : 0) | (r.color ? 0x04 : 0) |
                                               (r.y ? 0x02 : 0) | (r.x ? 0x01 : 0));
    w.u8(flags);
    // The font id and its height are split: the id goes before the colour and offsets, and the
    // height after them.
    if (r.font) w.u16(r.font->first);
    if (r.color) {
      w.rgb((*r.color)[0], (*r.color)[1], (*r.color)[2]);
      if (version >= 2) w.u8((*r.color)[3]);
    }
    if (r.x) w.i16(*r.x);
    if (r.y) w.i16(*r.y);
    if (r.font) w.u16(r.font->second);
    // The glyph count is written as a single byte.
    w.u8(static_cast<uint8_t>(r.glyphs.size()));
    for (const auto& [index, advance] : r.glyphs) w.ub(glyph_bits, index).sb(advance_bits, advance);
    // Glyph entries are bit-packed, and padding to a byte lets the next record's flag byte start
    // on a byte boundary. Example: 3 glyphs at 6+8 bits each take 42 bits, padded to 48.
    w.align();
  }
  return w.u8(0).finish();
}

Bytes define_edit_text_body(uint16_t id, const EditTextFields& f) {
  BitWriter w;
  w.u16(id).rect(f.bounds[0], f.bounds[1], f.bounds[2], f.bounds[3]);
  // The first byte takes its presence bits from the optional fields and the word_wrap boolean; the
  // second holds the font class, layout and HTML bits.
  w.u8(static_cast<uint8_t>((f.initial_text ? 0x80 : 0) | (f.word_wrap ? 0x40 : 0) |
                            (f.color ? 0x04 : 0) | (f.max_length ? 0x02 : 0) |
                            (f.font_id ? 0x01 : 0)));
  w.u8(static_cast<uint8_t>((f.font_class ? 0x80 : 0) | (f.layout ? 0x20 : 0) |
                            (f.html ? 0x02 : 0)));
  if (f.font_id) w.u16(*f.font_id);
  if (f.font_class) w.string(*f.font_class);
  // The height is written only with a font id, so a font class alone carries no height.
  if (f.font_id) w.u16(f.font_height);
  if (f.color) w.rgba((*f.color)[0], (*f.color)[1], (*f.color)[2], (*f.color)[3]);
  if (f.max_length) w.u16(*f.max_length);
  if (f.layout) {
    w.u8(f.layout->align).u16(f.layout->left_margin).u16(f.layout->right_margin);
    w.u16(f.layout->indent).i16(f.layout->leading);
  }
  // The variable name is always written, even when empty, and comes before the optional initial
  // text.
  w.string(f.variable_name);
  if (f.initial_text) w.string(*f.initial_text);
  return w.finish();
}

namespace {

void write_rgba(BitWriter& w, const Color8& c) {
  w.rgba(c.r, c.g, c.b, c.a);
}
void write_matrix(BitWriter& w, const MatrixSpec& m) {
  w.matrix(m.scale, m.rotate, m.tx, m.ty);
}

}  // namespace

Bytes define_morph_shape_body(uint16_t id, const MorphShapeFields& f) {
  // The styles go into their own writer first because the offset written below needs their byte
  // count.
  BitWriter styles;
  write_style_count(styles, 2, static_cast<unsigned>(f.fills.size()));
  for (const auto& fill : f.fills) {
    styles.u8(fill.type);
    if (fill.type == 0x00) {
      write_rgba(styles, fill.start_color);
      write_rgba(styles, fill.end_color);
    } else if (fill.type == 0x10 || fill.type == 0x12 || fill.type == 0x13) {
      write_matrix(styles, fill.start_matrix);
      write_matrix(styles, fill.end_matrix);
      styles.u8(static_cast<uint8_t>(fill.records.size()));
      for (const auto& [start, end] : fill.records) {
        styles.u8(start.ratio);
        write_rgba(styles, start.color);
        styles.u8(end.ratio);
        write_rgba(styles, end.color);
      }
    } else {
      styles.u16(fill.bitmap_id);
      write_matrix(styles, fill.start_matrix);
      write_matrix(styles, fill.end_matrix);
    }
  }
  write_style_count(styles, 2, static_cast<unsigned>(f.lines.size()));
  for (const auto& line : f.lines) {
    styles.u16(line.start_width).u16(line.end_width);
    write_rgba(styles, line.start_color);
    write_rgba(styles, line.end_color);
  }
  const Bytes style_bytes = styles.finish();

  BitWriter w;
  w.u16(id);
  w.rect(f.start_bounds[0], f.start_bounds[1], f.start_bounds[2], f.start_bounds[3]);
  w.rect(f.end_bounds[0], f.end_bounds[1], f.end_bounds[2], f.end_bounds[3]);
  // Offset: from after this field to the end edges.
  w.u32(static_cast<uint32_t>(style_bytes.size() + f.start_edges.size()));
  return w.raw(style_bytes).raw(f.start_edges).raw(f.end_edges).finish();
}

Bytes define_font3_body(uint16_t id, const FontFields& f) {
  const size_t glyphs = f.glyph_shapes.size();
  // Offsets that are given are used as they are, with no check against the glyph count.
  std::vector<uint32_t> offsets = f.offsets.value_or(std::vector<uint32_t>{});
  if (!f.offsets) {
    // The table has one entry per glyph plus the code table offset, at 2 or 4 bytes each, and the
    // first glyph starts right after it. Example: two narrow-offset glyphs of 5 and 7 bytes give
    // 6, 11 and 18.
    uint32_t at = static_cast<uint32_t>((glyphs + 1) * (f.wide_offsets ? 4 : 2));
    for (const auto& shape : f.glyph_shapes) {
      offsets.push_back(at);
      at += static_cast<uint32_t>(shape.size());
    }
    offsets.push_back(at);
  }
  BitWriter w;
  // The flag bits come from the optional layout and the offset width.
  w.u16(id).u8(static_cast<uint8_t>((f.layout ? 0x80 : 0) | (f.wide_offsets ? 0x08 : 0)));
  w.u8(1).u8(static_cast<uint8_t>(f.name.size())).raw(Bytes(f.name.begin(), f.name.end()));
  w.u16(static_cast<uint16_t>(glyphs));
  for (uint32_t offset : offsets) {
    if (f.wide_offsets) {
      w.u32(offset);
    } else {
      // Narrow offsets keep only the low 16 bits.
      w.u16(static_cast<uint16_t>(offset));
    }
  }
  for (const auto& shape : f.glyph_shapes) w.raw(shape);
  // The codes follow the glyph shapes directly; when offsets are computed, this is where the last
  // offset points.
  for (uint16_t code : f.codes) w.u16(code);
  if (f.layout) {
    w.u16(f.layout->ascent).u16(f.layout->descent).i16(f.layout->leading);
    for (int16_t advance : f.layout->advances) w.i16(advance);
  }
  return w.finish();
}

}  // namespace velmora::test
