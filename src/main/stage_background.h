#pragma once
// Stands in for the frame drawing until the display tree is drawn: the window black, the
// letterboxed stage area in the movie's background colour.
namespace velmora {

struct Stage;

void draw_stage_background(Stage& stage);

}  // namespace velmora
