/*
 * Clears the whole drawable to black, then fills the letterboxed stage area with the movie's
 * background colour, all in one pass that is committed at once. It does nothing without a backend
 * or a movie.
 */
#include "main/stage_background.h"

#include "base/letterbox.h"
#include "main/stage.h"

namespace velmora {

void draw_stage_background(Stage& stage) {
  Renderer& renderer = stage.renderer;
  if (!renderer.backend || !stage.movie) return;
  GfxBackend& gfx = *renderer.backend;
  const DrawableSize size = gfx.drawable_size();
  const Movie& movie = *stage.movie;
  const Viewport v =
      letterbox_viewport(size.width, size.height, movie.stage_width, movie.stage_height);

  const PipelineHandle clear = pipeline_for(renderer, StencilMode::Clear);
  gfx.begin_default_pass();
  gfx.apply_pipeline(clear);
  gfx.clear(Rgba{0, 0, 0, 1}, 0);
  gfx.apply_viewport(v.x, v.y, v.width, v.height);
  gfx.apply_scissor(v.x, v.y, v.width, v.height);
  // The alpha is forced to 1, so the stage area is always opaque whatever the movie's background
  // alpha is.
  gfx.clear(Rgba{movie.background.r, movie.background.g, movie.background.b, 1}, 0);
  gfx.end_pass();
  gfx.commit_frame();
}

}  // namespace velmora
