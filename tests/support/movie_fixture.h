#pragma once
// Builds Movie values directly in tests: sprites from frames of place and remove tags, buttons
// from records, and shapes from simple polygons, without going through SWF bytes.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "swf/character.h"
#include "swf/movie.h"
#include "swf/sprite_definition.h"

namespace velmora::test {

// A place tag that creates (or replaces) the instance at a raw SWF depth.
PlaceTag place(uint16_t depth, uint16_t character_id);
// A place tag that only changes the instance at depth (move flag, no character).
PlaceTag modify(uint16_t depth);
// A move-flagged place tag that also changes the character.
PlaceTag move_with(uint16_t depth, uint16_t character_id);
RemoveTag remove_at(uint16_t depth);

PlaceTag named(PlaceTag tag, std::string name);
PlaceTag with_matrix(PlaceTag tag, Matrix matrix);
PlaceTag translated(PlaceTag tag, float x, float y);

// One frame's tags and sound starts, written into a timeline's arrays and the movie's pools by
// sprite().
struct FrameSpec {
  std::vector<DisplayTag> tags;
  std::vector<SoundStart> sounds;

  FrameSpec() = default;
  FrameSpec(std::vector<DisplayTag> display_tags, std::vector<SoundStart> sound_starts = {})
      : tags(std::move(display_tags)), sounds(std::move(sound_starts)) {}
  // An empty frame, as frame() gives it.
  FrameSpec(const FrameRecord&) {}
};

// An empty frame, ready to be appended to any timeline's frames.
FrameRecord frame();
FrameSpec frame(std::vector<DisplayTag> tags, std::vector<SoundStart> sounds = {});
// A sprite of count frames without tags.
Sprite empty_sprite(size_t count);
// The timelines below belong to movie: their place records index its pools.
Sprite sprite(Movie& movie, std::vector<FrameSpec> frames);
// Makes frame k (0-based, which must exist) hold the tags and sounds.
void set_frame(Movie& movie, SpriteDefinition& sprite, size_t k, const FrameSpec& frame);
// Appends one frame with its tags and sounds to a timeline.
void append_frame(Movie& movie, SpriteDefinition& sprite, const FrameSpec& frame);
// A frame's tags and sounds read back from the timeline's arrays and the movie's pools.
std::vector<DisplayTag> display_tags(const Movie& movie, const SpriteDefinition& sprite,
                                     size_t frame_index);
std::vector<SoundStart> sound_starts(const SpriteDefinition& sprite, size_t frame_index);

ButtonRecord button_record(uint16_t character_id, uint16_t depth, uint8_t states,
                           Matrix matrix = IDENTITY_MATRIX);
Button button(std::vector<ButtonRecord> records);

// Closed polygons of line segments, each contour given by its corners.
using Contour = std::vector<Point>;
std::vector<Segment> polygon_segments(const std::vector<Contour>& contours);
// Paths added to a group by hand: the segments go into the group's edge store as runs of their
// own, so no two paths share a run.
FillPath& add_fill(PathGroup& group, FillStyle style, const std::vector<Segment>& segments);
StrokePath& add_stroke(PathGroup& group, LineStyle style, const std::vector<Segment>& segments);
// A path's segments read back through its runs, in path order.
std::vector<Segment> segments_of(const PathGroup& group, const FillPath& path);
std::vector<Segment> segments_of(const PathGroup& group, const StrokePath& path);
// A shape whose one group fills each given path (one fill style per path) and strokes nothing.
Shape filled_shape(const std::vector<std::vector<Contour>>& fill_paths);
// A shape whose one group only strokes the contours.
Shape stroked_shape(const std::vector<Contour>& contours);
Contour square(float x0, float y0, float x1, float y1);

// A static text's glyphs as entries, and the text's glyphs set from entries.
std::vector<GlyphEntry> glyph_entries(const StaticText& text);
void set_glyphs(StaticText& text, const std::vector<GlyphEntry>& entries);

std::shared_ptr<const Movie> share(Movie movie);

// The movie moved out, and a fresh one in its place: a Movie is never assigned.
inline Movie take(Movie& movie) {
  Movie taken(std::move(movie));
  std::destroy_at(&movie);
  std::construct_at(&movie);
  return taken;
}

// A vector's elements in a polymorphic vector of the default resource.
template <typename T>
std::pmr::vector<T> to_pmr(const std::vector<T>& v) {
  return std::pmr::vector<T>(v.begin(), v.end());
}

template <typename T>
std::vector<T> to_std(const std::pmr::vector<T>& v) {
  return std::vector<T>(v.begin(), v.end());
}

// The kinds of the ids the dictionary defines, in id order.
std::vector<CharacterKind> defined_kinds(const Movie& movie);

}  // namespace velmora::test
