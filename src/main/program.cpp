/*
 * Runs start-up in order. It finds the save folder and settings, picks and accepts the SWF, opens
 * the container, reads the header and builds the Movie, then hands the settings and Movie to the
 * window shell. Any failure before the window opens shows a message box and returns 0. Buffers are
 * reset once the next step has what it needs from them.
 */
#include "main/program.h"

#include "main/load_movie.h"
#include "main/stage.h"
#include "main/swf_select.h"
#include "platform/error_box.h"
#include "platform/files.h"

namespace velmora {

std::variant<LoadedSwf, std::string> load_accepted_swf(const StartInputs& inputs) {
  const auto save_dir = find_save_dir(inputs.exe_dir, inputs.documents);
  SettingsStore settings = load_settings(settings_path_in(save_dir));

  const auto candidates = find_swf_candidates(settings, inputs.exe_dir);
  auto selected = select_swf(candidates, settings, inputs.expected_crc);
  if (auto* message = std::get_if<std::string>(&selected)) return std::move(*message);
  AcceptedSwf accepted = std::move(std::get<AcceptedSwf>(selected));
  // Before the container is opened, so a file accepted by its checksum keeps its stamp even
  // if it later fails to parse.
  write_back_accepted(settings, accepted.stamp);

  auto body = open_swf_container(accepted.bytes);
  if (auto* error = std::get_if<LoadError>(&body)) return error->message;
  // The accepted file's bytes are reset once the container has produced the body, so they are not
  // held through the header read and the tag walk.
  accepted.bytes = {};
  auto header = read_swf_header(std::get<SwfBody>(body));
  if (auto* error = std::get_if<LoadError>(&header)) return error->message;

  LoadedSwf loaded;
  loaded.settings = std::move(settings);
  loaded.body = std::move(std::get<SwfBody>(body));
  loaded.header = std::get<SwfHeader>(header);
  return loaded;
}

StartInputs system_start_inputs() {
  StartInputs inputs;
  inputs.exe_dir = exe_dir();
  inputs.documents = documents_folder();
  inputs.expected_crc = EXPECTED_SWF_CRC32;
  return inputs;
}

int run_program() {
  auto loaded = load_accepted_swf(system_start_inputs());
  if (auto* message = std::get_if<std::string>(&loaded)) {
    show_error_box(*message);
    return 0;
  }
  LoadedSwf& swf = std::get<LoadedSwf>(loaded);
  // tags points into swf.body, so the body must stay alive until load_movie returns. It is reset
  // only afterwards.
  const auto tags = std::span<const uint8_t>(swf.body).subspan(swf.header.tag_offset);
  // The body was moved, never copied, from open_swf_container: its padding is still there.
  auto movie = load_movie(tags, swf.header.width, swf.header.height, swf.header.frame_rate,
                          SWF_BODY_PADDING);
  if (auto* error = std::get_if<LoadError>(&movie)) {
    show_error_box(error->message);
    return 0;
  }
  std::shared_ptr<const Movie> shared = std::get<std::shared_ptr<const Movie>>(std::move(movie));
  // The body is reset before the window loop starts, so it is not held for the run.
  swf.body = {};
  const WindowConfig config = stage_window_config(*shared);
  return start_app(config, std::move(swf.settings), std::move(shared));
}

}  // namespace velmora
