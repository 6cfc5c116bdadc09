/*
 * Builds Movie pieces in memory. Tag helpers compose: place, modify or move_with make a tag, and
 * named, with_matrix and translated refine it. Every frame goes through write_frame, which appends
 * tags and sounds to the sprite's arrays and records that frame's ranges, so earlier frames' data
 * is never rewritten. Shapes come from closed polygons whose segments append_path stores as fresh
 * edge runs, and display_tags, sound_starts and segments_of read those ranges back.
 */
#include "support/movie_fixture.h"

#include <algorithm>
#include <cstdint>
#include <utility>

namespace velmora::test {

PlaceTag place(uint16_t depth, uint16_t character_id) {
  PlaceTag tag;
  tag.depth = depth;
  tag.character_id = character_id;
  return tag;
}

// No character_id is set, so the tag only changes what already sits at depth.
PlaceTag modify(uint16_t depth) {
  PlaceTag tag;
  tag.depth = depth;
  tag.move = true;
  return tag;
}

PlaceTag move_with(uint16_t depth, uint16_t character_id) {
  PlaceTag tag = place(depth, character_id);
  tag.move = true;
  return tag;
}

RemoveTag remove_at(uint16_t depth) {
  return RemoveTag{depth};
}

PlaceTag named(PlaceTag tag, std::string name) {
  tag.name = std::move(name);
  return tag;
}

PlaceTag with_matrix(PlaceTag tag, Matrix matrix) {
  tag.matrix = matrix;
  return tag;
}

PlaceTag translated(PlaceTag tag, float x, float y) {
  // Keeps the identity linear part and puts x and y in the translation.
  return with_matrix(std::move(tag), Matrix{1, 0, 0, 1, x, y});
}

FrameRecord frame() {
  return FrameRecord{};
}

FrameSpec frame(std::vector<DisplayTag> tags, std::vector<SoundStart> sounds) {
  return FrameSpec(std::move(tags), std::move(sounds));
}

namespace {

// Writes the frame's tags and sounds after every other frame's; gives the frame's ranges.
FrameRecord write_frame(Movie& movie, SpriteDefinition& sprite, const FrameSpec& frame) {
  FrameRecord record;
  // Data is only ever appended, so each range starts at the current size and its count is the
  // growth: 5 tags before and 3 added give first_tag 5 and tag_count 3.
  record.first_tag = static_cast<uint32_t>(sprite.tags.size());
  record.first_sound = static_cast<uint32_t>(sprite.sounds.size());
  for (const DisplayTag& tag : frame.tags) append_display_tag(movie, sprite, tag);
  sprite.sounds.insert(sprite.sounds.end(), frame.sounds.begin(), frame.sounds.end());
  record.tag_count = static_cast<uint32_t>(sprite.tags.size()) - record.first_tag;
  record.sound_count = static_cast<uint32_t>(sprite.sounds.size()) - record.first_sound;
  return record;
}

}  // namespace

void set_frame(Movie& movie, SpriteDefinition& sprite, size_t k, const FrameSpec& frame) {
  // The frame's previous tags stay in the arrays; frame k now points at the new range at the end.
  // at() throws when k is past the last frame.
  const FrameRecord record = write_frame(movie, sprite, frame);
  sprite.frames.at(k) = record;
}

void append_frame(Movie& movie, SpriteDefinition& sprite, const FrameSpec& frame) {
  sprite.frames.push_back(write_frame(movie, sprite, frame));
}

std::vector<DisplayTag> display_tags(const Movie& movie, const SpriteDefinition& sprite,
                                     size_t frame_index) {
  std::vector<DisplayTag> tags;
  // Place records index the movie's pools, so this needs the movie the frame was written with.
  for (const PlaceRecord& record : frame_tags(sprite, sprite.frames.at(frame_index))) {
    tags.push_back(display_tag_of(movie, record));
  }
  return tags;
}

std::vector<SoundStart> sound_starts(const SpriteDefinition& sprite, size_t frame_index) {
  const auto sounds = frame_sounds(sprite, sprite.frames.at(frame_index));
  return {sounds.begin(), sounds.end()};
}

Sprite empty_sprite(size_t count) {
  Sprite definition;
  definition.frames.resize(count);
  return definition;
}

// Frames are appended in order, so frame k of the result holds frames[k].
Sprite sprite(Movie& movie, std::vector<FrameSpec> frames) {
  Sprite definition;
  for (const FrameSpec& frame : frames) append_frame(movie, definition, frame);
  return definition;
}

ButtonRecord button_record(uint16_t character_id, uint16_t depth, uint8_t states, Matrix matrix) {
  ButtonRecord record;
  record.character_id = character_id;
  record.depth = depth;
  record.states = states;
  record.matrix = matrix;
  return record;
}

Button button(std::vector<ButtonRecord> records) {
  return Button{to_pmr(records)};
}

std::vector<Segment> polygon_segments(const std::vector<Contour>& contours) {
  std::vector<Segment> segments;
  for (const Contour& contour : contours) {
    for (size_t i = 0; i < contour.size(); ++i) {
      // The modulo joins the last corner back to the first, so a square gives four segments; an
      // empty contour runs no iteration, so it never divides by zero.
      segments.push_back(LineSegment{contour[i], contour[(i + 1) % contour.size()]});
    }
  }
  return segments;
}

namespace {

// Appends the segments as runs that only this path uses; gives its range of path_runs.
std::pair<uint32_t, uint32_t> append_path(PathGroup& group, const std::vector<Segment>& segments) {
  EdgeStore& edges = group.edges;
  // Every run appended from here on belongs to this path alone.
  const size_t first_run = edges.runs.size();
  for (size_t i = 0; i < segments.size(); ++i) {
    if (i == 0) {
      // A fresh run, so a path that starts where the previous one ended stays apart from it.
      edges.runs.push_back(
          EdgeRun{static_cast<uint32_t>(edges.points.size()), edges.edge_count, 0, 0, 0, 0});
      // The run starts at the first segment's start point, taken from whichever segment type the
      // variant holds.
      edges.points.push_back(
          std::visit([](const auto& segment) { return segment.from; }, segments[i]));
    }
    append_edge(edges, segments[i], 0, 0, 0);
  }
  const auto first = static_cast<uint32_t>(group.path_runs.size());
  // Lists each new run in path_runs and returns the path's first index there and its count; an
  // empty segment list adds no run and gives count 0.
  for (size_t r = first_run; r < edges.runs.size(); ++r) {
    group.path_runs.push_back(static_cast<uint32_t>(r));
  }
  return {first, static_cast<uint32_t>(group.path_runs.size()) - first};
}

template <typename Path>
std::vector<Segment> collect_segments(const PathGroup& group, const Path& path) {
  std::vector<Segment> out;
  for_each_segment(group, path, [&](const Segment& segment) { out.push_back(segment); });
  return out;
}

// Widens the bounds it is given by every corner, so calls can accumulate over several paths.
Rect bounds_of(const std::vector<Contour>& contours, Rect bounds) {
  for (const Contour& contour : contours) {
    for (const Point& p : contour) {
      bounds.xmin = std::min(bounds.xmin, p.x);
      bounds.ymin = std::min(bounds.ymin, p.y);
      bounds.xmax = std::max(bounds.xmax, p.x);
      bounds.ymax = std::max(bounds.ymax, p.y);
    }
  }
  return bounds;
}

}  // namespace

FillPath& add_fill(PathGroup& group, FillStyle style, const std::vector<Segment>& segments) {
  const auto [first, count] = append_path(group, segments);
  // The returned reference points into group.fills, so a later add_fill that makes the vector
  // reallocate leaves it dangling.
  return group.fills.emplace_back(FillPath{std::move(style), first, count});
}

StrokePath& add_stroke(PathGroup& group, LineStyle style, const std::vector<Segment>& segments) {
  const auto [first, count] = append_path(group, segments);
  return group.strokes.emplace_back(StrokePath{style, first, count});
}

std::vector<Segment> segments_of(const PathGroup& group, const FillPath& path) {
  return collect_segments(group, path);
}

std::vector<Segment> segments_of(const PathGroup& group, const StrokePath& path) {
  return collect_segments(group, path);
}

Shape filled_shape(const std::vector<std::vector<Contour>>& fill_paths) {
  Shape shape;
  // Bounds start from EMPTY_RECT and grow over each path's contours in turn.
  shape.bounds = EMPTY_RECT;
  PathGroup group;
  for (const auto& contours : fill_paths) {
    add_fill(group, SolidFill{}, polygon_segments(contours));
    shape.bounds = bounds_of(contours, shape.bounds);
  }
  shape.groups.push_back(std::move(group));
  return shape;
}

Shape stroked_shape(const std::vector<Contour>& contours) {
  Shape shape;
  PathGroup group;
  // One line style strokes every contour as a single path.
  add_stroke(group, LineStyle{{0, 0, 0, 1}, 1}, polygon_segments(contours));
  shape.groups.push_back(std::move(group));
  shape.bounds = bounds_of(contours, EMPTY_RECT);
  return shape;
}

Contour square(float x0, float y0, float x1, float y1) {
  // Corners run (x0,y0), (x1,y0), (x1,y1), (x0,y1), so polygon_segments turns them into the four
  // sides.
  return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
}

std::vector<GlyphEntry> glyph_entries(const StaticText& text) {
  std::vector<GlyphEntry> entries;
  for_each_glyph(text, [&](const GlyphEntry& entry) { entries.push_back(entry); });
  return entries;
}

void set_glyphs(StaticText& text, const std::vector<GlyphEntry>& entries) {
  // Both runs and glyphs are cleared first, so the text ends up holding exactly the given entries.
  text.runs.clear();
  text.glyphs.clear();
  for (const GlyphEntry& entry : entries) append_glyph(text, entry);
}

std::shared_ptr<const Movie> share(Movie movie) {
  return std::make_shared<const Movie>(std::move(movie));
}

std::vector<CharacterKind> defined_kinds(const Movie& movie) {
  std::vector<CharacterKind> kinds;
  // A 32-bit counter lets the loop reach UINT16_MAX without wrapping; all 65536 ids are checked, 0
  // included, in ascending order.
  for (uint32_t id = 0; id <= UINT16_MAX; ++id) {
    const CharacterKind kind = character_kind(movie, static_cast<uint16_t>(id));
    if (kind != CharacterKind::None) kinds.push_back(kind);
  }
  return kinds;
}

}  // namespace velmora::test
