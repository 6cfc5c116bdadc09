#include "support/movie_fixture.h"

#include <algorithm>
#include <utility>

namespace velmora::test {

PlaceTag place(uint16_t depth, uint16_t character_id) {
  PlaceTag tag;
  tag.depth = depth;
  tag.character_id = character_id;
  return tag;
}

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
  return with_matrix(std::move(tag), Matrix{1, 0, 0, 1, x, y});
}

FrameRecord frame(std::vector<DisplayTag> tags, std::vector<SoundStart> sounds) {
  FrameRecord record;
  record.display_tags = std::move(tags);
  record.sound_starts = std::move(sounds);
  return record;
}

Sprite empty_sprite(size_t count) {
  Sprite definition;
  definition.frames.resize(count);
  return definition;
}

Sprite sprite(std::vector<FrameRecord> frames) {
  Sprite definition;
  definition.frames = std::move(frames);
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
  return Button{std::move(records)};
}

std::vector<Segment> polygon_segments(const std::vector<Contour>& contours) {
  std::vector<Segment> segments;
  for (const Contour& contour : contours) {
    for (size_t i = 0; i < contour.size(); ++i) {
      segments.push_back(LineSegment{contour[i], contour[(i + 1) % contour.size()]});
    }
  }
  return segments;
}

namespace {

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

Shape filled_shape(const std::vector<std::vector<Contour>>& fill_paths) {
  Shape shape;
  shape.bounds = EMPTY_RECT;
  PathGroup group;
  for (const auto& contours : fill_paths) {
    group.fills.push_back(FillPath{SolidFill{}, polygon_segments(contours)});
    shape.bounds = bounds_of(contours, shape.bounds);
  }
  shape.groups.push_back(std::move(group));
  return shape;
}

Shape stroked_shape(const std::vector<Contour>& contours) {
  Shape shape;
  PathGroup group;
  group.strokes.push_back(StrokePath{LineStyle{{0, 0, 0, 1}, 1}, polygon_segments(contours)});
  shape.groups.push_back(std::move(group));
  shape.bounds = bounds_of(contours, EMPTY_RECT);
  return shape;
}

Contour square(float x0, float y0, float x1, float y1) {
  return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
}

std::shared_ptr<const Movie> share(Movie movie) {
  return std::make_shared<const Movie>(std::move(movie));
}

}  // namespace velmora::test
