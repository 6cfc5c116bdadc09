#pragma once
// One whole frame: the letterboxed stage over black, the background, and the display tree
// walked from the root with composed transforms and clip layers turned into stencil masks.
#include <cstdint>
#include <span>

#include "display/display_list.h"
#include "draw/quality.h"
#include "render/gfx.h"
#include "render/renderer.h"
#include "swf/movie.h"
#include "swf/records.h"

namespace velmora {

// quality is the game's quality setting; only High smooths bitmaps.
void draw(Renderer& renderer, const DisplayList& list, const Movie& movie, Quality quality,
          DrawableSize drawable);

enum class DrawMode : uint8_t {
  Normal,       // visible instances only, clip depths make masks
  MaskContent,  // invisible instances too, clip depths ignored: the content of a mask
};

void draw_instance(Renderer& renderer, const DisplayList& list, const Movie& movie, InstanceId id,
                   const Matrix& parent_matrix, const ColorTransform& parent_cxform, DrawMode mode);

// ids in drawing order; a child with a clip depth masks the siblings that follow it up to
// that depth.
void draw_children(Renderer& renderer, const DisplayList& list, const Movie& movie,
                   std::span<const InstanceId> ids, const Matrix& parent_matrix,
                   const ColorTransform& parent_cxform, DrawMode mode);

// The own transform applied first, then the parent's.
ColorTransform concat_color_transform(const ColorTransform& parent, const ColorTransform& own);

}  // namespace velmora
